// The board's code page and the UTF-16 of the wide Win32 calls: the file
// system's names, the console's text, the command line.
#pragma once

#include <string>
#include <string_view>

#include "dos/codepage.h"

namespace host::windows {

/// Each byte as the UTF-16 of its glyph in page, byte 0 a blank (as the
/// UTF-8 of the Linux terminal has it).
std::wstring CodePageToUtf16(std::string_view bytes, const CodePage& page = BuiltInCodePage());

/// Each character as its byte in page: ASCII as it is, a glyph of the
/// page as its byte, any other character "?" (one for a surrogate pair,
/// and one for a lone surrogate).
std::string Utf16ToCodePage(std::wstring_view text, const CodePage& page = BuiltInCodePage());

/// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, which no code page has.
std::string Utf16ToUtf8(std::wstring_view text);

/// UTF-8 as UTF-16.
std::wstring Utf8ToUtf16(std::string_view text);

}  // namespace host::windows
