// The process on the Linux host: its environment, its parameters and the
// clock, and the host that MakeHost makes from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/posix/console.h"
#include "host/posix/files.h"
#include "host/posix/system_calls.h"

namespace host {

/// The process's own environment and the local clock; the parameters as
/// handed in.
class PosixProcess : public Process {
 public:
  PosixProcess(std::vector<std::string> parameters, std::string programName)
      : parameters_(std::move(parameters)), programName_(std::move(programName)) {}

  std::optional<std::string> Environment(std::string_view name) override;
  std::vector<std::string> Parameters() override { return parameters_; }
  std::string ProgramName() override { return programName_; }
  std::string LastFailure() override;
  DateTime Now() override;

 private:
  std::vector<std::string> parameters_;
  std::string programName_;
};

/// The pieces of the Linux host, made from the command line, the
/// environment and the current directory.
struct PosixPieces {
  PosixPieces(int argc, char** argv, SystemCalls& calls);

  PosixConsole posixConsole;
  PosixProcess posixProcess;
  PosixFileSystem posixFiles;
};

/// The host of a program on Linux, as MakeHost makes it first in main: it
/// opens each closed standard descriptor on /dev/null, installs the Ctrl-C
/// handler, ignores SIGPIPE and SIGXFSZ, then takes the command line, the
/// locale's character set, the drive map (DOSDRIVE_A .. DOSDRIVE_Z) and the
/// current directory, once for the run. The rest of the environment is read
/// where it is used.
class PosixHost : private PosixPieces, public PlatformHost {
 public:
  PosixHost(int argc, char** argv, SystemCalls& calls = RealSystemCalls());
};

}  // namespace host
