// A board directory for in-process runs of the context start-up and the
// system log writer: drive C: is a fresh temporary directory, RA is
// C:\RA, and the current directory is C:\WORK. The real file system runs
// underneath, given its drive and current directory; the environment, the
// parameters, the clock and the console are the test's.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "host/posix/posix_host.h"
#include "dos/runtime.h"
#include "harness/board.h"
#include "harness/console_text.h"
#include "doubles/captured_console.h"
#include "doubles/fixed_process.h"
#include "doubles/forwarding_file_system.h"

namespace racontext_test {

/// The real files, with directory searches that fail where the test says
/// and every record-file open noted.
class TestFiles : public doubles::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  /// DOS paths whose directory search fails although the entry exists.
  std::set<std::string, std::less<>> searchMisses;
  /// Every path opened as a record file, in order.
  std::vector<std::string> recordFilesOpened;

  host::DosError FindFirst(const host::DosPath& dosPath, bool& found) override;
  host::DosError OpenReadWrite(const host::DosPath& dosPath, std::unique_ptr<host::File>& file) override;
};

/// The pieces a run on the board gets.
struct TestHost {
  explicit TestHost(host::FileSystem& real) : files(real) {}

  TestFiles files;
  doubles::FixedProcess process;
  doubles::CapturedConsole console;
};

class TestBoard {
 public:
  TestBoard();
  ~TestBoard();
  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  /// The host path of a path relative to drive C:'s root ("RA/MODEM.RA").
  std::string HostPath(const std::string& relative) const { return board_.HostPath(relative); }
  const std::string& Root() const { return board_.Root(); }

  /// CONFIG.RA, an empty FILES.RA and MODEM.RA in C:\RA: the least a
  /// start-up needs.
  void WriteMinimalBoard(const boardgen::Config& config = {});
  void Write(const std::string& relative, const boardgen::Bytes& bytes) const;
  void Write(const std::string& relative, std::string_view bytes) const;

  /// Runs body on the test host; returns the exit code.
  int Run(const std::function<void(host::Runtime&)>& body);

  TestHost& Host() { return host_; }

 private:
  harness::Board board_{{.drive = 'C', .driveDir = "", .ra = "C:\\RA"}};
  host::PosixFileSystem posix_;
  TestHost host_;
};

using harness::ErrorBox;
using harness::MaskPlace;

}  // namespace racontext_test
