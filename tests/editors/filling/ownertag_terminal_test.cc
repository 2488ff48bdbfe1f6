// ownertag in a real terminal (tmux, 80x25): the status line rewritten in
// place on the row below the banner, the banner's sharp s, and names that
// cannot drive the terminal.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ownertag_board.h"
#include "harness/banner.h"
#include "harness/file_tree.h"
#include "harness/tmux.h"

namespace {

using ownertag_test::Board;

TEST(OwnertagTerminalTest, StatusLineIsRewrittenInPlaceAndOnlyTheLastStays) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  // The first status is the longer one: clearing the row must leave none
  // of it behind the second.
  harness::Tmux tmux({OWNERTAG_EXE, "/U:Bartholomew_Longname", "/A:10", "/U:Ann", "/A:3"},
                     board.Environment("C.UTF-8"), board.WorkDir());
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(),
            harness::Banner(harness::Editor::kOwnertag, harness::BannerBytes::kUtf8) +
                "Processing Area : 3 with name : Ann\n" +
                std::string(20, '\n'));
  // The closing line end leaves the cursor below the status row.
  EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{6, 1}));
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{10, "Bartholomew Longname"}, {3, "Ann"}}), board.Snapshot()));
}

// A dry run drives even a terminal as a stream: each status line and each
// record listed stays on a line of its own.
TEST(OwnertagTerminalTest, ADryRunListsLineByLine) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  harness::Tmux tmux({OWNERTAG_EXE, "/A:4", "--dry-run", "/A:3"}, board.Environment("C.UTF-8"), board.WorkDir());
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), harness::Banner(harness::Editor::kOwnertag, harness::BannerBytes::kUtf8) +
                                "Processing Area : 4 with name : Sam Operator\n"
                                "  area 4 record 1 FILE2.ZIP: \"\" -> \"Sam Operator\"\n"
                                "Processing Area : 3 with name : Sam Operator\n"
                                "  area 3 record 0 FILE1.ZIP: \"\" -> \"Sam Operator\"\n"
                                "  area 3 record 2 FILE3.ZIP: \"\" -> \"Sam Operator\"\n"
                                "Dry run: 3 records in 2 areas would change; nothing was written.\n" +
                                std::string(15, '\n'));
  EXPECT_TRUE(harness::TreesEqual(board.Before(), board.Snapshot()));
}

struct ControlBytesCase {
  std::string name;
  std::vector<std::string> command;  ///< ownertag, or ownertag behind a wrapper
};

void PrintTo(const ControlBytesCase& c, std::ostream* os) { *os << c.name; }

class OwnertagOnATerminal : public ::testing::TestWithParam<ControlBytesCase> {};

// Outside a UTF-8 locale a control byte inside a name, and a byte of
// 0x80..0x9F (C1, where 0x9B is CSI), is written as "?" on a terminal, so a
// sysop name in CONFIG.RA cannot set the window title, clear the screen or
// ring the bell. That holds in stream mode too: without a controlling
// terminal the cursor query gets no answer, yet the output is the screen.
TEST_P(OwnertagOnATerminal, ControlBytesInTheSysopNameReachTheScreenAsQuestionMarks) {
  if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (!GetParam().command.empty()) SKIP_UNDER_WINE("a session without a controlling terminal");
  const std::string sysop = "Sam\x01\x1b]0;title\x07\x1b[2J\x9b" "1mOp";
  Board board(sysop);
  std::vector<std::string> command = GetParam().command;
  command.insert(command.end(), {OWNERTAG_EXE, "/A:3"});
  harness::Tmux tmux(command, board.Environment("C"), board.WorkDir());
  EXPECT_EQ(tmux.WaitForExit(), 0);
  const std::string screen = tmux.Capture();
  // The banner's byte 0xE1 goes out raw here; how a UTF-8 terminal shows a
  // byte that is not UTF-8 is its own affair, so line 1 is checked only up
  // to it.
  const std::size_t lineEnd = screen.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  EXPECT_EQ(screen.substr(0, 15), " OWNERTAG v0.95");
  // The Windows console shows every byte as its glyph (0x07 a bullet, 0x9B
  // a cent sign), which Wine's console draws on this terminal in its C
  // locale as best it can.
  const std::string shown = harness::UnderWine() ? "Sam??]0;title.?[2Jc1mOp" : "Sam??]0;title??[2J?1mOp";
  EXPECT_EQ(screen.substr(lineEnd + 1),
            "  utility to update RA 2.xx file database to change who uploaded a file\n"
            "  from a blank to a name of choice.\n"
            "\n"
            "Processing Area : 3 with name : " + shown + "\n" +
                std::string(20, '\n'));
  EXPECT_TRUE(harness::TreesEqual(board.Filled({{3, sysop}}), board.Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Modes, OwnertagOnATerminal,
                         ::testing::Values(ControlBytesCase{"ScreenMode", {}},
                                           ControlBytesCase{"StreamModeWithoutAControllingTerminal",
                                                            {"/usr/bin/setsid"}}),
                         [](const ::testing::TestParamInfo<ControlBytesCase>& info) { return info.param.name; });

}  // namespace
