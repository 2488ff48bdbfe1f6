/*
 * Checks console output on both routes: bytes for redirected output and UTF-16 text for a screen.
 * The cursor and writing calls are also run against a handle that is no console, where they must
 * report failure.
 */
#include "host/windows/console.h"

#include <gtest/gtest.h>

namespace host::windows {
namespace {

// Only the line feed grows, so "\n\n" becomes "\r\n\r\n"; control bytes and bytes above 0x7F pass
// unchanged.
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

TEST(ConsoleText, TheUtf8OfTheGlyphs) {
  EXPECT_EQ(ConsoleText(" OWNERTAG v0.95\u00DF\n"), L" OWNERTAG v0.95\u00DF\n");
  EXPECT_EQ(ConsoleText("\u263A\u2022\u2302 \u0418\u0432\u0430\u043D"), L"\u263A\u2022\u2302 \u0418\u0432\u0430\u043D");
}

TEST(ConsoleDevice, NoConsoleBehindAFile) {
  // NUL opens like a file but has no screen buffer, so the console calls have nothing to act on.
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
