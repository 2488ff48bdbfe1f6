/*
 * Checks the conversions between code page bytes, UTF-16 and UTF-8. Calls without a page argument
 * are held against Windows code page 437, and pages built by SystemCodePage against known letters.
 */
#include "host/windows/utf16.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "host/windows/codepage.h"

namespace host::windows {
namespace {

TEST(CodePageToUtf16, UpperHalfAgreesWithTheSystemsCodePage) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t expected[2] = {};
    ASSERT_EQ(MultiByteToWideChar(437, 0, &byte, 1, expected, 2), 1) << "byte " << b;
    EXPECT_EQ(CodePageToUtf16(std::string(1, byte)), std::wstring(1, expected[0])) << "byte " << b;
  }
}

// MultiByteToWideChar without flags gives control characters for these bytes, not glyphs, so the
// expected glyphs are spelled out here. The zero byte shows as a blank.
TEST(CodePageToUtf16, ControlBytesShowTheirGlyphs) {
  EXPECT_EQ(CodePageToUtf16("\x01\x07\x0D\x1A\x7F"), L"\u263A\u2022\u266A\u2192\u2302");
  EXPECT_EQ(CodePageToUtf16(std::string(1, '\0')), L" ");
  EXPECT_EQ(CodePageToUtf16("v0.95\xE1"), L"v0.95\u00DF");
  EXPECT_EQ(CodePageToUtf16(""), L"");
}

// Starts at 1 because byte 0 becomes a blank, which comes back as 0x20.
TEST(Utf16ToCodePage, EveryByteComesBack) {
  for (int b = 1; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf16ToCodePage(CodePageToUtf16(byte)), byte) << "byte " << b;
  }
}

TEST(Utf16ToCodePage, Cases) {
  const struct {
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {L"C:\\RA\\FILES", "C:\\RA\\FILES"},
      {L"Zo\u00EB M\u00FCller", "Zo\x89 M\x81ller"},
      {L"\t\r\n", "\t\r\n"},
      // No form in the code page: one "?" a character.
      {L"\u65E5\u672C", "??"},
      {L"\u20AC", "?"},
      {L"a\U0001F600b", "a?b"},
      {std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b", "a?b"},
      {std::wstring(L"a") + static_cast<wchar_t>(0xDC00), "a?"},
      {L"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16ToCodePage(c.text), c.bytes);
}

// Byte 0xE1 is U+0441 in page 866 but U+00DF in the default page, so U+00DF has no byte here and
// turns into "?".
TEST(SystemCodePage, TheSystemsTablesGiveThePage) {
  const std::optional<CodePage> page = SystemCodePage(866);
  ASSERT_TRUE(page);
  EXPECT_EQ(CodePageToUtf16("\x88\xA2\xA0\xAD \xE1\x01", *page), L"\u0418\u0432\u0430\u043D \u0441\u263A");
  EXPECT_EQ(Utf16ToCodePage(L"\u0418\u0432\u0430\u043D \u00DF", *page), "\x88\xA2\xA0\xAD ?");
  ASSERT_TRUE(SystemCodePage(852));
  EXPECT_EQ(CodePageToUtf16("\x9D", *SystemCodePage(852)), L"\u0141");
}

// 0 to 3 are Windows' aliases for current pages, 42 is the symbol page, 932 is double-byte, 65001
// is UTF-8 and 37 is EBCDIC.
TEST(SystemCodePage, RefusesWhatIsNoSingleByteDosCodePage) {
  for (unsigned number : {0u, 1u, 2u, 3u, 42u, 932u, 65001u, 37u, 99999u}) {
    EXPECT_EQ(SystemCodePage(number), std::nullopt) << number;
  }
}

// A lone surrogate has no UTF-8 form and becomes U+FFFD. The narrow literals match only when the
// compiler's execution character set is UTF-8.
TEST(Utf16ToUtf8, Cases) {
  EXPECT_EQ(Utf16ToUtf8(L"Z\u0142oty \U0001F600"), "Z\u0142oty \U0001F600");
  EXPECT_EQ(Utf16ToUtf8(std::wstring(L"a") + static_cast<wchar_t>(0xD800)), "a\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("Z\u0142oty \U0001F600"), L"Z\u0142oty \U0001F600");
}

}  // namespace
}  // namespace host::windows
