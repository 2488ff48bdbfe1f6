#include "host/posix/posix_host_fixture.h"

#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstring>

namespace host::posix_test {
namespace {

TEST_F(PosixHostTest, TakeBreakReportsEachCtrlCOnce) {
  EXPECT_FALSE(host().console.TakeBreak());
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_TRUE(host().console.TakeBreak());
  EXPECT_FALSE(host().console.TakeBreak());
}

// While the question waits for its answer, echo and line editing are off;
// a signal that ends the program switches them on again first, and the
// program still ends by that signal.
TEST(QueryCursorRow, ASignalThatEndsTheProgramRestoresTheTerminal) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    const Pty pty;
    termios before;
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    termios during{};
    const int status = QueryInChildStatus(&pty, [&](pid_t child) {
      EXPECT_EQ(pty.ReadUntil("\x1b[6n", 2000ms), "\x1b[6n");
      EXPECT_EQ(tcgetattr(pty.slave, &during), 0);
      kill(child, signal);
    });
    EXPECT_FALSE(SameSettings(before, during));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    termios after;
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
  }
}

}  // namespace
}  // namespace host::posix_test
