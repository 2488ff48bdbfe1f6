// tag_wipe in a real terminal (tmux): the question answered by one key
// without Enter, keys that refuse it, the status lines rewritten in place
// on the screen, and the terminal's settings back after a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/banner.h"
#include "harness/file_tree.h"
#include "harness/pty.h"
#include "harness/tmux.h"
#include "tag_wipe_board.h"

namespace {

using tag_wipe_test::Board;

const std::string kBannerScreen = harness::BannerLines(harness::Editor::kTagWipe, harness::BannerBytes::kUtf8);

/// Waits for the question, then gives the program the moment a person
/// would take to answer, so that the key finds the terminal set up for it.
::testing::AssertionResult WaitForTheQuestion(harness::Tmux& tmux) {
  ::testing::AssertionResult shown = tmux.WaitFor("(y/N) :");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return shown;
}

/// rows empty lines.
std::string EmptyRows(int rows) { return std::string(static_cast<std::size_t>(rows), '\n'); }

class TagWipeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harness::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  harness::Environment Environment() const { return board_.Environment("C.UTF-8"); }

  Board board_;
};

TEST_F(TagWipeTerminalTest, OneKeyWithoutEnterAnswersAndTheWalkTakesTheRowsAboveThePrompt) {
  harness::Tmux tmux({TAG_WIPE_EXE, "/U:Lou_Draper", "/ALL"}, Environment(), board_.WorkDir());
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
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked({{1, {0}}, {3, {0}}}), board_.Snapshot()));
}

TEST_F(TagWipeTerminalTest, StatusLinesAreRewrittenInPlace) {
  // Area 10 has no header file; its longer number must not show through.
  harness::Tmux tmux({TAG_WIPE_EXE, "/U:Ann", "/A:10", "/U:Lou_Draper", "/A:3"}, Environment(), board_.WorkDir());
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n"
                                "Processing Area : 3\n"
                                "Blanking names  : Ann, Lou Draper.\n" +
                                EmptyRows(19));
  EXPECT_EQ(tmux.Cursor(), (std::pair<int, int>{7, 1}));
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked({{3, {0, 3}}}), board_.Snapshot()));
}

