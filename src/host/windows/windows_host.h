// The host on Windows: DOS paths as Windows paths (drive letters real, or
// mapped by DOSDRIVE_X), Windows errors as DOS error numbers, the console
// through the console API.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/codepage.h"
#include "host/host.h"
#include "host/windows/files.h"
#include "host/windows/paths.h"

namespace host::windows {

/// The console, or whatever the standard handles are.
class WindowsConsole : public ConsoleDevice {
 public:
  WindowsConsole();

  DosError Write(std::string_view bytes) override;
  bool IsTerminal() override { return outputIsConsole_; }
  std::optional<int> QueryCursorRow() override;
  DosError MoveToRow(int row) override;
  DosError ClearToEndOfLine() override;
  /// UTF-8 on a console, which shows it as UTF-16; elsewhere the board's
  /// bytes.
  Charset OutputCharset() override { return outputIsConsole_ ? Charset::kUtf8 : Charset::kBytes; }
  void WriteError(std::string_view bytes) override;
  DosError ReadKey(std::uint8_t& key) override;
  bool TakeBreak() override;

 private:
  HANDLE output_;
  HANDLE input_;
  bool outputIsConsole_;
};

/// The process's environment, the code page that DOSCODEPAGE names, the
/// command line in it and the local clock.
class WindowsProcess : public Process {
 public:
  WindowsProcess();

  std::optional<std::string> Environment(std::string_view name) override;
  std::vector<std::string> Parameters() override { return parameters_.bytes; }
  std::optional<UnfitParameter> FirstUnfitParameter() override { return parameters_.unfit; }
  const CodePageChoice& ChosenCodePage() override { return codePage_; }
  /// The base name of the program's file, without ".exe".
  std::string ProgramName() override;
  std::string LastFailure() override;
  DateTime Now() override;

 private:
  CodePageChoice codePage_;
  CodePageParameters parameters_;
};

/// The drives of this process: DOSDRIVE_A .. DOSDRIVE_Z and the current
/// directory, their names in page. A DOSDRIVE_X that names no directory
/// keeps its drive, on which no path then names a file, and is told on
/// console's standard error, after programName.
WindowsDrives ProcessDrives(const CodePage& page, const std::string& programName, ConsoleDevice& console);

}  // namespace host::windows
