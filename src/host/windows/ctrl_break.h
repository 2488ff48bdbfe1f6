// Ctrl-C and Ctrl-Break on Windows, held until the program looks for them.
#pragma once

#include <windows.h>

namespace host::windows {

/// Installs OnConsoleControl, so that Ctrl-C and Ctrl-Break no longer end
/// the process at once but are noticed where the program looks for them.
void HoldCtrlBreak();

/// The console control handler: marks Ctrl-C and Ctrl-Break and takes
/// them (TRUE); any other event (the console closed, a log-off) goes on
/// to the next handler, which ends the process.
BOOL WINAPI OnConsoleControl(DWORD event);

/// True once for a Ctrl-C or Ctrl-Break that arrived since the last call.
bool TakeCtrlBreak();

}  // namespace host::windows
