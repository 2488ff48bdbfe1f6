#include "dos/codepage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <optional>
#include <string>

#include "host/posix/codepage.h"

namespace host {
namespace {

// A default-constructed CodePage is page 437, so no lookup that could fail comes before the
// conversion.
std::string Cp437ToUtf8(std::string_view bytes) { return CodePage().ToUtf8(bytes); }
// The result is nullopt when valid UTF-8 holds a character the page lacks, which differs from an
// empty text: "" comes back as "".
std::optional<std::string> Utf8ToCp437(std::string_view text) { return CodePage().FromUtf8(text); }

// Low control bytes must come out as their screen glyphs, not as control characters: 0x0A is
// U+25D9 and not a line end. Bytes 0x00, 0x20 and 0xFF look alike on a screen, but 0xFF is U+00A0
// while the other two are a plain space.
TEST(Cp437ToUtf8, GlyphsOfChosenBytes) {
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
    // The int conversion makes the message show the byte's number; a std::uint8_t would be
    // streamed as a character.
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.glyph) << "byte " << int{c.byte};
  }
}

TEST(Cp437ToUtf8, UpperHalfAgreesWithTheSystemsCodePage) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // iconv_open reports failure as -1 cast to its handle type, not as null. GTEST_SKIP returns from
  // the test, so iconv is not called with that handle.
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this system";
  // Only the upper half can be compared, because iconv gives control characters for bytes such as
  // 0x01 where this page shows glyphs.
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    // iconv moves the pointers it is given and counts the sizes down, so each round needs fresh
    // copies. Afterwards outAt stands just past the last byte written, which is what ends the
    // expected string below.
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inAt, &inLeft, &outAt, &outLeft), static_cast<std::size_t>(-1)) << b;
    EXPECT_EQ(Cp437ToUtf8(std::string(1, in[0])), std::string(out, outAt)) << "byte " << b;
  }
  iconv_close(converter);
}

TEST(Cp437ToUtf8, EveryByteComesBack) {
  // Zero is left out because it is the one byte that does not survive the round trip: it is shown
  // as a space, and a space comes back as 0x20.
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
  // Two characters may lead to one byte: U+263A and the control character U+0001 both give 0x01,
  // so control codes such as a tab survive. A literal is split after a hex escape when the next
  // letter is a hex digit, since "\xE1e" would be read as a single escape.
  const std::map<std::string, std::optional<std::string>> cases = {
      {"Lou Draper", "Lou Draper"},
      {"Zo\u00EB", "Zo\x89"},
      {"Stra\u00DFe", "Stra\xE1" "e"},
      {"\u2554\u2550\u2557", "\xC9\xCD\xBB"},
      {"\u263A\u2302", "\x01\x7F"},
      {"tab\there", "tab\there"},
      {"\x01", "\x01"},
      {"\u00A0", "\xFF"},
      // A character that code page 437 does not have: no text at all.
      {"\u20AC 5", std::nullopt},
      {"Z\u0142oty", std::nullopt},
      {"\U0001F600", std::nullopt},
      // Not UTF-8: passed on as bytes.
      {"M\x81ller", "M\x81ller"},
      {"\xC3", "\xC3"},                 // cut short
      {"\xC0\x80", "\xC0\x80"},         // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"}, // surrogate
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // above U+10FFFF
      {"\u00FC\xFF", "\u00FC\xFF"},     // valid start, invalid end: all unchanged
      {"\u20AC\xFF", "\u20AC\xFF"},     // not UTF-8 as a whole, so not refused
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToCp437(in), out) << in;
}

/// The characters of chosen bytes in code pages that glibc's iconv
/// converts, shown as UTF-8.
TEST(IconvCodePage, ChosenBytesOfSeveralPages) {
  const struct {
    unsigned page;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {866, "\x88\xA2\xA0\xAD \xE1", "\u0418\u0432\u0430\u043D \u0441"},  // Иван с
      {866, "\x01\x7F\x1A", "\u263A\u2302\u2192"},  // the lower half's glyphs stay
      {850, "M\x81ller \x9B", "M\u00FCller \u00F8"},
      {852, "\x9D" "ukasz Z\x88oty", "\u0141ukasz Z\u0142oty"},
      {1125, "\xF4", "\u0404"},  // Ukrainian Ye
      {737, "\x80", "\u0391"},
  };
  for (const auto& c : cases) {
    // Each page is tried both ways on the same pair of texts, so a table entry must use only
    // characters that one byte of the page stands for.
    const std::optional<CodePage> page = IconvCodePage(c.page);
    ASSERT_TRUE(page) << c.page;
    EXPECT_EQ(page->Number(), c.page);
    EXPECT_EQ(page->ToUtf8(c.bytes), c.shown) << c.page;
    EXPECT_EQ(page->FromUtf8(c.shown), c.bytes) << c.page;
  }
  EXPECT_EQ(IconvCodePage(866)->FromUtf8("\u00DF"), std::nullopt);  // no sharp s in 866
  // A byte that the page leaves undefined is shown as "?".
  EXPECT_EQ(IconvCodePage(869)->ToUtf8("\x80\xA4"), "?\u0391");
}

// An unusable number yields nullopt and not page 437; falling back is left to PageOf, tested
// further down.
TEST(IconvCodePage, RefusesWhatIsNoSingleByteDosCodePage) {
  EXPECT_EQ(IconvCodePage(932), std::nullopt);    // lead bytes of a double-byte page
  EXPECT_EQ(IconvCodePage(37), std::nullopt);     // EBCDIC: its letters are not ASCII
  EXPECT_EQ(IconvCodePage(99999), std::nullopt);  // unknown to iconv
  EXPECT_EQ(IconvCodePage(0), std::nullopt);
}