TEST_F(TagWipeTerminalTest, TheQuestionFollowsTheLastStatusText) {
  harness::Tmux tmux({TAG_WIPE_EXE, "/A:5", "/ALL"}, Environment(), board_.WorkDir());
  ASSERT_TRUE(WaitForTheQuestion(tmux));
  tmux.SendKeys({"n"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n"
                                "Processing Area : 5\n"
                                "Blanking names  : ALL.  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n"
                                "           IN *ALL* FILE AREAS (y/N) :\n" +
                                EmptyRows(18));
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked({{5, {0, 1}}}), board_.Snapshot()));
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
  if (c.name == "CtrlC") SKIP_UNDER_WINE("Wine's console passes Ctrl-C at the question on with the next key alone");
  harness::Environment env = Environment();
  env["PATH"] = "/usr/bin:/bin";
  // The trap keeps the shell alive should Ctrl-C reach it as a signal too.
  std::vector<std::string> command{"/bin/sh", "-c",
                                   "trap : INT; \"$@\" /ALL; echo \"exit $?\"; read -r line; echo \"read [$line]\"",
                                   "sh"};
  for (const std::string& word : harness::WineCommand({TAG_WIPE_EXE})) command.push_back(word);
  harness::Tmux tmux(command, env, board_.WorkDir());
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
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Keys, TagWipeRefusal,
                         ::testing::Values(RefusalCase{"N", {"n"}, 0, ""}, RefusalCase{"Enter", {"Enter"}, 0, ""},
                                           RefusalCase{"FunctionKey", {"F1"}, 0, ""},
                                           RefusalCase{"CursorKey", {"Up"}, 0, ""},
                                           RefusalCase{"FunctionKeyWithParameters", {"F5"}, 0, ""},
                                           RefusalCase{"CtrlC", {"C-c"}, 255, "^C\n"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Ctrl-C at the question: "^C" behind the prompt, exit code 255, no area
// walked. Wine's console hands the Ctrl-C over only when a key follows it.
TEST_F(TagWipeTerminalTest, CtrlCAtTheQuestionEndsTheRunWith255) {
  harness::Tmux tmux({TAG_WIPE_EXE, "/ALL"}, Environment(), board_.WorkDir());
  ASSERT_TRUE(WaitForTheQuestion(tmux));
  tmux.SendKeys({"C-c"});
  if (harness::UnderWine()) tmux.SendKeys({"x"});
  EXPECT_EQ(tmux.WaitForExit(), 255);
  EXPECT_EQ(tmux.Capture(), kBannerScreen + "\n\n\n"
                                "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n"
                                "           IN *ALL* FILE AREAS (y/N) :^C\n" +
                                EmptyRows(17));
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

// --- Signals at the question ------------------------------------------------

/// tag_wipe started by a shell that keeps the terminal's settings
/// (`stty -a`) in Path("before") first, and its process id in Path("pid").
class TagWipeSignalTest : public TagWipeTerminalTest {
 protected:
  void SetUp() override {
    SKIP_UNDER_WINE("POSIX signals and the terminal's settings");
    TagWipeTerminalTest::SetUp();
  }

  /// Runs script with bash in the terminal, where $dir is the directory
  /// of the shell's files and the command "run" starts tag_wipe /ALL.
  std::unique_ptr<harness::Tmux> Start(const std::string& script) {
    harness::Environment env = Environment();
    env["PATH"] = "/usr/bin:/bin";
    const std::string prelude =
        "ulimit -c 0; dir=$1; stty -a > \"$dir\"/before; "
        "run() { sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh \"$dir\"/pid \"$0\" /ALL; }; ";
    return std::make_unique<harness::Tmux>(
        std::vector<std::string>{"/bin/bash", "-c", prelude + script, TAG_WIPE_EXE, files_.path()}, env,
        board_.WorkDir());
  }

  std::string Path(const std::string& name) const { return files_ / name; }
  int ProgramId() const { return std::stoi(harness::ReadFileText(Path("pid"))); }

  /// Waits until the file a shell moved into place is there.
  ::testing::AssertionResult WaitForFile(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(Path(name))) {
      if (std::chrono::steady_clock::now() > deadline) return ::testing::AssertionFailure() << name << " never came";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ::testing::AssertionSuccess();
  }

  harness::TempDir files_;
};

struct EndingSignalCase {
  std::string name;
  int signal;
};

void PrintTo(const EndingSignalCase& c, std::ostream* os) { *os << c.name; }

class TagWipeEndingSignal : public TagWipeSignalTest, public ::testing::WithParamInterface<EndingSignalCase> {};

// The key read has switched echo and line editing off; a signal that ends
// the program finds them switched on again, and the program still ends
// by that signal (the shell sees 128 + its number), with no area walked.
TEST_P(TagWipeEndingSignal, AtTheQuestionRestoresTheTerminalAndEndsAsTheSignalWould) {
  const int signal = GetParam().signal;
  const auto tmux = Start("run; echo \"exit $?\"; stty -a > \"$dir\"/after.new; mv \"$dir\"/after.new \"$dir\"/after");
  ASSERT_TRUE(WaitForTheQuestion(*tmux));
  ASSERT_EQ(kill(ProgramId(), signal), 0);
  EXPECT_TRUE(tmux->WaitFor("exit " + std::to_string(128 + signal)));
  ASSERT_TRUE(WaitForFile("after"));
  EXPECT_EQ(harness::ReadFileText(Path("after")), harness::ReadFileText(Path("before")));
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

INSTANTIATE_TEST_SUITE_P(Signals, TagWipeEndingSignal,
                         ::testing::Values(EndingSignalCase{"Term", SIGTERM}, EndingSignalCase{"Hangup", SIGHUP},
                                           EndingSignalCase{"Quit", SIGQUIT}),
                         [](const ::testing::TestParamInfo<EndingSignalCase>& info) { return info.param.name; });

// timeout(1) runs tag_wipe in a process group of its own, behind the
// shell: setting the terminal up stops it (SIGTTOU), and the SIGTERM and
// SIGCONT that end its time find a terminal that is not its to restore.
// It still ends by the signal at once, and the terminal is as it was.
TEST_F(TagWipeSignalTest, InTheBackgroundASignalStillEndsIt) {
  const auto tmux = Start("timeout 1 \"$0\" /ALL; echo \"exit $?\"; stty -a > \"$dir\"/after.new; "
                          "mv \"$dir\"/after.new \"$dir\"/after");
  EXPECT_TRUE(tmux->WaitFor("exit 124"));
  ASSERT_TRUE(WaitForFile("after"));
  EXPECT_EQ(harness::ReadFileText(Path("after")), harness::ReadFileText(Path("before")));
  EXPECT_TRUE(harness::TreesEqual(board_.Before(), board_.Snapshot()));
}

/// True once the terminal's echo is off, within ten seconds.
bool WaitForEchoOff(const std::string& terminal) {
  const int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool off = false;
  termios settings;
  while (!off && std::chrono::steady_clock::now() < deadline) {
    off = tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
    if (!off) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(fd);
  return off;
}

// Stopped at the question (as by Ctrl-Z), tag_wipe leaves the terminal as
// it found it for the shell; continued in the foreground, it takes its key
// mode back, so one key without Enter still answers.
TEST_F(TagWipeSignalTest, StoppedAtTheQuestionTheShellHasTheTerminalBackAndFgTakesTheKeyMode) {
  const auto tmux = Start(
      "set -m; run; stty -a > \"$dir\"/stopped.new; mv \"$dir\"/stopped.new \"$dir\"/stopped; fg > /dev/null; "
      "echo \"exit $?\"; stty -a > \"$dir\"/after.new; mv \"$dir\"/after.new \"$dir\"/after");
  ASSERT_TRUE(WaitForTheQuestion(*tmux));
  ASSERT_EQ(kill(ProgramId(), SIGTSTP), 0);
  ASSERT_TRUE(WaitForFile("stopped"));
  EXPECT_EQ(harness::ReadFileText(Path("stopped")), harness::ReadFileText(Path("before")));
  ASSERT_TRUE(WaitForEchoOff(tmux->TerminalPath()));
  tmux->SendKeys({"y"});
  EXPECT_TRUE(tmux->WaitFor("exit 0"));
  ASSERT_TRUE(WaitForFile("after"));
  EXPECT_EQ(harness::ReadFileText(Path("after")), harness::ReadFileText(Path("before")));
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked(Board::EveryRecord()), board_.Snapshot()));
}

// --- A late answer to the cursor query --------------------------------------

struct LateReportCase {
  std::string name;
  bool queryAnswered;  ///< the terminal answers the cursor query at once
  std::string typed;   ///< what arrives at the question
  bool walked;         ///< the question took "y" and walked every area
};

void PrintTo(const LateReportCase& c, std::ostream* os) { *os << c.name; }

class TagWipeLateReport : public TagWipeTerminalTest, public ::testing::WithParamInterface<LateReportCase> {};

// On a slow link the answer to the cursor query (ESC [ row ; column R)
// comes after the half second the program waits for it, at the question.
// It is not the key; the sysop's "y" that follows is. Only that one answer
// is passed over: the same form again, as Shift-F3 sends it, is a key, and
// so is any other sequence, and so is Shift-F3 when the query had its
// answer in time.
TEST_P(TagWipeLateReport, IsNotTheAnswerToTheQuestion) {
  SKIP_UNDER_WINE("the terminal's answer to the cursor query; Windows asks its console");
  const LateReportCase& c = GetParam();
  harness::PtyProgram program(TAG_WIPE_EXE, {"/ALL"}, Environment(), board_.WorkDir(),
                              c.queryAnswered ? std::optional<int>(1) : std::nullopt);
  ASSERT_TRUE(program.WaitFor("(y/N) :"));
  ASSERT_TRUE(program.WaitForKeyMode());
  program.Type(c.typed);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  program.Type("y");
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_TRUE(harness::TreesEqual(c.walked ? board_.Blanked(Board::EveryRecord()) : board_.Before(), board_.Snapshot()))
      << program.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TagWipeLateReport,
    ::testing::Values(LateReportCase{"LateReportIsPassedOver", false, "\x1b[7;1R", true},
                      LateReportCase{"ASecondReportIsAKey", false, "\x1b[7;1R\x1b[1;2R", false},
                      LateReportCase{"AnotherSequenceIsAKey", false, "\x1b[11~", false},
                      LateReportCase{"ShiftF3AfterAnAnsweredQueryIsAKey", true, "\x1b[1;2R", false}),
    [](const ::testing::TestParamInfo<LateReportCase>& info) { return info.param.name; });

// --- A signal ignored from the start -----------------------------------------

/// A terminal's output held from outside the program, as by XOFF: the
/// program's next write to it waits until it is let go.
class HeldOutput {
 public:
  explicit HeldOutput(const std::string& terminal) : fd_(open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && tcflow(fd_, TCOOFF) == 0;
  }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  ~HeldOutput() {
    Release();
    if (fd_ >= 0) close(fd_);
  }

  bool held() const { return held_; }
  void Release() {
    if (held_) tcflow(fd_, TCOON);
    held_ = false;
  }
  /// True once echo and line editing are on again, within ten seconds.
  bool WaitForLineMode() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      termios settings;
      if (tcgetattr(fd_, &settings) == 0 && (settings.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  int fd_;
  bool held_ = false;
};

// Started as nohup starts it, tag_wipe keeps the hang-up ignored once it
// has held the terminal for the question. The hang-up comes after the
// answer, while the program waits to write the lines that start the walk.
TEST_F(TagWipeSignalTest, AHangUpIgnoredFromTheStartStaysIgnoredAfterTheQuestion) {
  harness::PtyProgram program(
      "/bin/sh", {"-c", "echo $$ > \"$1\"/pid; trap '' HUP; exec \"$0\" /ALL", TAG_WIPE_EXE, files_.path()},
      Environment(), board_.WorkDir(), 1);
  ASSERT_TRUE(program.WaitFor("(y/N) :"));
  ASSERT_TRUE(program.WaitForKeyMode());
  const int id = ProgramId();
  HeldOutput output(std::filesystem::read_symlink("/proc/" + std::to_string(id) + "/fd/1"));
  ASSERT_TRUE(output.held());
  program.Type("y");
  // The key is read and the terminal's mode put back; the walk cannot end
  // before its output goes out.
  ASSERT_TRUE(output.WaitForLineMode());
  ASSERT_EQ(kill(id, SIGHUP), 0);
  output.Release();
  EXPECT_EQ(program.WaitForExit(), 0) << program.Output();
  EXPECT_TRUE(harness::TreesEqual(board_.Blanked(Board::EveryRecord()), board_.Snapshot()));
}

}  // namespace
