/*
 * Builds a code page by asking Windows to convert one byte at a time, after turning away page
 * numbers that cannot be used that way.
 */
#include "host/windows/codepage.h"

#include <windows.h>

namespace host::windows {

std::optional<CodePage> SystemCodePage(unsigned number) {
  if (number <= CP_THREAD_ACP || number == CP_SYMBOL) return std::nullopt;
  CPINFO info;
  // A MaxCharSize above 1 also rules out UTF-8.
  if (!IsValidCodePage(number) || !GetCPInfo(number, &info) || info.MaxCharSize != 1) return std::nullopt;
  return CodePageFromConverter(number, [number](unsigned char byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[8];
    ByteConversion conversion;
    if (IsDBCSLeadByteEx(number, byte)) {
      conversion.outcome = ByteConversion::Outcome::kIncomplete;
      return conversion;
    }
    // MB_ERR_INVALID_CHARS makes an unmapped byte fail here rather than come back as a substitute
    // character.
    const int length = MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, out, 8);
    // None: the page has no character for the byte.
    if (length <= 0) return conversion;
    conversion.outcome = ByteConversion::Outcome::kCharacters;
    for (int i = 0; i < length; ++i) {
      const auto unit = static_cast<char32_t>(out[i]);
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
        // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        conversion.characters += 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(out[++i]) - 0xDC00);
      } else {
        conversion.characters += unit;
      }
    }
    return conversion;
  });
}

}  // namespace host::windows
