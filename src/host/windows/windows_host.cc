#include "host/windows/windows_host.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "host/windows/clock.h"
#include "host/windows/codepage.h"
#include "host/windows/command_line.h"
#include "host/windows/console.h"
#include "host/windows/ctrl_break.h"
#include "host/windows/dos_errors.h"
#include "host/windows/keyboard.h"
#include "host/windows/mapped_window.h"
#include "host/windows/open.h"
#include "host/windows/utf16.h"
#include "host/transfer.h"

namespace host::windows {
namespace {

DosError LastError() { return DosErrorFromWindows(GetLastError()); }

/// How far from the end an end-of-file mark is looked for when appending.
constexpr std::uint64_t kEndOfFileMarkWindow = 128;
constexpr char kEndOfFileMark = 26;
/// The most that one ReadFile or WriteFile is asked to move.
constexpr std::size_t kLargestTransfer = 1 << 30;

/// The position of a write that lands at the file's end, found by the
/// write itself: both offsets 0xFFFFFFFF.
constexpr std::uint64_t kAtTheEnd = ~std::uint64_t{0};

OVERLAPPED At(std::uint64_t position) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  return at;
}

/// Reads up to size bytes at position, once or, when whole, continuing
/// split transfers until the file ends; a read at or past the end moves
/// nothing.
DosError ReadAt(SystemCalls& calls, HANDLE file, std::uint64_t position, std::uint8_t* data, std::size_t size,
                std::size_t& done, bool whole = true) {
  return Transfer(size, whole, dos_error::kNone, done, [&](std::size_t from) {
    OVERLAPPED at = At(position + from);
    DWORD moved = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size - from, kLargestTransfer));
    if (calls.ReadFile(file, data + from, piece, &moved, &at)) return Step::Moved(moved);
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return Step::Moved(0);
    return Step::Failed(DosErrorFromWindows(error));
  });
}

/// Writes all size bytes to file (at position, at its end for kAtTheEnd,
/// or at the handle's own position when there is none), continuing split
/// transfers; stored tells how many went in before a failure.
DosError WriteAt(SystemCalls& calls, HANDLE file, std::optional<std::uint64_t> position, const std::uint8_t* data,
                 std::size_t size, std::size_t& stored) {
  return Transfer(size, true, dos_error::kDiskFull, stored, [&](std::size_t from) {
    OVERLAPPED at = At(position == kAtTheEnd ? kAtTheEnd : position.value_or(0) + from);
    DWORD moved = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size - from, kLargestTransfer));
    if (!calls.WriteFile(file, data + from, piece, &moved, position ? &at : nullptr)) return Step::Failed(LastError());
    return Step::Moved(moved);
  });
}

DosError FileLength(HANDLE file, std::uint64_t& length) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return LastError();
  length = static_cast<std::uint64_t>(size.QuadPart);
  return dos_error::kNone;
}

DosError CutAt(HANDLE file, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) return LastError();
  return dos_error::kNone;
}

/// An open file: its handle, the position the caller has reached (every
/// transfer is made at it; for a file opened for appending, its end as far
/// as this file knows), and the bytes that ReadLine fetched ahead of it.
class WindowsFile : public File {
 public:
  WindowsFile(SystemCalls& calls, HANDLE handle, bool appending)
      : calls_(calls), handle_(handle), appending_(appending) {}
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;
  ~WindowsFile() override {
    window_.Drop();
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  DosError Seek(std::uint64_t position) override;
  DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError Write(const std::uint8_t* data, std::size_t size) override;
  DosError Store(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                 std::size_t size) override;
  DosError AtEnd(bool& atEnd) override;
  DosError ReadLine(std::size_t maxLength, TextLine& line) override;
  DosError WriteLine(std::string_view text) override;
  DosError Close() override;

  /// Positions at the end, after cutting the file at an end-of-file mark
  /// within its last bytes.
  DosError PrepareAppend();

 private:
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void DropReadAhead() { readAhead_.Drop(); }
  /// Another node may have appended since: the end just before a write,
  /// where a line that the write leaves in part is taken back to.
  DosError ToEndWhenAppending() { return appending_ ? FileLength(handle_, position_) : dos_error::kNone; }
  /// Where a write goes: a file opened for appending takes every write at
  /// its end, found by the write itself, so no line that another node
  /// appends after ToEndWhenAppending is overwritten.
  std::uint64_t WritePosition() const { return appending_ ? kAtTheEnd : position_; }

  SystemCalls& calls_;
  HANDLE handle_;
  bool appending_;
  std::uint64_t position_ = 0;
  ReadAhead readAhead_;
  MappedWindow window_;
};

DosError WindowsFile::Seek(std::uint64_t position) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  position_ = position;
  return dos_error::kNone;
}

