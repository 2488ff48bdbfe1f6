// The limits of the process and directories that cannot be listed: running
// out of memory, of file descriptors, and listings that the system refuses
// end the run with the DOS error number, never with a kill or a lookup that
// takes the name for missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "diag/report.h"
#include "editors/blanking/tag_wipe.h"
#include "editors/filling/ownertag.h"
#include "host/posix/posix_host.h"
#include "reliability/board.h"
#include "harness/board.h"
#include "harness/file_tree.h"
#include "harness/run_program.h"
#include "doubles/fault_host.h"
#include "doubles/forwarding_file_system.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

std::string OwnertagStatus(int area) {
  return "Processing Area : " + std::to_string(area) + " with name : " + std::string(kSysopName) + "\n";
}

class ProcessLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSmallBoard(board_);
    prlimit_ = harness::FindInPath("prlimit");
  }

  /// Runs a program under prlimit with one limit (--as=, --nofile=), or
  /// with the environment's additions; nothing on the board may change.
  harness::RunResult Run(Program program, const std::vector<std::string>& args, const std::string& limit,
                         const harness::Environment& added = {}) {
    harness::Environment env = board_.Environment();
    env.insert(added.begin(), added.end());
    std::vector<std::string> command = {limit, ProgramPath(program)};
    if (limit.empty()) command.erase(command.begin());
    command.insert(command.end(), args.begin(), args.end());
    const harness::Tree before = board_.Snapshot();
    harness::RunResult result = limit.empty()
        ? harness::RunProgram(ProgramPath(program), args, env, board_.WorkDir(), "")
        : harness::RunProgram(prlimit_, command, env, board_.WorkDir(), "");
    result.out = harness::MaskPlace(result.out);
    EXPECT_TRUE(harness::StopLineFits(ProgramName(program), result.out, result.err));
    harness::Tree after = board_.Snapshot();
    after.erase(std::string(kReportEntry));
    harness::Tree expected = before;
    expected.erase(std::string(kReportEntry));
    EXPECT_TRUE(harness::TreesEqual(expected, after));
    return result;
  }

  harness::Board board_;
  std::string prlimit_;
};

TEST_F(ProcessLimitsTest, OutOfMemoryIsAHeapOverflow) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address space limit";
#endif
  if (prlimit_.empty()) GTEST_SKIP() << "prlimit (util-linux) sets the limit of the run";
  // A header directory of 60,000 long names: its listing needs about 20 MB,
  // where the program starts in less than 8.
  const fs::path headers = fs::path(board_.HeaderFile(1)).parent_path();
  for (int i = 0; i < 60000; ++i) {
    const std::string name = headers / (std::to_string(i) + std::string(200, 'x'));
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  const harness::RunResult result = Run(Program::kOwnertag, {"/A:1"}, "--as=12000000");
  EXPECT_EQ(result.out, Banner(Program::kOwnertag) + OwnertagStatus(1) + RuntimeError(203));
  EXPECT_EQ(result.exitCode, 203);
}

/// The real files, with a directory search that runs out of memory.
class MemoryLessFiles : public doubles::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  host::DosError FindFirst(const host::DosPath&, bool&) override { throw std::bad_alloc(); }
};

TEST_F(ProcessLimitsTest, AnAllocationThatFailsAnywhereIsAHeapOverflow) {
  host::PosixFileSystem real(board_.Drives(), "test");
  MemoryLessFiles files(real);
  const struct {
    Program program;
    int (*run)(host::Host&);
    std::string console;
  } cases[] = {
      {Program::kOwnertag, editors::filling::RunOwnertag, Banner(Program::kOwnertag) + RuntimeError(203)},
      {Program::kTagWipe, editors::blanking::RunTagWipe, Banner(Program::kTagWipe) + RuntimeError(203)},
      {Program::kBbsdiag, diag::RunBbsdiag, RuntimeError(203)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ProgramName(c.program));
    FaultHost host(files);
    host.SetEnvironment("RA", board_.Layout().ra);
    host.SetParameters({"/A:1"});
    EXPECT_EQ(c.run(host), 203);
    EXPECT_EQ(harness::MaskPlace(host.output()), c.console);
  }
}

TEST_F(ProcessLimitsTest, TooManyOpenFilesStopsTheLookup) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need descriptors (a pipe to test memory)";
#endif
  if (prlimit_.empty()) GTEST_SKIP() << "prlimit (util-linux) sets the limit of the run";
  // Three standard descriptors and the drive's root held open leave one
  // for FILES.RA, and none for the listing of the header directory; one
  // less leaves none for the listing of the system directory.
  const harness::RunResult walk = Run(Program::kOwnertag, {}, "--nofile=5");
  EXPECT_EQ(walk.out, Banner(Program::kOwnertag) + OwnertagStatus(1) + RuntimeError(4));
  EXPECT_EQ(walk.exitCode, 4);
  const harness::RunResult start = Run(Program::kOwnertag, {}, "--nofile=4");
  EXPECT_EQ(start.out, Banner(Program::kOwnertag) + RuntimeError(4));
  EXPECT_EQ(start.exitCode, 4);
}

TEST_F(ProcessLimitsTest, AListingThatFailsStopsTheRunWithItsErrorNumber) {
  struct Case {
    Program program;
    std::vector<std::string> args;
    std::string directory;  ///< the host directory whose listing fails
    std::string console;    ///< before the report
  };
  const Case cases[] = {
      {Program::kOwnertag, {"/A:1"}, "HDR", Banner(Program::kOwnertag) + OwnertagStatus(1)},
      {Program::kTagWipe, {"/U:Ann", "/A:1"}, "HDR",
       Banner(Program::kTagWipe) + "Processing Area : 1\nBlanking names  : Ann.\n"},
      {Program::kOwnertag, {}, "RA", Banner(Program::kOwnertag)},
      // The start-up, before the console lines.
      {Program::kBbsdiag, {}, "RA", ""},
  };
  for (const auto& [error, number] : {std::pair{EACCES, 5}, std::pair{EIO, 162}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ProgramName(c.program)) + " listing " + c.directory + " errno " + std::to_string(error));
      const harness::RunResult result =
          Run(c.program, c.args, "",
              {{"LD_PRELOAD", LISTING_FAULT_SHIM},
               {"ASAN_OPTIONS", "verify_asan_link_order=0"},
               {"LISTING_FAULT_DIR", c.directory},
               {"LISTING_FAULT_ERRNO", std::to_string(error)}});
      EXPECT_EQ(result.out, c.console + RuntimeError(number));
      EXPECT_EQ(result.exitCode, number);
    }
  }
}

}  // namespace
}  // namespace reliability
