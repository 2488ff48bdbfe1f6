#include "host/windows/ctrl_break.h"

#include <atomic>

namespace host::windows {
namespace {

// Set on the thread that the system starts for the handler.
std::atomic<bool> breakArrived{false};

}  // namespace

void HoldCtrlBreak() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  breakArrived = true;
  return TRUE;
}

bool TakeCtrlBreak() { return breakArrived.exchange(false); }

}  // namespace host::windows
