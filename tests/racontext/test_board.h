// A board directory for in-process runs of the context start-up and the
// system log writer: drive C: is a fresh temporary directory, RA is
// C:\RA, and the current directory is C:\WORK. The real host runs
// underneath; only the environment, the parameters, the clock and the
// console are the test's.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "boardgen/boardgen.h"
#include "host/forwarding_host.h"
#include "host/posix_host.h"
#include "host/runtime.h"
#include "support/board.h"
#include "support/console_text.h"

namespace racontext_test {

class TestHost : public host::ForwardingHost {
 public:
  explicit TestHost(host::Host& inner) : ForwardingHost(inner) {}

  std::map<std::string, std::string> environment;
  std::vector<std::string> parameters;
  host::DateTime now;
  std::string console;
  /// DOS paths whose directory search fails although the entry exists.
  std::set<std::string, std::less<>> searchMisses;
  /// Every path opened as a record file, in order.
  std::vector<std::string> recordFilesOpened;

  std::optional<std::string> Environment(std::string_view name) override;
  std::vector<std::string> Parameters() override { return parameters; }
  host::DateTime Now() override { return now; }
  bool FindFirst(std::string_view dosPath) override;
  host::DosError OpenReadWrite(std::string_view dosPath, host::FileHandle& file) override;
  host::DosError ConsoleWrite(std::string_view bytes) override;
  bool ConsoleIsTerminal() override { return false; }
  std::optional<int> QueryCursorRow() override { return std::nullopt; }
  host::Charset ConsoleCharset() override { return host::Charset::kBytes; }
  bool TakeBreak() override { return false; }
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
  /// Maps drive C: onto dir and enters C:\WORK for the life of the board.
  /// Made before the host, which takes both when it is made.
  class DriveC {
   public:
    explicit DriveC(const support::Board& board);
    ~DriveC();
    DriveC(const DriveC&) = delete;
    DriveC& operator=(const DriveC&) = delete;

   private:
    std::string previousDirectory_;
  };

  support::Board board_{{.drive = 'C', .driveDir = "", .ra = "C:\\RA"}};
  DriveC driveC_{board_};
  host::PosixHost posix_;
  TestHost host_;
};

using support::ErrorBox;
using support::MaskPlace;

}  // namespace racontext_test
