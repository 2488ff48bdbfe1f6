// tag_wipe in a real terminal (tmux): the question answered by one key
// without Enter, keys that refuse it, and the status lines rewritten in
// place on the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/file_tree.h"
#include "support/tmux.h"
#include "tag_wipe_board.h"

namespace {

using tag_wipe_test::Board;

const std::string kBannerScreen =
    " TAG_WIPE v0.95ß\n"
    "  utility to update RA 2.xx file database to change who uploaded a file\n"
    "  to a blank.\n";

/// Waits for the question, then gives the program the moment a person
/// would take to answer, so that the key finds the terminal set up for it.
::testing::AssertionResult WaitForTheQuestion(support::Tmux& tmux) {
  ::testing::AssertionResult shown = tmux.WaitFor("(y/N) :");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return shown;
}

/// rows empty lines.
std::string EmptyRows(int rows) { return std::string(static_cast<std::size_t>(rows), '\n'); }

class TagWipeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  support::Environment Environment() const { return board_.Environment("C.UTF-8"); }

  Board board_;
};

TEST_F(TagWipeTerminalTest, OneKeyWithoutEnterAnswersAndTheWalkTakesTheRowsAboveThePrompt) {
  support::Tmux tmux({TAG_WIPE_EXE, "/U:Lou_Draper", "/ALL"}, Environment(), board_.WorkDir());
  ASSERT_TRUE(WaitForTheQuestion(tmux));
  tmux.SendKeys({"y"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  // The status lines take the third empty line below the banner and the
  // first line of the question; only the last area's status stays, and the
  // prompt line below it is still there.
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n\n"
                                "Processing Area : 5\n"
                                "Blanking names  : Lou Draper.\n"
                                "           IN *ALL* FILE AREAS (y/N) :\n" +
                                EmptyRows(17));
  EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{8, 1}));
  EXPECT_TRUE(support::TreesEqual(board_.Blanked({{1, {0}}, {3, {0}}}), board_.Now()));
}

TEST_F(TagWipeTerminalTest, StatusLinesAreRewrittenInPlace) {
  // Area 10 has no header file; its longer number must not show through.
  support::Tmux tmux({TAG_WIPE_EXE, "/U:Ann", "/A:10", "/U:Lou_Draper", "/A:3"}, Environment(), board_.WorkDir());
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n"
                                "Processing Area : 3\n"
                                "Blanking names  : Ann, Lou Draper.\n" +
                                EmptyRows(19));
  EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{7, 1}));
  EXPECT_TRUE(support::TreesEqual(board_.Blanked({{3, {0, 3}}}), board_.Now()));
}

TEST_F(TagWipeTerminalTest, TheQuestionFollowsTheLastStatusText) {
  support::Tmux tmux({TAG_WIPE_EXE, "/A:5", "/ALL"}, Environment(), board_.WorkDir());
  ASSERT_TRUE(WaitForTheQuestion(tmux));
  tmux.SendKeys({"n"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n"
                                "Processing Area : 5\n"
                                "Blanking names  : ALL.  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n"
                                "           IN *ALL* FILE AREAS (y/N) :\n" +
                                EmptyRows(18));
  EXPECT_TRUE(support::TreesEqual(board_.Blanked({{5, {0, 1}}}), board_.Now()));
}

struct RefusalCase {
  std::string name;
  std::vector<std::string> keys;  ///< by tmux's names
  int exitCode;
  std::string afterPrompt;  ///< what tag_wipe writes behind the prompt
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class TagWipeRefusal : public TagWipeTerminalTest, public ::testing::WithParamInterface<RefusalCase> {};

// A shell reads a line after tag_wipe has ended: it gets exactly what is
// typed then, echoed, so no byte of the refusing key was left behind and
// the terminal is back in its normal mode.
TEST_P(TagWipeRefusal, EndsTheRunAndLeavesNothingForTheShell) {
  const RefusalCase& c = GetParam();
  support::Environment env = Environment();
  env["PATH"] = "/usr/bin:/bin";
  // The trap keeps the shell alive should Ctrl-C reach it as a signal too.
  support::Tmux tmux({"/bin/sh", "-c",
                      "trap : INT; \"$0\" /ALL; echo \"exit $?\"; read -r line; echo \"read [$line]\"",
                      TAG_WIPE_EXE},
                     env, board_.WorkDir());
  ASSERT_TRUE(WaitForTheQuestion(tmux));
  tmux.SendKeys(c.keys);
  ASSERT_TRUE(tmux.WaitFor("exit " + std::to_string(c.exitCode)));
  tmux.SendText("after");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("read ["));
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n\n\n"
                                "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n"
                                "           IN *ALL* FILE AREAS (y/N) :" +
                                c.afterPrompt + "exit " + std::to_string(c.exitCode) +
                                "\n"
                                "after\n"
                                "read [after]\n" +
                                EmptyRows(c.afterPrompt.empty() ? 15 : 14));
  EXPECT_TRUE(support::TreesEqual(board_.Before(), board_.Now()));
}

INSTANTIATE_TEST_SUITE_P(Keys, TagWipeRefusal,
                         ::testing::Values(RefusalCase{"N", {"n"}, 0, ""}, RefusalCase{"Enter", {"Enter"}, 0, ""},
                                           RefusalCase{"FunctionKey", {"F1"}, 0, ""},
                                           RefusalCase{"CursorKey", {"Up"}, 0, ""},
                                           RefusalCase{"FunctionKeyWithParameters", {"F5"}, 0, ""},
                                           RefusalCase{"CtrlC", {"C-c"}, 255, "^C\n"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

}  // namespace