DosError WindowsFile::Read(std::uint8_t* data, std::size_t size, std::size_t& done) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::size_t got = 0;
  const DosError error = ReadAt(calls_, handle_, position_, data, size, got);
  // A read that got nothing moves past the bytes asked for, so no loop
  // sticks at a record it cannot read.
  position_ += error != dos_error::kNone && got == 0 ? size : got;
  if (error != dos_error::kNone) return error;
  done = got;
  return dos_error::kNone;
}

DosError WindowsFile::Write(const std::uint8_t* data, std::size_t size) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  if (const DosError error = ToEndWhenAppending()) return error;
  std::size_t stored = 0;
  if (const DosError error = WriteAt(calls_, handle_, WritePosition(), data, size, stored)) return error;
  position_ += size;
  return dos_error::kNone;
}

DosError WindowsFile::Store(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                            std::size_t size) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  DosError stored = dos_error::kNone;
  if (window_.Store(handle_, position, data, replaced, size, stored)) return stored;
  std::size_t written = 0;
  const DosError error = WriteAt(calls_, handle_, position, data, size, written);
  if (error == dos_error::kNone) return error;
  // Overwriting bytes just stored takes no new room.
  std::size_t restored = 0;
  if (written > 0) WriteAt(calls_, handle_, position, replaced, written, restored);
  return error;
}

DosError WindowsFile::AtEnd(bool& atEnd) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  std::uint64_t length = 0;
  if (const DosError error = FileLength(handle_, length)) return error;
  atEnd = position_ >= length;
  return dos_error::kNone;
}

DosError WindowsFile::ReadLine(std::size_t maxLength, TextLine& line) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  return readAhead_.ReadLine(maxLength, line, position_, [&](std::uint8_t* data, std::size_t size, std::size_t& got) {
    return ReadAt(calls_, handle_, position_, data, size, got, false);
  });
}

DosError WindowsFile::WriteLine(std::string_view text) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  if (const DosError error = ToEndWhenAppending()) return error;
  std::string bytes(text);
  bytes += "\r\n";
  std::size_t stored = 0;
  const DosError error = WriteAt(calls_, handle_, WritePosition(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 bytes.size(), stored);
  if (error != dos_error::kNone) {
    // A file holds whole lines only: the part of this one that was stored
    // before the rest failed (disk full) is taken back.
    const auto length = [this]() -> std::optional<std::uint64_t> {
      std::uint64_t now = 0;
      if (GetFileType(handle_) != FILE_TYPE_DISK || FileLength(handle_, now) != dos_error::kNone) return std::nullopt;
      return now;
    };
    TakeBackLine(position_, stored, length, [this](std::uint64_t start) { CutAt(handle_, start); });
    return error;
  }
  position_ += bytes.size();
  return dos_error::kNone;
}

DosError WindowsFile::Close() {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  window_.Drop();
  if (!CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE))) return LastError();
  return dos_error::kNone;
}

DosError WindowsFile::PrepareAppend() {
  if (GetFileType(handle_) != FILE_TYPE_DISK) return dos_error::kNone;
  std::uint64_t length = 0;
  if (const DosError error = FileLength(handle_, length)) return error;
  const std::uint64_t from = length - std::min(length, kEndOfFileMarkWindow);
  std::string tail(static_cast<std::size_t>(length - from), '\0');
  std::size_t got = 0;
  if (const DosError error =
          ReadAt(calls_, handle_, from, reinterpret_cast<std::uint8_t*>(tail.data()), tail.size(), got)) {
    return error;
  }
  tail.resize(got);
  if (const std::size_t mark = tail.find(kEndOfFileMark); mark != std::string::npos) {
    length = from + mark;
    if (const DosError error = CutAt(handle_, length)) return error;
  }
  position_ = length;
  return dos_error::kNone;
}

DosError OpenAs(SystemCalls& calls, const std::optional<std::wstring>& path, OpenMode mode, bool appending,
               std::unique_ptr<File>& file) {
  if (!path) return dos_error::kPathNotFound;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const DosError error = OpenFile(*path, mode, handle)) return error;
  auto opened = std::make_unique<WindowsFile>(calls, handle, appending);
  if (appending) {
    if (const DosError error = opened->PrepareAppend()) return error;
  }
  file = std::move(opened);
  return dos_error::kNone;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

