#include "fuzz_scratch.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fuzz {
namespace {

std::vector<std::string>& Made() {
  static std::vector<std::string> made;
  return made;
}

/// libFuzzer ends a run that found nothing through exit(); a finding keeps
/// its directories for a look.
void RemoveMade() {
  std::error_code error;
  for (const std::string& dir : Made()) std::filesystem::remove_all(dir, error);
}

}  // namespace

std::string ScratchDirectory(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + name + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  if (Made().empty()) std::atexit(RemoveMade);
  Made().push_back(buffer.data());
  return buffer.data();
}

}  // namespace fuzz
