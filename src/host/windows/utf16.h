// Code page 437 bytes and the UTF-16 of the wide Win32 calls: the file
// system's names, the console's text, the command line.
#pragma once

#include <string>
#include <string_view>

namespace host::windows {

/// Each byte as the UTF-16 of its code page 437 glyph, byte 0 a blank (as
/// the UTF-8 of the Linux terminal has it).
std::wstring Cp437ToUtf16(std::string_view bytes);

/// Each character as its code page 437 byte: ASCII as it is, a glyph of
/// the code page as its byte, any other character "?" (one for a
/// surrogate pair, and one for a lone surrogate).
std::string Utf16ToCp437(std::wstring_view text);

}  // namespace host::windows
