#include "fuzz_scratch.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace fuzz {

std::string ScratchDirectory(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + name + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  return buffer.data();
}

}  // namespace fuzz
