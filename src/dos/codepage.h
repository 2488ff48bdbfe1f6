// Code page 437, the character set of the programs' texts, and its
// translation to and from the UTF-8 of a modern terminal (and, on
// Windows, the UTF-16 of the console and the file system).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

/// The glyph that stands for a byte on the screen (0x01 a smiling face,
/// 0xE1 sharp s); byte 0 is a blank.
char32_t Cp437Glyph(char byte);

/// The byte of a character: ASCII (control characters included) as it is,
/// a code page 437 glyph as its byte, any other character "?".
char Cp437Byte(char32_t c);

/// Each byte as the UTF-8 of its code page 437 glyph (0x01 a smiling face,
/// 0x7F a house, 0xE1 sharp s); byte 0 becomes a blank.
std::string Cp437ToUtf8(std::string_view bytes);

/// Valid UTF-8 mapped character by character back to code page 437: ASCII
/// stays as it is, a code page 437 glyph becomes its byte, any other
/// character "?". Text that is not valid UTF-8 is returned unchanged.
std::string Utf8ToCp437(std::string_view text);

/// Looks up an environment variable by exact name.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

/// The character set of the locale: the first non-empty of LC_ALL,
/// LC_CTYPE and LANG is read; a codeset (after "." and before any "@")
/// of UTF-8 or utf8, in any case, means UTF-8.
Charset CharsetFromLocale(const EnvironmentLookup& environment);

}  // namespace host
