/*
 * Tests console output and the cursor query on real descriptors: a pipe without a reader and a
 * pseudo-terminal. Redirect replaces standard output for one scope, and the query runs in a child
 * process while a callback plays the terminal's side from the test.
 */
#include "host/posix/posix_host_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace host::posix_test {
namespace {

TEST_F(PosixHostTest, ConsoleWriteToAClosedPipeIsAnError) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // With no read end left, the write below fails instead of filling the pipe.
  close(ends[0]);
  {
    const Redirect output(STDOUT_FILENO, ends[1]);
    EXPECT_FALSE(host().console.IsTerminal());
    EXPECT_EQ(host().console.Write("text"), dos_error::kGeneralFailure);  // EPIPE, no signal
  }
  close(ends[1]);
}

TEST_F(PosixHostTest, ConsoleIsTerminalOnAPty) {
  const Pty pty;
  const Redirect output(STDOUT_FILENO, pty.slave);
  EXPECT_TRUE(host().console.IsTerminal());
  EXPECT_EQ(host().console.Write("shown"), dos_error::kNone);
}

/// The child's exit code, as QueryInChildStatus tells it: the row, or a
/// QueryOutcome.
int QueryInChild(const Pty* pty, const std::function<void()>& terminal) {
  const int status = QueryInChildStatus(pty, [&](pid_t) { terminal(); });
  // A child ended by a signal has no exit code; -1 lies outside the 0 to 255 an exit code can
  // take.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QueryCursorRow, ReadsTheReportFromTheTerminal) {
  const Pty pty;
  std::string asked;
  const int row = QueryInChild(&pty, [&] {
    asked = pty.ReadUntil("\x1b[6n", 2000ms);
    // Row 12, column 40: only the row is expected back.
    const std::string report = "\x1b[12;40R";
    EXPECT_EQ(write(pty.master, report.data(), report.size()), static_cast<ssize_t>(report.size()));
  });
  EXPECT_EQ(asked, "\x1b[6n");
  EXPECT_EQ(row, 12);
  EXPECT_EQ(pty.Drain(50ms), "");  // the answer was not echoed
}

TEST(QueryCursorRow, NothingWhenTheTerminalDoesNotAnswer) {
  const Pty pty;
  std::string asked;
  // The callback takes the request and sends nothing back.
  EXPECT_EQ(QueryInChild(&pty, [&] { asked = pty.ReadUntil("\x1b[6n", 2000ms); }), kNoAnswer);
  EXPECT_EQ(asked, "\x1b[6n");
}

TEST(QueryCursorRow, NothingWithoutAControllingTerminal) {
  EXPECT_EQ(QueryInChild(nullptr, [] {}), kNoAnswer);
}

}  // namespace
}  // namespace host::posix_test
