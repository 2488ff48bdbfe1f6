#include "host/windows/files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/transfer.h"
#include "host/windows/dos_errors.h"
#include "host/windows/mapped_window.h"
#include "host/windows/open.h"
#include "host/windows/utf16.h"

namespace host::windows {
namespace {

DosError LastError() { return DosErrorFromWindows(GetLastError()); }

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
  /// As Read: a read of a disk file is not split short of its end.
  DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override { return Read(data, size, done); }
  DosError ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError Write(const std::uint8_t* data, std::size_t size) override;
  DosError StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::uint64_t recordEnd,
                       MappedStore& store) override;
  DosError WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size, std::size_t& stored) override;
  void PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool mapped) override;
  DosError AtEnd(bool& atEnd) override;
  DosError Length(std::optional<std::uint64_t>& length) override;
  DosError Truncate(std::uint64_t length) override;
  DosError ReadLine(std::size_t maxLength, TextLine& line) override;
  DosError WriteLine(std::string_view text, std::size_t& stored) override;
  DosError Close() override;

  /// Positions a file opened for appending at its end.
  DosError PrepareAppend();

 private:
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  void DropReadAhead() { readAhead_.Drop(); }
  /// Where a write goes: a file opened for appending takes every write at
  /// its end, found by the write itself, so no line that another node
  /// appends is overwritten.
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
  const DosError error = windows::ReadAt(calls_, handle_, position_, data, size, got);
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
  std::size_t stored = 0;
  if (const DosError error = windows::WriteAt(calls_, handle_, WritePosition(), data, size, stored)) return error;
  position_ += size;
  return dos_error::kNone;
}

DosError WindowsFile::ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  std::size_t got = 0;
  if (const DosError error = windows::ReadAt(calls_, handle_, position, data, size, got)) return error;
  done = got;
  return dos_error::kNone;
}

DosError WindowsFile::StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                                  std::uint64_t recordEnd, MappedStore& store) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  window_.Store(handle_, position, data, size, recordEnd, store);
  return dos_error::kNone;
}

DosError WindowsFile::WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                              std::size_t& stored) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  return windows::WriteAt(calls_, handle_, position, data, size, stored);
}

void WindowsFile::PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool mapped) {
  if (!IsOpen()) return;
  if (mapped) {
    window_.PutBack(position, data, size);
    return;
  }
  std::size_t restored = 0;
  windows::WriteAt(calls_, handle_, position, data, size, restored);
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
    return windows::ReadAt(calls_, handle_, position_, data, size, got, false);
  });
}

DosError WindowsFile::Length(std::optional<std::uint64_t>& length) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  if (GetFileType(handle_) != FILE_TYPE_DISK) {
    length.reset();
    return dos_error::kNone;
  }
  std::uint64_t now = 0;
  if (const DosError error = FileLength(handle_, now)) return error;
  length = now;
  return dos_error::kNone;
}

DosError WindowsFile::Truncate(std::uint64_t length) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  return CutAt(handle_, length);
}

DosError WindowsFile::WriteLine(std::string_view text, std::size_t& stored) {
  if (!IsOpen()) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::string bytes(text);
  bytes += "\r\n";
  stored = 0;
  const DosError error = windows::WriteAt(calls_, handle_, WritePosition(),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), stored);
  if (error != dos_error::kNone) return error;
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
  return FileLength(handle_, position_);
}

DosError OpenAs(SystemCalls& calls, const std::optional<std::wstring>& path, OpenMode mode, bool appending,
               std::unique_ptr<File>& file) {
  if (!path) return dos_error::kPathNotFound;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const DosError error = OpenFile(*path, mode, handle, calls)) return error;
  auto opened = std::make_unique<WindowsFile>(calls, handle, appending);
  if (appending) {
    if (const DosError error = opened->PrepareAppend()) return error;
  }
  file = std::move(opened);
  return dos_error::kNone;
}

/// The Windows path of a DOS path in the form that the wide calls take at
/// any length.
std::optional<std::wstring> HostPath(const DosPath& dosPath, const WindowsDrives& drives) {
  std::optional<std::wstring> path = WindowsPath(dosPath, drives);
  if (path) path = LongPathForm(*path);
  return path;
}

}  // namespace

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


// --- Files and names -----------------------------------------------------

namespace {

/// The error of a failed directory search, or none when it says only that
/// no entry matches (the name, or a directory on the way, is not there).
DosError SearchError(DWORD code) {
  const DosError error = DosErrorFromWindows(code);
  const bool absent =
      error == dos_error::kFileNotFound || error == dos_error::kPathNotFound || code == ERROR_NO_MORE_FILES;
  return absent ? dos_error::kNone : error;
}

}  // namespace

DosError WindowsFileSystem::FindFirst(const DosPath& dosPath, bool& any) {
  any = false;
  // An empty name finds nothing, as on DOS, not the current directory.
  if (dosPath.text.empty()) return dos_error::kNone;
  const std::optional<std::wstring> path = HostPath(dosPath, drives_);
  if (!path) return dos_error::kNone;
  WIN32_FIND_DATAW found;
  const HANDLE search = calls_.FindFirstFileW(path->c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return SearchError(GetLastError());
  DosError error = dos_error::kNone;
  for (;;) {
    const std::wstring_view name = found.cFileName;
    any = name != L"." && name != L"..";
    if (any) break;
    if (!FindNextFileW(search, &found)) {
      error = SearchError(GetLastError());
      break;
    }
  }
  FindClose(search);
  return error;
}

std::string WindowsFileSystem::FullPath(const DosPath& dosPath) { return FullDosPathOn(dosPath, drives_); }

std::optional<std::string> WindowsFileSystem::HostPathOf(const DosPath& dosPath) {
  const std::optional<std::wstring> path = WindowsPath(dosPath, drives_);
  if (!path) return std::nullopt;
  return Utf16ToCodePage(*path, *drives_.page);
}

DosError WindowsFileSystem::OpenReadWrite(const DosPath& dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, HostPath(dosPath, drives_), OpenMode::kReadWrite, false, file);
}

DosError WindowsFileSystem::Create(const DosPath& dosPath, CreateMode mode, std::unique_ptr<File>& file) {
  return OpenAs(calls_, HostPath(dosPath, drives_),
                mode == CreateMode::kExclusive ? OpenMode::kCreateExclusive : OpenMode::kCreate, false, file);
}

DosError WindowsFileSystem::OpenRead(const DosPath& dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, HostPath(dosPath, drives_), OpenMode::kRead, false, file);
}

DosError WindowsFileSystem::OpenAppend(const DosPath& dosPath, std::unique_ptr<File>& file) {
  return OpenAs(calls_, HostPath(dosPath, drives_), OpenMode::kReadWrite, true, file);
}

}  // namespace host::windows
