// Real faults, not injected ones: the report and the system log on a full
// device, a header file that cannot be opened for writing, a console that
// no one reads. Each stop names on the standard error what failed and why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/records.h"
#include "harness/run_program.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Puts a real obstacle on a small board (a link to /dev/full, a file size limit, a read-only file,
// a FIFO, a closed pipe), runs one of the tools and compares its console text, exit code and stop
// line with the expected ones. SetUp writes the board, and Run records its tree in before_ just
// ahead of the start, so the obstacle must be in place before Run is called. Afterwards a test
// compares that tree with a new snapshot, leaving out or adjusting what the run may change. Tests
// that skip Run take over those steps themselves.
class RealFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteSmallBoard(board_); }

  harness::RunResult Run(Program program, const std::vector<std::string>& args, const std::string& input = "") {
    // Each call replaces the earlier snapshot, so a comparison with before_ concerns the latest
    // run alone.
    before_ = board_.Snapshot();
    harness::RunResult result =
        harness::RunProgram(ProgramPath(program), args, board_.Environment(), board_.WorkDir(), input);
    result.out = harness::MaskPlace(result.out);
    return result;
  }

  /// The line that a stop writes on the standard error, hostEntry being
  /// where the board holds the file; Windows words it in its own way.
  void ExpectStopLine(const harness::RunResult& result, Program program, const std::string& dosPath,
                      const std::string& hostEntry, const std::string& cause) {
    // Under Wine the cause's wording is not compared, just whether the stop line fits the program
    // and its output.
    if (harness::UnderWine()) {
      EXPECT_TRUE(harness::StopLineFits(ProgramName(program), result.out, result.err));
      return;
    }
    EXPECT_EQ(result.err, std::string(ProgramName(program)) + ": " + dosPath + " (" + board_.HostPath(hostEntry) +
                              "): " + cause + "\n");
  }

  // Splits the report on the board into lines and also expects the text to be complete, so a stop
  // that leaves a torn last line fails here even if the whole lines match.
  std::vector<std::string> ReportLines() {
    bool complete = false;
    const std::vector<std::string> lines =
        SplitDosLines(harness::ReadFileText(board_.HostPath(std::string(kReportEntry))), complete);
    EXPECT_TRUE(complete);
    return lines;
  }

  harness::Board board_;
  harness::Tree before_;
};

// What bbsdiag prints once its report is started. Its presence or absence in the expected output
// shows how far a run came before it stopped.
const std::string kDiagConsole = "Processing the files data base\nResults will be placed in BBSDIAG.TXT\n";

TEST_F(RealFaultsTest, ReportOnAFullDevice) {
  // The device opens normally but answers each write with "no space left". The link is made before
  // Run, so both snapshots contain it and the trees can be compared whole.
  fs::create_symlink("/dev/full", board_.HostPath(std::string(kReportEntry)));
  const harness::RunResult result = Run(Program::kBbsdiag, {});
  EXPECT_EQ(result.out, RuntimeError(101));
  EXPECT_EQ(result.exitCode, 101);
  ExpectStopLine(result, Program::kBbsdiag, "BBSDIAG.TXT", std::string(kReportEntry),
                 "no room left on the device (error 101)");
  EXPECT_TRUE(harness::TreesEqual(before_, board_.Snapshot()));
}

TEST_F(RealFaultsTest, SystemLogOnAFullDevice) {
  fs::create_symlink("/dev/full", board_.HostPath(std::string(kLogEntry)));
  const harness::RunResult result = Run(Program::kBbsdiag, {});
  EXPECT_EQ(result.out, kDiagConsole + RuntimeError(101));
  EXPECT_EQ(result.exitCode, 101);
  ExpectStopLine(result, Program::kBbsdiag, "D:\\RA\\RA.LOG", std::string(kLogEntry),
                 "no room left on the device (error 101)");
  // The report holds every line up to the header read that failed in area
  // 3, the first one that goes to the log.
  std::vector<std::string> expected = ExpectedReport();
  expected.resize(static_cast<std::size_t>(
      std::find(expected.begin(), expected.end(), "Processing area 4 Docs") - expected.begin() - 1));
  EXPECT_EQ(ReportLines(), expected);
  harness::Tree after = board_.Snapshot();
  // The run creates the report, so it is dropped from the later tree alone. The log is still the
  // same link in both.
  after.erase(std::string(kReportEntry));
  EXPECT_TRUE(harness::TreesEqual(before_, after));
}

