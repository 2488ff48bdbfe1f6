// The board's DOS code page, the character set of the programs' texts, and
// its translation to and from the UTF-8 of a modern terminal (and, on
// Windows, the UTF-16 of the console and the file system). Code page 437
// is built in; any other comes from the system's own converter, once for
// the run, as DOSCODEPAGE names it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

/// The character set the console device takes.
enum class Charset { kBytes, kUtf8 };

/// The characters of a DOS code page. The lower half is the same in every
/// one: ASCII, whose control bytes show the common OEM glyphs (0x01 a
/// smiling face, 0x7F a house). The upper half is the page's own.
class CodePage {
 public:
  /// Code page 437, from the built-in table.
  CodePage();
  /// Code page number with upper[b - 0x80] the character of byte b, 0
  /// where the page leaves the byte undefined.
  CodePage(unsigned number, const std::array<char32_t, 128>& upper);

  unsigned Number() const { return number_; }
  /// The glyph that stands for a byte on the screen; byte 0 is a blank,
  /// a byte that the page leaves undefined "?".
  char32_t Glyph(char byte) const;
  /// The byte of a character: ASCII (control characters included) as it
  /// is, a glyph of the page as its byte; nothing for any other character.
  std::optional<char> Byte(char32_t c) const;
  /// Each byte as the UTF-8 of its glyph.
  std::string ToUtf8(std::string_view bytes) const;
  /// Valid UTF-8 mapped character by character to the page's bytes;
  /// nothing when a character has no byte in the page. Text that is not
  /// valid UTF-8 comes back unchanged.
  std::optional<std::string> FromUtf8(std::string_view text) const;

 private:
  unsigned number_;
  std::array<char32_t, 128> upper_;
  /// Every character that has a byte, sorted by character.
  std::vector<std::pair<char32_t, char>> bytes_;
};

/// What the system's converter makes of one byte of a code page, alone.
struct ByteConversion {
  enum class Outcome {
    kCharacters,  ///< characters holds what the byte stands for
    kUndefined,   ///< the page gives the byte no character
    kIncomplete,  ///< the byte starts a sequence of several (a lead byte)
  };
  Outcome outcome = Outcome::kUndefined;
  std::u32string characters;
};

/// Converts one byte of a code page alone.
using ByteConverter = std::function<ByteConversion(unsigned char byte)>;

/// Code page number from the system's converter, which the platform asks
/// byte by byte: a printable ASCII byte must come out as itself, and each
/// byte of the upper half as one character or none (undefined). Nothing
/// when the page is no single-byte DOS code page: a byte that comes out
/// otherwise, as several characters or as a lead byte.
std::optional<CodePage> CodePageFromConverter(unsigned number, const ByteConverter& convert);

/// The board's code page for the run.
struct CodePageChoice {
  /// DOSCODEPAGE as it was set, for the message that refuses it.
  std::string value;
  /// Nothing when the value names no code page that the system converts.
  std::optional<CodePage> page;
};

/// The system's code page of a number, built from its converter; nothing
/// when the converter does not know the number or the page is refused.
using SystemCodePage = std::function<std::optional<CodePage>(unsigned number)>;

/// The code page that DOSCODEPAGE names: unset or empty is 437, and 437
/// is the built-in table without asking the system; otherwise one to five
/// decimal digits, built by system.
CodePageChoice ChooseCodePage(const std::optional<std::string>& value, const SystemCodePage& system);

/// Code page 437 from the built-in table, made once.
const CodePage& BuiltInCodePage();

/// The page of a choice, code page 437 when the value was refused (for the
/// message that says so).
const CodePage& PageOf(const CodePageChoice& choice);

/// A command-line parameter that the board's code page cannot hold.
struct UnfitParameter {
  std::size_t position;  ///< counted from 1
  std::string typed;     ///< the parameter as typed
};

/// The command-line parameters in the board's code page.
struct CodePageParameters {
  std::vector<std::string> bytes;
  /// The first parameter with a character that the page does not have;
  /// in bytes it stands with each such character as "?", for the checks
  /// made before it is refused, and goes no further.
  std::optional<UnfitParameter> unfit;
};

/// UTF-8 parameters in page; one that is not valid UTF-8 passes unchanged.
CodePageParameters ParametersFromUtf8(const std::vector<std::string>& typed, const CodePage& page);

/// Appends the UTF-8 of one character.
void AppendUtf8(char32_t c, std::string& out);

/// Looks up an environment variable by exact name.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view)>;

/// The character set of the locale: the first non-empty of LC_ALL,
/// LC_CTYPE and LANG is read; a codeset (after "." and before any "@")
/// of UTF-8 or utf8, in any case, means UTF-8.
Charset CharsetFromLocale(const EnvironmentLookup& environment);

}  // namespace host
