#include "host/windows/utf16.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace host::windows {
namespace {

TEST(Cp437ToUtf16, UpperHalfAgreesWithTheSystemsCodePage) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t expected[2] = {};
    ASSERT_EQ(MultiByteToWideChar(437, 0, &byte, 1, expected, 2), 1) << "byte " << b;
    EXPECT_EQ(Cp437ToUtf16(std::string(1, byte)), std::wstring(1, expected[0])) << "byte " << b;
  }
}

TEST(Cp437ToUtf16, ControlBytesShowTheirGlyphs) {
  EXPECT_EQ(Cp437ToUtf16("\x01\x07\x0D\x1A\x7F"), L"\u263A\u2022\u266A\u2192\u2302");
  EXPECT_EQ(Cp437ToUtf16(std::string(1, '\0')), L" ");
  EXPECT_EQ(Cp437ToUtf16("v0.95\xE1"), L"v0.95\u00DF");
  EXPECT_EQ(Cp437ToUtf16(""), L"");
}

TEST(Utf16ToCp437, EveryByteComesBack) {
  for (int b = 1; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf16ToCp437(Cp437ToUtf16(byte)), byte) << "byte " << b;
  }
}

TEST(Utf16ToCp437, Cases) {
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
  for (const auto& c : cases) EXPECT_EQ(Utf16ToCp437(c.text), c.bytes);
}

}  // namespace
}  // namespace host::windows
