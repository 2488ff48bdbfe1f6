/*
 * Builds the Windows host: a console, a process and a file system, joined in the one object that
 * MakeHost returns. The code page is chosen first, because the command line, the environment, the
 * program's name and the drive names are converted with it. The drives are worked out once, during
 * construction, and need the process for its code page and name and the console for complaints.
 * Output takes one of two ways: as console text when the handle is a console, else as bytes with
 * DOS line ends.
 */
#include "host/windows/windows_host.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/windows/clock.h"
#include "host/windows/codepage.h"
#include "host/windows/command_line.h"
#include "host/windows/console.h"
#include "host/windows/ctrl_break.h"
#include "host/windows/dos_errors.h"
#include "host/windows/keyboard.h"
#include "host/windows/utf16.h"

namespace host::windows {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a file or a pipe gives false. A process
  // without standard handles gets null, which is sorted out first.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

/// An environment variable as Windows holds it, in UTF-16.
std::optional<std::wstring> WideEnvironment(const std::wstring& name) {
  // On success the call returns the length without the terminating zero; when the buffer is too
  // small, it returns the size needed with it. A value of 300 characters first gives 301, the
  // buffer grows to 301, and the next call gives 300, which fits. It is a loop because the
  // variable may have grown between two calls.
  std::wstring value(256, L'\0');
  for (;;) {
    // A variable that is set but empty also gives length 0. Clearing the last error first keeps an
    // old ERROR_ENVVAR_NOT_FOUND from making it look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::wstring();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

/// DOSCODEPAGE as UTF-8, to be shown as typed when it is refused.
std::optional<std::string> DosCodePageVariable() {
  const std::optional<std::wstring> value = WideEnvironment(L"DOSCODEPAGE");
  if (!value) return std::nullopt;
  return Utf16ToUtf8(*value);
}

}  // namespace

// --- Console -------------------------------------------------------------

WindowsConsole::WindowsConsole()
    : output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      input_(GetStdHandle(STD_INPUT_HANDLE)),
      outputIsConsole_(IsConsole(output_)) {
  HoldCtrlBreak();
}

DosError WindowsConsole::Write(std::string_view bytes) {
  if (outputIsConsole_) return WriteConsoleText(output_, bytes);
  if (output_ == nullptr || output_ == INVALID_HANDLE_VALUE) return dos_error::kFileNotOpen;
  const std::string redirected = WithDosLineEnds(bytes);
  std::size_t stored = 0;
  // The caller learns only the error; the count in stored goes no further.
  return WriteAt(RealSystemCalls(), output_, std::nullopt, reinterpret_cast<const std::uint8_t*>(redirected.data()),
                 redirected.size(), stored);
}

// Standard error is looked up at each call and its write results are dropped, so a complaint that
// cannot be shown does not stop the caller.
void WindowsConsole::WriteError(std::string_view bytes) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(error)) {
    WriteConsoleText(error, bytes);
    return;
  }
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const std::string redirected = WithDosLineEnds(bytes);
  std::size_t stored = 0;
  WriteAt(RealSystemCalls(), error, std::nullopt, reinterpret_cast<const std::uint8_t*>(redirected.data()),
          redirected.size(), stored);
}

std::optional<int> WindowsConsole::QueryCursorRow() {
  if (!outputIsConsole_) return std::nullopt;
  return ConsoleCursorRow(output_);
}

DosError WindowsConsole::MoveToRow(int row) { return MoveConsoleCursorToRow(output_, row); }

DosError WindowsConsole::ClearToEndOfLine() { return ClearConsoleToEndOfLine(output_); }

