#include "host/posix/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace host {

std::optional<CodePage> IconvCodePage(unsigned number) {
  const iconv_t converter = iconv_open("UTF-32LE", ("CP" + std::to_string(number)).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::optional<CodePage> page = CodePageFromConverter(number, [converter](unsigned char byte) {
    // Room for several characters, so that a byte that makes more than
    // one is seen as such.
    char in[1] = {static_cast<char>(byte)};
    char out[32];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    ByteConversion conversion;
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == EINVAL) conversion.outcome = ByteConversion::Outcome::kIncomplete;
      // EILSEQ: the page has no character for the byte.
      if (errno != E2BIG) return conversion;
    }
    iconv(converter, nullptr, nullptr, &outAt, &outLeft);
    conversion.outcome = ByteConversion::Outcome::kCharacters;
    for (const char* at = out; at + 4 <= outAt; at += 4) {
      const auto* unit = reinterpret_cast<const std::uint8_t*>(at);
      conversion.characters += static_cast<char32_t>(unit[0] | unit[1] << 8 | unit[2] << 16 | unit[3] << 24);
    }
    return conversion;
  });
  iconv_close(converter);
  return page;
}

}  // namespace host
