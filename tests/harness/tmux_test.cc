/*
 * Drives small shell programs through Tmux and checks the screen, cursor, terminal path, timeouts
 * and exit codes that come back. Each test skips itself without tmux and starts its own server, so
 * sessions cannot disturb one another.
 */
#include "harness/tmux.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TmuxTest, RunsAProgramInATerminalOfTheGivenSize) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  harness::Tmux tmux({"/bin/sh", "-c", "stty size; [ -t 0 ] && echo \"tty $GREETING\"; printf 'Name? '; read n; "
                                       "echo \"got $n\"; exit 3"},
                     {{"GREETING", "hello"}, {"PATH", "/usr/bin:/bin"}}, "/", 40, 6);
  // Waiting for the prompt makes sure the first lines are drawn before any typing.
  ASSERT_TRUE(tmux.WaitFor("Name? "));
  tmux.SendText("Ann 'K'");
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 3);
  // stty prints rows first, hence "6 40". Four lines are written and the two empty rows fill the
  // screen up to six.
  EXPECT_EQ(tmux.Capture(), "6 40\ntty hello\nName? Ann 'K'\ngot Ann 'K'\n\n\n");
  EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{5, 1}));
}

TEST(TmuxTest, TellsTheTerminalOfTheProgram) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  harness::Tmux tmux({"/bin/sh", "-c", "tty; sleep 30"}, {{"PATH", "/usr/bin:/bin"}}, "/");
  const std::string path = tmux.TerminalPath();
  EXPECT_TRUE(path.starts_with("/dev/pts/")) << path;
  // The newline makes the match exact at the end: /dev/pts/1 would otherwise also be found in
  // /dev/pts/12.
  EXPECT_TRUE(tmux.WaitFor(path + "\n"));
}

TEST(TmuxTest, WaitingForWhatNeverComesFailsWithTheScreen) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  harness::Tmux tmux({"/bin/sh", "-c", "echo ready; sleep 30"}, {}, "/");
  ASSERT_TRUE(tmux.WaitFor("ready"));
  const ::testing::AssertionResult missing = tmux.WaitFor("never", std::chrono::milliseconds(100));
  EXPECT_FALSE(missing);
  EXPECT_NE(std::string(missing.message()).find("ready"), std::string::npos);
  EXPECT_EQ(tmux.WaitForExit(std::chrono::milliseconds(50)), std::nullopt);
}

TEST(TmuxTest, CtrlCReachesTheProgramAndItsExitCodeIsStillRecorded) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  harness::Tmux tmux({"/bin/sleep", "30"}, {}, "/");
  // A Ctrl-C sent earlier could reach the shell alone, and sleep would then run its full time.
  ASSERT_TRUE(tmux.WaitForCommand("sleep"));
  tmux.SendKeys({"C-c"});
  EXPECT_EQ(tmux.WaitForExit(), 128 + 2);
}

}  // namespace
