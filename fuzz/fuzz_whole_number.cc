// The whole-number reader on any text: whatever it reads back from the
// decimal and the "$" hexadecimal form of a value is that value, blanks in
// front change nothing, and anything after the digits reads as 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "radata/number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = radata::ReadWholeNumber(text);
  FUZZ_CHECK(radata::ReadWholeNumber("  " + text) == value);
  FUZZ_CHECK(radata::ReadWholeNumber(text + "x") == 0);
  if (value != 0) {
    FUZZ_CHECK(radata::ReadWholeNumber(radata::DecimalText(value)) == value);
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
    FUZZ_CHECK(radata::ReadWholeNumber(hex) == value);
  }
  return 0;
}
