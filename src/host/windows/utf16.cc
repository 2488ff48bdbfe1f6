#include "host/windows/utf16.h"

#include "dos/codepage.h"

namespace host::windows {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring Cp437ToUtf16(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  // Every glyph of the code page lies in the Basic Multilingual Plane.
  for (const char b : bytes) out += static_cast<wchar_t>(Cp437Glyph(b));
  return out;
}

std::string Utf16ToCp437(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const wchar_t unit = text[at];
    if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
      // A character beyond the plane: the code page has none of those.
      ++at;
      out += '?';
      continue;
    }
    out += Cp437Byte(static_cast<char32_t>(unit));
  }
  return out;
}

}  // namespace host::windows
