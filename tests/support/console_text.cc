#include "support/console_text.h"

#include <cstdio>
#include <regex>

namespace support {

std::string ErrorBox(std::string_view message) {
  return "\n     ******  ERROR  ********\n\n  " + std::string(message) + "\n\n";
}

std::string RuntimeError(int error) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at SSSS:OOOO.\n", error);
  return text;
}

std::string MaskPlace(const std::string& output) {
  static const std::regex place("(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_replace(output, place, "$1SSSS:OOOO.");
}

}  // namespace support
