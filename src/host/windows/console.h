// The Windows console: screen mode through the console API when the
// standard output is a console, stream mode bytes when it is redirected.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host::windows {

/// The bytes for a redirected standard output: code page 437 as it is,
/// each LF as CR LF, as DOS wrote line ends.
std::string WithDosLineEnds(std::string_view bytes);

/// The console text of what the console above the device writes to a
/// console: UTF-8, where every byte of the board's code page is already
/// its glyph and only the line ends move the cursor, whatever the
/// console's own code page.
std::wstring ConsoleText(std::string_view utf8);

/// Writes UTF-8 to a console as ConsoleText, continuing split writes.
DosError WriteConsoleText(HANDLE console, std::string_view utf8);

/// The cursor's row in the console's window (1 = its top row); nothing
/// when the handle is no console.
std::optional<int> ConsoleCursorRow(HANDLE console);

/// Moves the cursor to column 1 of a row of the window.
DosError MoveConsoleCursorToRow(HANDLE console, int row);

/// Fills the rest of the cursor's row with blanks in the colours in use;
/// the cursor stays.
DosError ClearConsoleToEndOfLine(HANDLE console);

}  // namespace host::windows
