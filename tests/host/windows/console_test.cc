#include "host/windows/console.h"

#include <gtest/gtest.h>

namespace host::windows {
namespace {

TEST(WithDosLineEnds, EveryLineFeedAfterACarriageReturn) {
  const struct {
    std::string bytes;
    std::string redirected;
  } cases[] = {
      {"", ""},
      {"\n", "\r\n"},
      {" OWNERTAG v0.95\xE1\n\n", " OWNERTAG v0.95\xE1\r\n\r\n"},
      {"^C\n", "^C\r\n"},
      {"no line end", "no line end"},
      {"\x01\x1A\x7F\n", "\x01\x1A\x7F\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithDosLineEnds(c.bytes), c.redirected);
}

TEST(ConsoleText, GlyphsButLineControls) {
  EXPECT_EQ(ConsoleText(" OWNERTAG v0.95\xE1\r\n"), L" OWNERTAG v0.95\u00DF\r\n");
  EXPECT_EQ(ConsoleText("\x01\x07\x08\x09\x1A\x1B\x7F"), L"\u263A\u2022\u25D8\u25CB\u2192\u2190\u2302");
  EXPECT_EQ(ConsoleText("\xC9\xCD\xBB"), L"\u2554\u2550\u2557");
}

TEST(ConsoleDevice, NoConsoleBehindAFile) {
  HANDLE file = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ConsoleCursorRow(file), std::nullopt);
  EXPECT_NE(MoveConsoleCursorToRow(file, 1), 0);
  EXPECT_NE(ClearConsoleToEndOfLine(file), 0);
  EXPECT_NE(WriteConsoleText(file, "x"), 0);
  CloseHandle(file);
}

}  // namespace
}  // namespace host::windows
