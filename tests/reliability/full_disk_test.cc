// A disk that fills up in the middle of a line: bbsdiag's every write is
// made, in turn, the one that stores only part of its bytes before the disk
// is full. The run ends with 101, and the report and the system log hold
// whole lines only: every line before the failing one, and nothing of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "diag/report.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "doubles/fault_host.h"
#include "doubles/forwarding_system_calls.h"
#include "harness/file_tree.h"
#include "harness/temp_dir.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

/// The system's own transfers, except that write number failAt (counted
/// from 1) stores only half of its bytes and every write after it fails
/// with ENOSPC, as on a disk that has just filled up.
class FillingDiskCalls : public doubles::ForwardingSystemCalls {
 public:
  explicit FillingDiskCalls(std::size_t failAt) : failAt_(failAt) {}

  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override {
    return Fill(size, [&](std::size_t n) { return inner_.Write(fd, data, n); });
  }
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return Fill(size, [&](std::size_t n) { return inner_.WriteAt(fd, data, n, offset); });
  }

  bool Filled() const { return writes_ >= failAt_; }

 private:
  template <typename Transfer>
  std::ptrdiff_t Fill(std::size_t size, Transfer transfer) {
    ++writes_;
    if (writes_ < failAt_) return transfer(size);
    if (writes_ == failAt_) return transfer(std::max<std::size_t>(1, size / 2));
    errno = ENOSPC;
    return -1;
  }

  std::size_t failAt_;
  std::size_t writes_ = 0;
};

struct DiagRun {
  int exitCode = -1;
  std::string console;
  bool filled = false;
  harness::Tree tree;
};

DiagRun RunBbsdiag(const harness::BoardDir& board, std::size_t failAt) {
  harness::TempDir root;
  fs::copy(board.Root(), root.path(), fs::copy_options::recursive);
  const harness::BoardDir copy(root.path(), board.Layout());
  FillingDiskCalls calls(failAt);
  host::PosixFileSystem real(copy.Drives(), "bbsdiag", calls);
  FaultHost host(real);  // the console, the environment and the clock
  host.SetEnvironment("RA", copy.Layout().ra);
  DiagRun run;
  run.exitCode = diag::RunBbsdiag(host);
  run.console = harness::MaskPlace(host.output());
  run.filled = calls.Filled();
  run.tree = copy.Snapshot();
  return run;
}

/// The lines of a text file in the tree, which must all be whole; none
/// when the file is not there.
std::vector<std::string> WholeLines(const harness::Tree& tree, std::string_view entry) {
  const auto file = tree.find(std::string(entry));
  if (file == tree.end()) return {};
  bool complete = false;
  const std::vector<std::string> lines =
      SplitDosLines(std::string(file->second.bytes.begin(), file->second.bytes.end()), complete);
  EXPECT_TRUE(complete) << entry << " ends in part of a line";
  return lines;
}

bool StartsWith(const std::vector<std::string>& lines, const std::vector<std::string>& start) {
  return start.size() <= lines.size() && std::equal(start.begin(), start.end(), lines.begin());
}

class FullDiskTest : public ::testing::TestWithParam<BoardOptions> {};

TEST_P(FullDiskTest, ReportAndLogHoldWholeLinesOnly) {
  const BoardOptions& options = GetParam();
  const harness::Board board;
  WriteSmallBoard(board, options);
  const std::vector<std::string> report = ExpectedReport();
  std::vector<std::string> log;
  if (options.logExists) log.emplace_back(kEarlierLogLine);
  const std::vector<std::string> appended = ExpectedLogLines(options, 1, ExpectedLogEntries());
  log.insert(log.end(), appended.begin(), appended.end());

  std::size_t failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE(::testing::Message() << "write " << failAt << " cut short");
    const DiagRun run = RunBbsdiag(board, failAt);
    const std::vector<std::string> reportLines = WholeLines(run.tree, kReportEntry);
    const std::vector<std::string> logLines = WholeLines(run.tree, kLogEntry);
    if (!run.filled) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(reportLines, report);
      EXPECT_EQ(logLines, log);
      break;
    }
    EXPECT_EQ(run.exitCode, 101);
    EXPECT_TRUE(run.console.ends_with(RuntimeError(101))) << run.console;
    EXPECT_TRUE(StartsWith(report, reportLines));
    EXPECT_TRUE(StartsWith(log, logLines));
    // Each write is one line: the ones before the failing write are whole,
    // and nothing of that one is left.
    const std::size_t earlier = options.logExists ? 1 : 0;
    EXPECT_EQ(reportLines.size() + std::max(logLines.size(), earlier) - earlier, failAt - 1);
    ASSERT_LT(failAt, 1000u);
  }
  EXPECT_EQ(failAt, report.size() + appended.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Logs, FullDiskTest,
                         ::testing::Values(BoardOptions{.logStyle = 0, .logExists = false},
                                           BoardOptions{.logStyle = 1, .logExists = true}),
                         [](const ::testing::TestParamInfo<BoardOptions>& info) {
                           return std::string(info.param.logStyle == 0 ? "dated" : "time_only") +
                                  (info.param.logExists ? "_log_existing" : "_log_missing");
                         });

}  // namespace
}  // namespace reliability
