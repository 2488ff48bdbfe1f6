/*
 * Builds the exact console texts that tests compare with program output, and masks the one part of
 * a runtime error report that varies.
 */
#include "support/console_text.h"

#include <cstdio>
#include <regex>

namespace support {

std::string ErrorBox(std::string_view message) {
  return "\n     ******  ERROR  ********\n\n  " + std::string(message) + "\n\n";
}

// Zero padding to three digits, 5 as "005", gives the form that MaskPlace matches.
std::string RuntimeError(int error) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at SSSS:OOOO.\n", error);
  return text;
}

std::string HelpNeeds(const std::string& program, const std::string& parameters) {
  return "  RA names the RemoteAccess system directory, as a DOS path such as D:\\RA.\n"
         "  DOSDRIVE_X names the host directory that serves drive X:.\n"
         "  For example: DOSDRIVE_D=/srv/bbs RA='D:\\RA' " + program + parameters + "\n"
         "  --version shows the version.\n"
         "  See man " + program + ".\n";
}

// Only four upper-case hex digits on each side of the colon match; other text passes through
// unchanged.
std::string MaskPlace(const std::string& output) {
  static const std::regex place("(Runtime error [0-9]{3} at )[0-9A-F]{4}:[0-9A-F]{4}\\.");
  return std::regex_replace(output, place, "$1SSSS:OOOO.");
}

}  // namespace support
