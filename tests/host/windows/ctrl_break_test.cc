/*
 * Checks the console control handler by calling it directly: a Ctrl-C or Ctrl-Break stays pending
 * across calls until TakeCtrlBreak reads and clears it.
 */
#include "host/windows/ctrl_break.h"

#include <gtest/gtest.h>

namespace host::windows {
namespace {

TEST(OnConsoleControl, CtrlCAndCtrlBreakAreHeldOnce) {
  EXPECT_FALSE(TakeCtrlBreak());
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    EXPECT_TRUE(OnConsoleControl(event));
    // A second press before the take adds nothing: one take returns true, the next false.
    EXPECT_TRUE(OnConsoleControl(event));
    EXPECT_TRUE(TakeCtrlBreak()) << "event " << event;
    EXPECT_FALSE(TakeCtrlBreak()) << "event " << event;
  }
}

TEST(OnConsoleControl, OtherEventsEndTheProcessAsBefore) {
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    EXPECT_FALSE(OnConsoleControl(event)) << "event " << event;
    EXPECT_FALSE(TakeCtrlBreak()) << "event " << event;
  }
}

}  // namespace
}  // namespace host::windows