/// An environment variable as Windows holds it, in UTF-16.
std::optional<std::wstring> WideEnvironment(const std::wstring& name) {
  std::wstring value(256, L'\0');
  for (;;) {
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

BOOL SystemCalls::ReadFile(HANDLE file, void* data, DWORD size, DWORD* moved, OVERLAPPED* at) {
  return ::ReadFile(file, data, size, moved, at);
}

BOOL SystemCalls::WriteFile(HANDLE file, const void* data, DWORD size, DWORD* moved, OVERLAPPED* at) {
  return ::WriteFile(file, data, size, moved, at);
}

SystemCalls& RealSystemCalls() {
  static SystemCalls calls;
  return calls;
}

// --- Files and names -----------------------------------------------------

bool WindowsFileSystem::FindFirst(std::string_view dosPath) {
  const std::optional<std::wstring> path = WindowsPath(dosPath, drives_);
  if (!path) return false;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(path->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    const std::wstring_view name = found.cFileName;
    any = name != L"." && name != L"..";
  } while (!any && FindNextFileW(search, &found));
  FindClose(search);
  return any;
}

std::string WindowsFileSystem::FullPath(std::string_view dosPath) { return FullDosPathOn(dosPath, drives_); }

DosError WindowsFileSystem::OpenReadWrite(std::string_view dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, WindowsPath(dosPath, drives_), OpenMode::kReadWrite, false, file);
}

DosError WindowsFileSystem::Create(std::string_view dosPath, CreateMode mode, std::unique_ptr<File>& file) {
  return OpenAs(calls_, WindowsPath(dosPath, drives_),
                mode == CreateMode::kExclusive ? OpenMode::kCreateExclusive : OpenMode::kCreate, false, file);
}

DosError WindowsFileSystem::OpenRead(std::string_view dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, WindowsPath(dosPath, drives_), OpenMode::kRead, false, file);
}

DosError WindowsFileSystem::OpenAppend(std::string_view dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, WindowsPath(dosPath, drives_), OpenMode::kReadWrite, true, file);
}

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
  return WriteAt(RealSystemCalls(), output_, std::nullopt, reinterpret_cast<const std::uint8_t*>(redirected.data()),
                 redirected.size(), stored);
}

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
    GetConsoleMode(input_, &mode);
    // Ctrl-C arrives as a key while processed input is off.
    SetConsoleMode(input_, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    DosError error = dos_error::kNone;
    for (;;) {
      INPUT_RECORD event;
      DWORD read = 0;
      if (!ReadConsoleInputW(input_, &event, 1, &read)) {
        error = LastError();
        break;
      }
      if (read == 0) continue;
      if (const std::optional<std::uint8_t> pressed = ConfirmationKey(event)) {
        key = *pressed;
        break;
      }
    }
    SetConsoleMode(input_, mode);
    return error;
  }
  char byte = 0;
  DWORD read = 0;
  if (!ReadFile(input_, &byte, 1, &read, nullptr)) {
    const DWORD error = GetLastError();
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
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  const CodePage& page = PageOf(codePage_);
  const std::optional<std::wstring> value = WideEnvironment(CodePageToUtf16(name, page));
  if (!value) return std::nullopt;
  return Utf16ToCodePage(*value, page);
}

DateTime WindowsProcess::Now() { return LocalNow(); }

WindowsDrives ProcessDrives(const CodePage& page) {
  std::array<std::wstring, 26> mapped;
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    const std::wstring name = std::wstring(L"DOSDRIVE_") + static_cast<wchar_t>(L'A' + i);
    if (std::optional<std::wstring> value = WideEnvironment(name)) mapped[i] = std::move(*value);
  }
  std::wstring current(MAX_PATH, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  if (length >= current.size()) {
    current.resize(length);
    length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
  }
  current.resize(length < current.size() ? length : 0);
  return DrivesFor(mapped, current, page);
}

namespace {

struct WindowsPieces {
  WindowsConsole windowsConsole;
  WindowsProcess windowsProcess;
  WindowsFileSystem windowsFiles{ProcessDrives(PageOf(windowsProcess.ChosenCodePage()))};
};

class WindowsHost : private WindowsPieces, public PlatformHost {
 public:
  WindowsHost() : PlatformHost(windowsFiles, windowsConsole, windowsProcess) {}
};

}  // namespace

}  // namespace host::windows

namespace host {

std::unique_ptr<PlatformHost> MakeHost(int, char**) { return std::make_unique<windows::WindowsHost>(); }

}  // namespace host
