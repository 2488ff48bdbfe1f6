// The process on the Linux host: its environment, its parameters and the
// clock, and the host that MakeHost makes from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/codepage.h"
#include "host/host.h"
#include "host/posix/console.h"
#include "host/posix/files.h"
#include "host/posix/system_calls.h"

namespace host {

/// The process's own environment and the local clock; the code page that
/// DOSCODEPAGE names, and the command line in it (from UTF-8 when the
/// console's charset is UTF-8, else as the bytes stand).
class PosixProcess : public Process {
 public:
  PosixProcess(int argc, char** argv, Charset charset);

  std::optional<std::string> Environment(std::string_view name) override;
  std::vector<std::string> Parameters() override { return parameters_.bytes; }
  std::optional<UnfitParameter> FirstUnfitParameter() override { return parameters_.unfit; }
  const CodePageChoice& ChosenCodePage() override { return codePage_; }
  std::string ProgramName() override { return programName_; }
  std::string LastFailure() override;
  DateTime Now() override;

 private:
  CodePageChoice codePage_;
  CodePageParameters parameters_;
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