TEST(CodePageFromConverter, ByteOutcomes) {
  using Outcome = ByteConversion::Outcome;
  // Builds page 999 with ASCII below 0x80 and U+0400 for every upper byte except 0x90, which gets
  // the outcome under test. Whatever changes between calls is therefore due to that one byte.
  auto withUpper = [](ByteConversion upper) {
    return CodePageFromConverter(999, [upper](unsigned char byte) {
      if (byte < 0x80) return ByteConversion{Outcome::kCharacters, std::u32string(1, byte)};
      return byte == 0x90 ? upper : ByteConversion{Outcome::kCharacters, U"\u0400"};
    });
  };
  const std::optional<CodePage> page = withUpper({Outcome::kCharacters, U"\u0401"});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->ToUtf8("\x90\x91"), "\u0401\u0400");
  // All upper bytes but 0x90 show U+0400 here, and the lowest of them, 0x80, is chosen on the way
  // back.
  EXPECT_EQ(page->FromUtf8("\u0400"), "\x80");  // the first byte of a character
  EXPECT_EQ(withUpper({Outcome::kUndefined, U""})->ToUtf8("\x90"), "?");
  // The "?" shown for an undefined byte is no mapping of its own: it goes back to the ASCII
  // question mark, not to 0x90.
  EXPECT_EQ(withUpper({Outcome::kUndefined, U""})->FromUtf8("?"), "?");
  // A byte must stand for exactly one character. Two characters, an unfinished sequence or none at
  // all each refuse the whole page, not just the byte.
  EXPECT_EQ(withUpper({Outcome::kCharacters, U"\u0401\u0301"}), std::nullopt);
  EXPECT_EQ(withUpper({Outcome::kIncomplete, U""}), std::nullopt);
  EXPECT_EQ(withUpper({Outcome::kCharacters, U""}), std::nullopt);
}

TEST(ChooseCodePage, Values) {
  std::vector<unsigned> asked;
  // Knows page 866 alone and records every number it is asked for, so the test can tell a value
  // refused by its form from one the system refused.
  const SystemCodePage system = [&](unsigned number) -> std::optional<CodePage> {
    asked.push_back(number);
    if (number != 866) return std::nullopt;
    return IconvCodePage(866);
  };
  const struct {
    std::optional<std::string> value;
    std::optional<unsigned> page;
    std::vector<unsigned> asked;
  } cases[] = {
      {std::nullopt, 437, {}},  {"", 437, {}},          {"437", 437, {}},     {"00437", 437, {}},
      {"866", 866, {866}},      {"0866", 866, {866}},   {"850", std::nullopt, {850}},
      {"866 ", std::nullopt, {}}, {" 866", std::nullopt, {}}, {"+866", std::nullopt, {}},
      {"CP866", std::nullopt, {}}, {"008660", std::nullopt, {}}, {"x", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // The list is shared by all cases through the lambda's capture; without this, numbers from
    // earlier cases would remain in it.
    asked.clear();
    const CodePageChoice choice = ChooseCodePage(c.value, system);
    EXPECT_EQ(choice.value, c.value.value_or(""));
    EXPECT_EQ(choice.page ? std::optional<unsigned>(choice.page->Number()) : std::nullopt, c.page)
        << c.value.value_or("(unset)");
    // Page 437 is chosen without asking the system. "0866" asks once for 866 and "850" is asked
    // for and turned down, while values with blanks, signs, letters or six digits never get that
    // far.
    EXPECT_EQ(asked, c.asked) << c.value.value_or("(unset)");
    // PageOf still gives a usable page, 437, when the choice holds none.
    EXPECT_EQ(PageOf(choice).Number(), c.page.value_or(437));
  }
}

TEST(ParametersFromUtf8, TheFirstUnfitParameterIsNamed) {
  const CodePage page = *IconvCodePage(866);
  const CodePageParameters parameters =
      ParametersFromUtf8({"/U:\u0418\u0432\u0430\u043D", "M\x81ller", "/U:Z\u0142oty", "\u00DF"}, page);
  // Every parameter is converted even after one is unfit, with "?" for each character that 866
  // lacks. The second parameter is not UTF-8, so its bytes pass through and it does not count as
  // unfit.
  EXPECT_EQ(parameters.bytes, (std::vector<std::string>{"/U:\x88\xA2\xA0\xAD", "M\x81ller", "/U:Z?oty", "?"}));
  ASSERT_TRUE(parameters.unfit);
  // Positions count from one. The fourth parameter is unfit too, but only the first such one is
  // reported.
  EXPECT_EQ(parameters.unfit->position, 3u);
  EXPECT_EQ(parameters.unfit->typed, "/U:Z\u0142oty");
  EXPECT_FALSE(ParametersFromUtf8({"/A:3", "Ann"}, page).unfit);
}

TEST(CharsetFromLocale, Cases) {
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
    // A null pointer stands for a variable that is not set, which the table keeps apart from one
    // set to an empty text.
    const std::map<std::string, const char*> environment = {
        {"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}};
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto found = environment.find(std::string(name));
      // The null check must come before the return, because building a std::string from a null
      // pointer is undefined.
      if (found == environment.end() || found->second == nullptr) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(CharsetFromLocale(lookup), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace host