TEST_F(RealFaultsTest, AFileSizeLimitIsAFullDisk) {
  const std::string prlimit = harness::FindInPath("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit (util-linux) sets the limit of the run";
  const std::vector<std::string> report = ExpectedReport();
  // The report's limit is these four lines plus 4 bytes, which falls inside the fifth line. Four
  // whole lines are expected back, so the piece of the fifth that fitted must not remain.
  const std::vector<std::string> start(report.begin(), report.begin() + 4);
  // The report up to the header read that failed in area 3, whose entry is
  // the first one that goes to the log.
  const std::vector<std::string> beforeLog(
      report.begin(), std::find(report.begin(), report.end(), "Processing area 4 Docs") - 1);
  const struct {
    std::string_view limited;
    std::size_t limit;       ///< bytes
    std::size_t earlierLog;  ///< the length of the log before the run; 0: none
    std::vector<std::string> reportLines;
    std::string console;
    std::string dosPath;
    std::string_view entry;
  } cases[] = {
      // The report's header goes out before the console lines.
      {"the report", DosLines(start).size() + 4, 0, start, RuntimeError(101), "BBSDIAG.TXT", kReportEntry},
      // The log's first new line, " ", is cut after one byte.
      {"the system log", 4096, 4095, beforeLog, kDiagConsole + RuntimeError(101), "D:\\RA\\RA.LOG", kLogEntry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limited);
    const std::string log = board_.HostPath(std::string(kLogEntry));
    fs::remove(log);
    // The line end takes two bytes: 4095 gives 4093 letters plus CR LF, one byte short of the 4096
    // limit. A length of 0 must not get here, as the subtraction would wrap around.
    if (c.earlierLog > 0) harness::WriteFileBytes(log, DosLines({std::string(c.earlierLog - 2, 'x')}));
    before_ = board_.Snapshot();
    // The second case starts with the report that the first one left behind, so it is taken out of
    // both trees.
    before_.erase(std::string(kReportEntry));
    // Run would start the program without the limit. prlimit replaces itself with the program, so
    // the exit code and the standard error are the program's own.
    harness::RunResult result = harness::RunProgram(
        prlimit, {"--fsize=" + std::to_string(c.limit), ProgramPath(Program::kBbsdiag)}, board_.Environment(),
        board_.WorkDir(), "");
    EXPECT_EQ(harness::MaskPlace(result.out), c.console);
    // Crossing the limit raises SIGXFSZ, whose default action kills the process. An exit with 101
    // shows that the program met it as a failed write.
    EXPECT_EQ(result.exitCode, 101);
    ExpectStopLine(result, Program::kBbsdiag, c.dosPath, std::string(c.entry), "no room left on the device (error 101)");
    EXPECT_EQ(ReportLines(), c.reportLines);
    // Every other file as it was: the log holds no part of a line.
    harness::Tree after = board_.Snapshot();
    after.erase(std::string(kReportEntry));
    EXPECT_TRUE(harness::TreesEqual(before_, after));
  }
}

TEST_F(RealFaultsTest, ReadOnlyHeaderFile) {
  const std::string editedHeader = board_.HeaderFileEntry(1);
  const std::string readOnlyHeader = board_.HeaderFileEntry(3);
  harness::SetReadOnly(board_.HeaderFile(3), true);
  // Kept as the starting point, since each editor run changes area 1 before it is stopped at area
  // 3.
  const boardgen::Bytes header = harness::ReadFileBytes(board_.HeaderFile(1));

  struct Case {
    Program program;
    std::vector<std::string> args;
    std::string input;
    std::string console;
    boardgen::Bytes area1;  ///< area 1's header file afterwards
  };
  // Records count from 0. In area 1, record 1 has no uploader, record 2 is Ann's and record 0 has
  // another name: ownertag fills 1, wiping Ann blanks 2, and wiping all blanks 0 and 2.
  const Case cases[] = {
      {Program::kOwnertag, {}, "",
       Banner(Program::kOwnertag) + "Processing Area : 1 with name : Sam Operator\n" +
           "Processing Area : 3 with name : Sam Operator\n" + RuntimeError(103),
       harness::WithUploader(header, 1, kSysopName)},
      {Program::kTagWipe, {"/U:Ann", "/A:1", "/A:3"}, "",
       Banner(Program::kTagWipe) + "Processing Area : 1\nBlanking names  : Ann.\n" +
           "Processing Area : 3\nBlanking names  : Ann.\n" + RuntimeError(103),
       harness::WithBlankUploader(header, 2)},
      {Program::kTagWipe, {"/ALL"}, "y",
       Banner(Program::kTagWipe) + "  DO YOU REALLY WISH TO BLANK THE UPLOADED BY FIELDS\n" +
           "           IN *ALL* FILE AREAS (y/N) :\n\n\n\n" + "Processing Area : 1\nBlanking names  : ALL.\n" +
           "Processing Area : 3\nBlanking names  : ALL.\n" + RuntimeError(103),
       harness::WithBlankUploader(harness::WithBlankUploader(header, 0), 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ProgramName(c.program));
    harness::WriteFileBytes(board_.HeaderFile(1), header);
    const harness::RunResult result = Run(c.program, c.args, c.input);
    EXPECT_EQ(result.out, c.console);
    EXPECT_EQ(result.exitCode, 103);
    // The editors spell the end of this path in lower case and bbsdiag in upper case. Their line
    // gives the cause, error 5, apart from the number the run ends with, 103.
    ExpectStopLine(result, c.program, "D:\\RA\\FDB\\hdr\\fdb3.hdr", readOnlyHeader,
                   "Permission denied (error 5); stopped with error 103");
    // Area 1's new bytes are the sole difference allowed: work finished before the stop stays, and
    // area 3 is untouched.
    harness::Tree expected = before_;
    expected.at(editedHeader).bytes = c.area1;
    EXPECT_TRUE(harness::TreesEqual(expected, board_.Snapshot()));
  }

  // bbsdiag opens the header files stop-on-failure: access denied.
  harness::WriteFileBytes(board_.HeaderFile(1), header);
  const harness::RunResult result = Run(Program::kBbsdiag, {});
  EXPECT_EQ(result.out, kDiagConsole + RuntimeError(5));
  EXPECT_EQ(result.exitCode, 5);
  ExpectStopLine(result, Program::kBbsdiag, "D:\\RA\\FDB\\HDR\\FDB3.HDR", readOnlyHeader,
                 "Permission denied (error 5)");
  std::vector<std::string> expected = ExpectedReport();
  expected.resize(static_cast<std::size_t>(
      std::find(expected.begin(), expected.end(), "Processing area 3 Games") - expected.begin() + 2));
  EXPECT_EQ(ReportLines(), expected);
}

TEST_F(RealFaultsTest, AFifoInPlaceOfAHeaderFileIsRefusedWithAReasonOfItsOwn) {
  SKIP_UNDER_WINE("a FIFO");
  const std::string fifo = board_.HeaderFile(3);
  // mkfifo fails if the name exists, so the regular file has to go first. A plain blocking open of
  // a FIFO with no process at the other end would hang the run instead of failing it.
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string reason = "a FIFO, a socket or a terminal, which the tools never wait on (error 5)";
  const harness::RunResult ownertag = Run(Program::kOwnertag, {"/A:3"});
  EXPECT_EQ(ownertag.out, Banner(Program::kOwnertag) + "Processing Area : 3 with name : Sam Operator\n" +
                              RuntimeError(103));
  EXPECT_EQ(ownertag.exitCode, 103);
  ExpectStopLine(ownertag, Program::kOwnertag, "D:\\RA\\FDB\\hdr\\fdb3.hdr", board_.HeaderFileEntry(3),
                 reason + "; stopped with error 103");
  const harness::RunResult bbsdiag = Run(Program::kBbsdiag, {});
  EXPECT_EQ(bbsdiag.out, kDiagConsole + RuntimeError(5));
  EXPECT_EQ(bbsdiag.exitCode, 5);
  ExpectStopLine(bbsdiag, Program::kBbsdiag, "D:\\RA\\FDB\\HDR\\FDB3.HDR", board_.HeaderFileEntry(3), reason);
}

TEST_F(RealFaultsTest, AConsoleThatNoOneReadsNamesTheOperation) {
  SKIP_UNDER_WINE("a pipe closed under the program");
  // The standard output is a pipe whose reading end is closed before the
  // program starts: its first write fails, and so does its report.
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  // Closed before the fork, so the child inherits no reading end. One left open anywhere would let
  // the write succeed.
  close(output[0]);
  const std::string errPath = board_.HostPath("stderr.txt");
  const std::string program = ProgramPath(Program::kTagWipe);
  std::vector<std::string> environment;
  for (const auto& [name, value] : board_.Environment()) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  // The pointers are taken after the vector of strings is complete, because growing it could move
  // the strings and leave them dangling.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string arg0 = program, arg1 = "/U:Ann", arg2 = "/A:1";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (err < 0 || in < 0 || dup2(output[1], 1) < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
        chdir(board_.WorkDir().c_str()) != 0) {
      // _exit skips the test process's exit handlers and buffered output, which the child holds as
      // copies. 127 marks a failed set-up or exec and cannot be confused with the expected 31.
      _exit(127);
    }
    execve(program.c_str(), argv, envp.data());
    _exit(127);
  }
  close(output[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A write to a pipe without a reader raises SIGPIPE, which kills by default. The program has to
  // exit by itself instead.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 31);
  EXPECT_EQ(harness::ReadFileText(errPath), "tag_wipe: console output: Broken pipe (error 31)\n");
}

}  // namespace
}  // namespace reliability