DosError WindowsConsole::ReadKey(std::uint8_t& key) {
  if (IsConsole(input_)) {
    DWORD mode = 0;
    // The mode is saved before it is changed, since the console is shared with the shell that
    // started the program and keeps its mode after the program ends.
    GetConsoleMode(input_, &mode);
    // Ctrl-C arrives as a key while processed input is off.
    SetConsoleMode(input_, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    DosError error = dos_error::kNone;
    for (;;) {
      INPUT_RECORD event;
      DWORD read = 0;
      if (!ReadConsoleInputW(input_, &event, 1, &read)) {
        error = DosErrorFromWindows(GetLastError());
        break;
      }
      if (read == 0) continue;
      // Events that give no key are passed over, and the loop waits for the next one.
      if (const std::optional<std::uint8_t> pressed = ConfirmationKey(event)) {
        key = *pressed;
        break;
      }
    }
    // Both ways out of the loop lead here, so the old mode is also put back after a failed read.
    SetConsoleMode(input_, mode);
    return error;
  }
  char byte = 0;
  DWORD read = 0;
  if (!ReadFile(input_, &byte, 1, &read, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has closed reports an error where a file just reads 0 bytes. Both count
    // as the end of the input and give key 0 without an error.
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) return DosErrorFromWindows(error);
  }
  key = read == 1 ? static_cast<std::uint8_t>(byte) : 0;
  return dos_error::kNone;
}

bool WindowsConsole::TakeBreak() { return TakeCtrlBreak(); }

// --- Process -------------------------------------------------------------

WindowsProcess::WindowsProcess()
    : codePage_(ChooseCodePage(DosCodePageVariable(), SystemCodePage)),
      parameters_(ParametersFromCommandLine(GetCommandLineW(), PageOf(codePage_))) {}

std::optional<std::string> WindowsProcess::Environment(std::string_view name) {
  // Windows keeps entries of its own under names such as "=C:", the current directory of a drive;
  // a name with "=" counts as unset.
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  const CodePage& page = PageOf(codePage_);
  const std::optional<std::wstring> value = WideEnvironment(CodePageToUtf16(name, page));
  if (!value) return std::nullopt;
  return Utf16ToCodePage(*value, page);
}

std::string WindowsProcess::ProgramName() {
  std::wstring file(MAX_PATH, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
  // A path that does not fit returns the full buffer size, and a failure returns 0. Both leave the
  // name empty, not cut short.
  file.resize(length < file.size() ? length : 0);
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // kept. "C:\BBS\BBSDIAG.EXE" becomes "BBSDIAG.EXE", then "bbsdiag"; the small letters must come
  // before the test for ".exe".
  std::string name = Utf16ToCodePage(file.substr(file.find_last_of(L"\\/") + 1), PageOf(codePage_));
  for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

std::string WindowsProcess::LastFailure() { return LastWindowsFailure(); }

DateTime WindowsProcess::Now() { return LocalNow(); }

WindowsDrives ProcessDrives(const CodePage& page, const std::string& programName, ConsoleDevice& console) {
  // Entry 0 is drive A and entry 25 drive Z; an empty entry means no mapping, whether the variable
  // is unset or empty.
  std::array<std::wstring, 26> mapped;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    const std::wstring name = std::wstring(L"DOSDRIVE_") + static_cast<wchar_t>(L'A' + i);
    if (std::optional<std::wstring> value = WideEnvironment(name)) mapped[i] = std::move(*value);
    if (mapped[i].empty()) continue;
    const DWORD attributes = GetFileAttributesW(mapped[i].c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      console.WriteError(programName + ": " + Utf16ToCodePage(name + L"=" + mapped[i], page) + " is not a directory\n");
    }
  }
  std::wstring current(MAX_PATH, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  // As with the environment, a result that does not fit is the size needed with its terminating
  // zero. If the second call fails or still does not fit, current ends up empty.
  if (length >= current.size()) {
    current.resize(length);
    length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  }
  current.resize(length < current.size() ? length : 0);
  return DrivesFor(mapped, current, page, SystemFinalDirectory);
}

namespace {

// Members are constructed in the order they are declared, and windowsFiles uses the other two in
// its initializer, so it must stay last.
struct WindowsPieces {
  WindowsConsole windowsConsole;
  WindowsProcess windowsProcess;
  WindowsFileSystem windowsFiles{
      ProcessDrives(PageOf(windowsProcess.ChosenCodePage()), windowsProcess.ProgramName(), windowsConsole)};
};

// WindowsPieces has to be the first base: bases are constructed in this order, so the three pieces
// exist before PlatformHost is handed them, and they are destroyed after it.
class WindowsHost : private WindowsPieces, public PlatformHost {
 public:
  WindowsHost() : PlatformHost(windowsFiles, windowsConsole, windowsProcess) {}
};

}  // namespace

}  // namespace host::windows

namespace host {

// The arguments of main are ignored because WindowsProcess takes the command line from
// GetCommandLineW, in UTF-16.
std::unique_ptr<PlatformHost> MakeHost(int, char**) { return std::make_unique<windows::WindowsHost>(); }

}  // namespace host
