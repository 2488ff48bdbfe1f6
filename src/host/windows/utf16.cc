/*
 * Converts text between UTF-16, code page bytes and UTF-8. The ways out of UTF-16 step through it
 * with NextCharacter, so a surrogate pair counts as one character, and what cannot be converted is
 * replaced instead of reported.
 */
#include "host/windows/utf16.h"

#include <windows.h>

namespace host::windows {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/// The character at text[at], advancing at past it; U+FFFD for a lone
/// surrogate.
char32_t NextCharacter(std::wstring_view text, std::size_t& at) {
  const wchar_t unit = text[at++];
  // The bounds test comes before text[at] is read, since a high surrogate may be the last unit.
  if (IsHighSurrogate(unit) && at < text.size() && IsLowSurrogate(text[at])) {
    // For the pair D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(text[at++]) - 0xDC00);
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) return 0xFFFD;
  return static_cast<char32_t>(unit);
}

}  // namespace

std::wstring CodePageToUtf16(std::string_view bytes, const CodePage& page) {
  std::wstring out;
  out.reserve(bytes.size());
  // Every glyph of a DOS code page lies in the Basic Multilingual Plane.
  for (const char b : bytes) out += static_cast<wchar_t>(page.Glyph(b));
  return out;
}

std::string Utf16ToCodePage(std::wstring_view text, const CodePage& page) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) out += page.Byte(NextCharacter(text, at)).value_or('?');
  return out;
}

std::string Utf16ToUtf8(std::wstring_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) AppendUtf8(NextCharacter(text, at), out);
  return out;
}

std::wstring Utf8ToUtf16(std::string_view text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only counts the units; given an explicit length, it counts no terminator.
  std::wstring out(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), static_cast<int>(out.size()));
  return out;
}

}  // namespace host::windows
