/*
 * Prepares output for a redirected stream or a console, and moves or clears at the console's
 * cursor. The console calls keep no state: each asks Windows for the current window and cursor, so
 * scrolling between calls is taken into account.
 */
#include "host/windows/console.h"

#include <algorithm>

#include "host/windows/dos_errors.h"
#include "host/windows/utf16.h"

namespace host::windows {
namespace {

DosError LastError() { return DosErrorFromWindows(GetLastError()); }

}  // namespace

std::string WithDosLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (const char b : bytes) {
    if (b == '\n') out += '\r';
    out += b;
  }
  return out;
}

std::wstring ConsoleText(std::string_view utf8) { return Utf8ToUtf16(utf8); }

DosError WriteConsoleText(HANDLE console, std::string_view utf8) {
  const std::wstring text = ConsoleText(utf8);
  std::size_t done = 0;
  while (done < text.size()) {
    // A console takes a limited amount at once.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data() + done, piece, &written, nullptr)) return LastError();
    // Success with nothing written would otherwise repeat this loop forever.
    if (written == 0) return dos_error::kDeviceWriteFault;
    done += written;
  }
  return dos_error::kNone;
}

std::optional<int> ConsoleCursorRow(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return std::nullopt;
  // Cursor coordinates count from 0 in the whole buffer, not the window: Y 104 with the window's
  // top at 100 is row 5.
  return info.dwCursorPosition.Y - info.srWindow.Top + 1;
}

DosError MoveConsoleCursorToRow(HANDLE console, int row) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return LastError();
  // The reverse of ConsoleCursorRow, held within the buffer rather than the window: row 5 under
  // top 100 gives 104, row 0 under top 0 gives 0.
  const int y = std::clamp(info.srWindow.Top + row - 1, 0, info.dwSize.Y - 1);
  if (!SetConsoleCursorPosition(console, COORD{0, static_cast<SHORT>(y)})) return LastError();
  return dos_error::kNone;
}

DosError ClearConsoleToEndOfLine(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console, &info)) return LastError();
  // A fill runs on into the next row, so it must stop at the buffer's width: 80 columns with the
  // cursor at 70 leave 10.
  const DWORD rest = static_cast<DWORD>(std::max(0, info.dwSize.X - info.dwCursorPosition.X));
  DWORD filled = 0;
  if (!FillConsoleOutputCharacterW(console, L' ', rest, info.dwCursorPosition, &filled) ||
      !FillConsoleOutputAttribute(console, info.wAttributes, rest, info.dwCursorPosition, &filled)) {
    return LastError();
  }
  return dos_error::kNone;
}

}  // namespace host::windows
