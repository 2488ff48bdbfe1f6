/*
 * Checks the conversions between code page 437 and UTF-8 in both directions, and the choice of
 * character set from locale variables. Chosen glyphs are compared with fixed values and the upper
 * half with the system's iconv, then a round trip ties the two directions together. Further tables
 * cover text outside the code page, malformed UTF-8 and the precedence of LC_ALL, LC_CTYPE and
 * LANG.
 */
#include "dos/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <string>

namespace host {
namespace {

TEST(Cp437ToUtf8, GlyphsOfChosenBytes) {
  // Control bytes are expected as the glyphs a screen shows, not as controls: 0x0A is a picture,
  // not a line break. Bytes 0x00 and 0x20 both give a space.
  const struct {
    std::uint8_t byte;
    std::string glyph;
  } cases[] = {
      {0x00, " "},        {0x01, "\u263A"}, {0x02, "\u263B"}, {0x07, "\u2022"}, {0x0A, "\u25D9"},
      {0x0D, "\u266A"},   {0x1A, "\u2192"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x20, " "},
      {0x41, "A"},        {0x5C, "\\"},     {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"},
      {0x9E, "\u20A7"},   {0xB3, "\u2502"}, {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xDB, "\u2588"},
      {0xE1, "\u00DF"},   {0xE6, "\u00B5"}, {0xF9, "\u2219"}, {0xFA, "\u00B7"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    // int{} makes the message print a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437ToUtf8, UpperHalfAgreesWithTheSystemsCodePage) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this system";
  // Only bytes from 0x80 are compared, because iconv keeps the lower control codes as controls
  // where Cp437ToUtf8 gives glyphs.
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1)) << b;
    // iconv moves outAt past what it wrote, so the range from out to outAt is the result: two
    // bytes, C3 87, for 0x80.
    EXPECT_EQ(Cp437ToUtf8(std::string(1, in[0])), std::string(out, outAt)) << "byte " << b;
  }
  iconv_close(converter);
}

TEST(Cp437ToUtf8, EveryByteComesBack) {
  // Zero is left out of the loop because its glyph is a space, which comes back as 0x20; the last
  // check covers it.
  for (int b = 1; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << "byte " << b;
  }
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(std::string(1, '\0'))), " ");
}

TEST(Cp437ToUtf8, TextOfSeveralBytes) {
  EXPECT_EQ(Cp437ToUtf8("M\x81ller \xC9\xCD\xBB"), "M\u00FCller \u2554\u2550\u2557");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(Utf8ToCp437, Cases) {
  // Two inputs may give one byte: both U+263A and a plain 0x01 become 0x01. A character without a
  // place in the code page becomes one "?", but a single malformed sequence leaves the whole
  // string unconverted, even its valid part. The literal "\xE1" "e" is split because a hex escape
  // would otherwise take in the e.
  const std::map<std::string, std::string> cases = {
      {"Lou Draper", "Lou Draper"},
      {"Zo\u00EB", "Zo\x89"},
      {"Stra\u00DFe", "Stra\xE1" "e"},
      {"\u2554\u2550\u2557", "\xC9\xCD\xBB"},
      {"\u263A\u2302", "\x01\x7F"},
      {"tab\there", "tab\there"},
      {"\x01", "\x01"},
      {"\u20AC 5", "? 5"},         // no euro sign in code page 437
      {"\u65E5\u672C", "??"},      // each character one "?"
      {"\U0001F600", "?"},         // four-byte form
      {"\u00A0", "\xFF"},
      // Not UTF-8: passed on as bytes.
      {"M\x81ller", "M\x81ller"},
      {"\xC3", "\xC3"},                 // cut short
      {"\xC0\x80", "\xC0\x80"},         // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"}, // surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {"\u00FC\xFF", "\u00FC\xFF"},     // valid start, invalid end: all unchanged
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToCp437(in), out) << in;
}

TEST(CharsetFromLocale, Cases) {
  // nullptr stands for a variable that is not set and "" for one set but empty; the lookup keeps
  // them apart, yet both pass the decision to the next variable. The codeset is matched without
  // regard to case or hyphen, and a modifier such as @euro does not count.
  const struct {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    Charset expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, Charset::kBytes},
      {"C.UTF-8", nullptr, nullptr, Charset::kUtf8},
      {nullptr, nullptr, "en_US.utf8", Charset::kUtf8},
      {nullptr, "de_DE.Utf-8@euro", nullptr, Charset::kUtf8},
      {nullptr, nullptr, "en_US.UTF8", Charset::kUtf8},
      {nullptr, nullptr, "de_DE@euro", Charset::kBytes},
      {nullptr, nullptr, "en_US.ISO-8859-1", Charset::kBytes},
      {nullptr, nullptr, "C", Charset::kBytes},
      {nullptr, nullptr, "POSIX", Charset::kBytes},
      {nullptr, nullptr, "en_US.UTF-16", Charset::kBytes},
      // The first one set and not empty decides.
      {"C", "C.UTF-8", "C.UTF-8", Charset::kBytes},
      {"", "C.UTF-8", "C", Charset::kUtf8},
      {"", "", "C.UTF-8", Charset::kUtf8},
      {"C.UTF-8", "C", "C", Charset::kUtf8},
  };
  for (const auto& c : cases) {
    const std::map<std::string, const char*> environment = {
        {"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}};
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = environment.find(std::string(name));
      if (found == environment.end() || found->second == nullptr) return std::nullopt;
      return found->second;
    };
    // Unset values are shown as "-", since streaming a null char pointer is undefined.
    EXPECT_EQ(CharsetFromLocale(lookup), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace host
