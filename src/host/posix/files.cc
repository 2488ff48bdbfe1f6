#include "host/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "host/posix/dos_errors.h"
#include "host/posix/io.h"
#include "host/posix/store_guard.h"
#include "host/transfer.h"

namespace host {
namespace {

/// How much of a file one mapping covers; a scan's stores walk through it
/// in order, so one window serves many records.
constexpr std::size_t kWindowSize = std::size_t{64} * 1024;

bool DirectoryMissing(SystemCalls& calls, const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  const std::string parent = slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
  struct stat status;
  return calls.StatusAt(AT_FDCWD, parent.c_str(), status, 0) != 0 || !S_ISDIR(status.st_mode);
}

/// Opens a host file the way DOS opens one: a directory is refused, and
/// so, when the open may write, is a read-only regular file (one without
/// its owner's write bit), whoever the user is. The open never waits: a
/// FIFO, a socket or a terminal is refused like a directory, since a read
/// or a write there could wait for ever; so is a block device, where an
/// append would write over its first bytes. Character devices (/dev/null,
/// /dev/full) are used as they are. Symbolic links are followed as
/// DriveDirectories::Open allows, anchor saying how much of name is a host
/// directory of the user's.
DosError OpenChecked(SystemCalls& calls, DriveDirectories& roots, const std::string& name, std::size_t anchor,
                     int flags, UniqueFd& fd, struct stat& status) {
  fd.reset(roots.Open(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666, anchor));
  if (!fd) {
    const int error = errno;
    return DosErrorFromHost(error, Operation::kOther, error == ENOENT && DirectoryMissing(calls, name));
  }
  if (calls.Status(fd.get(), status) != 0) return DosErrorFromHost(errno, Operation::kOther);
  const bool mayWrite = (flags & O_ACCMODE) != O_RDONLY;
  const bool regular = S_ISREG(status.st_mode);
  const bool readOnly = regular && (status.st_mode & S_IWUSR) == 0;
  const bool waits = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
                     (S_ISCHR(status.st_mode) && calls.IsTerminal(fd.get()) == 1);
  if (S_ISDIR(status.st_mode)) return Refused(dos_error::kAccessDenied, "a directory, not a file");
  if (S_ISBLK(status.st_mode)) return Refused(dos_error::kAccessDenied, "a block device, which the tools never write");
  if (waits) return Refused(dos_error::kAccessDenied, "a FIFO, a socket or a terminal, which the tools never wait on");
  // What the system says to a user who may not write the file.
  if (mayWrite && readOnly) return DosErrorFromHost(EACCES, Operation::kOther);
  // A device that is used waits in its transfers as usual; a regular
  // file never waits, so its open needs no second call.
  if (!regular && calls.SetStatusFlags(fd.get(), flags) != 0) return DosErrorFromHost(errno, Operation::kOther);
  return dos_error::kNone;
}

/// An open file: its descriptor, the position the caller has reached
/// (every transfer is made at it, so a seek costs no system call; for a
/// file opened for appending, its end as far as this file knows), and the
/// bytes that ReadLine fetched ahead of it.
class PosixFile : public File {
 public:
  PosixFile(SystemCalls& calls, int fd, bool regular) : calls_(calls), fd_(fd), regular_(regular) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    DropWindow();
    if (fd_ >= 0) calls_.Close(fd_);
  }

  DosError Seek(std::uint64_t position) override;
  DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override;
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

 private:
  /// Read, or ReadSome when whole is false.
  DosError ReadAtPosition(std::uint8_t* data, std::size_t size, std::size_t& done, bool whole);
  /// Maps the window that holds size bytes at position; false when the
  /// file cannot be mapped.
  bool MapWindow(std::uint64_t position, std::size_t size);
  void DropWindow();
  void DropReadAhead() { readAhead_.Drop(); }

  SystemCalls& calls_;
  int fd_;
  std::uint64_t position_ = 0;
  ReadAhead readAhead_;
  /// A regular file has a length. Its stores go through a shared mapping
  /// of a window of the file, which cannot make the file longer; a device
  /// is written with pwrite.
  const bool regular_;
  /// The system refused to map the file (some FUSE and network file
  /// systems do): its stores are written with pwrite from then on.
  bool mappingRefused_ = false;
  std::uint8_t* window_ = nullptr;
  std::uint64_t windowStart_ = 0;
  std::size_t windowSize_ = 0;
};

DosError PosixFile::Seek(std::uint64_t position) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (position > static_cast<std::uint64_t>(LLONG_MAX)) return DosErrorFromHost(EINVAL, Operation::kOther);
  DropReadAhead();
  position_ = position;
  return dos_error::kNone;
}

DosError PosixFile::Read(std::uint8_t* data, std::size_t size, std::size_t& done) {
  return ReadAtPosition(data, size, done, true);
}

DosError PosixFile::ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) {
  return ReadAtPosition(data, size, done, false);
}

DosError PosixFile::ReadAtPosition(std::uint8_t* data, std::size_t size, std::size_t& done, bool whole) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::size_t got = 0;
  const int error = ReadFully(calls_, fd_, data, size, got, static_cast<std::int64_t>(position_), whole);
  // After a failure the position stays after the bytes that did arrive; a
  // read that got nothing moves past the bytes asked for, so no loop
  // sticks at a record it cannot read.
  position_ += error != 0 && got == 0 ? size : got;
  if (error != 0) return DosErrorFromHost(error, Operation::kRead);
  done = got;
  return dos_error::kNone;
}

DosError PosixFile::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  // A file opened for appending takes every write at its end, whatever
  // the offset says.
  std::size_t stored = 0;
  const int error = WriteFully(calls_, fd_, data, size, stored, static_cast<std::int64_t>(position_));
  if (error != 0) return DosErrorFromHost(error, Operation::kWrite);
  position_ += size;
  return dos_error::kNone;
}

void PosixFile::DropWindow() {
  if (window_ != nullptr) calls_.Unmap(window_, windowSize_);
  window_ = nullptr;
  windowSize_ = 0;
}

bool PosixFile::MapWindow(std::uint64_t position, std::size_t size) {
  const std::uint64_t end = position + size;
  if (window_ != nullptr && position >= windowStart_ && end <= windowStart_ + windowSize_) return true;
  DropWindow();
  const std::uint64_t start = position / kWindowSize * kWindowSize;
  const std::size_t length = static_cast<std::size_t>((end - start + kWindowSize - 1) / kWindowSize * kWindowSize);
  InstallBusErrorHandler();
  window_ = calls_.Map(fd_, length, static_cast<std::int64_t>(start));
  if (window_ == nullptr) {
    mappingRefused_ = true;
    return false;
  }
  windowStart_ = start;
  windowSize_ = length;
  return true;
}

DosError PosixFile::StoreMapped(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                                std::uint64_t recordEnd, MappedStore& store) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (recordEnd > static_cast<std::uint64_t>(LLONG_MAX) || size > recordEnd || position > recordEnd - size) {
    return DosErrorFromHost(EINVAL, Operation::kOther);
  }
  DropReadAhead();
  // A device is written with pwrite; so is a file that the system refused
  // to map (some FUSE and network file systems do).
  if (!regular_ || mappingRefused_ || !MapWindow(position, size)) {
    store = MappedStore{};
    return dos_error::kNone;
  }
  const std::size_t copied = GuardedCopy(window_ + (position - windowStart_), data, size);
  // A page past the file's end faults; bytes past it inside its last page
  // do not, and stay in that page. So the length after the store tells
  // whether the record was still whole; unknown, it is taken to be.
  struct stat status;
  const std::uint64_t length =
      calls_.Status(fd_, status) == 0 ? static_cast<std::uint64_t>(status.st_size) : std::uint64_t{UINT64_MAX};
  store = MappedStore{true, copied, length};
  return dos_error::kNone;
}

DosError PosixFile::WriteAt(std::uint64_t position, const std::uint8_t* data, std::size_t size,
                            std::size_t& stored) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (position > static_cast<std::uint64_t>(LLONG_MAX)) return DosErrorFromHost(EINVAL, Operation::kOther);
  DropReadAhead();
  const int error = WriteFully(calls_, fd_, data, size, stored, static_cast<std::int64_t>(position));
  return error != 0 ? DosErrorFromHost(error, Operation::kWrite) : dos_error::kNone;
}

void PosixFile::PutBack(std::uint64_t position, const std::uint8_t* data, std::size_t size, bool mapped) {
  if (fd_ < 0) return;
  if (mapped) {
    if (window_ != nullptr && position >= windowStart_ && position + size <= windowStart_ + windowSize_) {
      GuardedCopy(window_ + (position - windowStart_), data, size);
    }
    return;
  }
  std::size_t restored = 0;
  WriteFully(calls_, fd_, data, size, restored, static_cast<std::int64_t>(position));
}

DosError PosixFile::AtEnd(bool& atEnd) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  struct stat status;
  if (calls_.Status(fd_, status) != 0) return DosErrorFromHost(errno, Operation::kOther);
  atEnd = position_ >= static_cast<std::uint64_t>(status.st_size);
  return dos_error::kNone;
}

DosError PosixFile::ReadLine(std::size_t maxLength, TextLine& line) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  return readAhead_.ReadLine(maxLength, line, position_, [&](std::uint8_t* data, std::size_t size, std::size_t& got) {
    // One read: whatever part of the stretch the system gives.
    const int error = Transfer(size, false, 0, got, [&](std::size_t) {
      return FromSystem(calls_.ReadAt(fd_, data, size, static_cast<std::int64_t>(position_)));
    });
    return error != 0 ? DosErrorFromHost(error, Operation::kRead) : dos_error::kNone;
  });
}

DosError PosixFile::Length(std::optional<std::uint64_t>& length) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (!regular_) {
    length.reset();
    return dos_error::kNone;
  }
  struct stat status;
  if (calls_.Status(fd_, status) != 0) return DosErrorFromHost(errno, Operation::kOther);
  length = static_cast<std::uint64_t>(status.st_size);
  return dos_error::kNone;
}

DosError PosixFile::Truncate(std::uint64_t length) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (length > static_cast<std::uint64_t>(LLONG_MAX)) return DosErrorFromHost(EINVAL, Operation::kOther);
  if (calls_.Truncate(fd_, static_cast<std::int64_t>(length)) != 0) return DosErrorFromHost(errno, Operation::kWrite);
  return dos_error::kNone;
}

DosError PosixFile::ReadAt(std::uint64_t position, std::uint8_t* data, std::size_t size, std::size_t& done) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (position > static_cast<std::uint64_t>(LLONG_MAX)) return DosErrorFromHost(EINVAL, Operation::kOther);
  std::size_t got = 0;
  const int error = ReadFully(calls_, fd_, data, size, got, static_cast<std::int64_t>(position));
  if (error != 0) return DosErrorFromHost(error, Operation::kRead);
  done = got;
  return dos_error::kNone;
}

DosError PosixFile::WriteLine(std::string_view text, std::size_t& stored) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::string bytes(text);
  bytes += "\r\n";
  // A file opened for appending takes every write at its end, whatever
  // the offset says.
  stored = 0;
  const int error = WriteFully(calls_, fd_, bytes.data(), bytes.size(), stored, static_cast<std::int64_t>(position_));
  if (error != 0) return DosErrorFromHost(error, Operation::kWrite);
  position_ += bytes.size();
  return dos_error::kNone;
}

DosError PosixFile::Close() {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropWindow();
  if (calls_.Close(std::exchange(fd_, -1)) != 0) return DosErrorFromHost(errno, Operation::kOther);
  return dos_error::kNone;
}

}  // namespace

// --- Files and names -----------------------------------------------------

PosixFileSystem::PosixFileSystem(DriveMap drives, std::string programName, SystemCalls& calls)
    : calls_(calls),
      programName_(std::move(programName)),
      drives_(std::move(drives)),
      roots_(drives_, calls),
      names_(roots_) {}

std::optional<HostPath> PosixFileSystem::Translate(const DosPath& dosPath) {
  if (const std::optional<char> letter = UnmappedDrive(dosPath.text, drives_)) {
    if (!std::exchange(unmappedTold_[*letter - 'A'], true)) {
      const std::string drive(1, *letter);
      const std::string message = programName_ + ": drive " + drive + ": is not mapped; set DOSDRIVE_" + drive +
                                  " to the directory that serves it\n";
      // Only a hint beside the program's own output: a failure changes nothing.
      std::size_t stored = 0;
      WriteFully(calls_, STDERR_FILENO, message.data(), message.size(), stored);
    }
  }
  return TranslateDosPath(dosPath, drives_);
}

DosError PosixFileSystem::HostName(const DosPath& dosPath, std::string& name, std::size_t& anchor) {
  const std::optional<HostPath> path = Translate(dosPath);
  if (!path) return Refused(dos_error::kPathNotFound, "the path leads to no directory of the host");
  anchor = std::string::npos;
  if (path->boardComponents > 0) {
    // A match keeps each component's length, so the user's directory is as
    // long in the name as it is spelled.
    HostPath users{path->base, path->components};
    users.components.resize(users.components.size() - path->boardComponents);
    anchor = users.Joined().size();
  }
  int listingError = 0;
  name = names_.Resolve(*path, &listingError);
  return listingError != 0 ? DosErrorFromHost(listingError, Operation::kOther) : dos_error::kNone;
}

DosError PosixFileSystem::FindFirst(const DosPath& dosPath, bool& found) {
  const std::optional<HostPath> path = Translate(dosPath);
  int listingError = 0;
  found = path && names_.Find(*path, &listingError);
  return listingError != 0 ? DosErrorFromHost(listingError, Operation::kOther) : dos_error::kNone;
}

std::string PosixFileSystem::FullPath(const DosPath& dosPath) { return FullDosPath(dosPath, drives_); }

std::optional<std::string> PosixFileSystem::HostPathOf(const DosPath& dosPath) {
  std::optional<HostPath> path = Translate(dosPath);
  if (!path) return std::nullopt;
  // A host path keeps its "."; a last one names the directory it stands in.
  if (!path->components.empty() && path->components.back() == ".") path->components.pop_back();
  return names_.Resolve(*path);
}

DosError PosixFileSystem::Open(const DosPath& dosPath, int flags, std::unique_ptr<File>& file,
                               const PrepareOpened& prepare) {
  std::string name;
  std::size_t anchor = std::string::npos;
  if (const DosError error = HostName(dosPath, name, anchor)) return error;
  UniqueFd fd(calls_);
  struct stat status;
  if (const DosError error = OpenChecked(calls_, roots_, name, anchor, flags, fd, status)) return error;
  const bool regular = S_ISREG(status.st_mode);
  if (prepare) {
    const DosError error = prepare(fd.get(), regular, static_cast<std::uint64_t>(status.st_size));
    if (error != dos_error::kNone) return error;
  }
  file = std::make_unique<PosixFile>(calls_, fd.release(), regular);
  return dos_error::kNone;
}

DosError PosixFileSystem::OpenReadWrite(const DosPath& dosPath, std::unique_ptr<File>& file) {
  return Open(dosPath, O_RDWR, file);
}

DosError PosixFileSystem::Create(const DosPath& dosPath, CreateMode mode, std::unique_ptr<File>& file) {
  // Truncated only after the checks, so a read-only file stays whole.
  const int flags = O_WRONLY | O_CREAT | (mode == CreateMode::kExclusive ? O_EXCL : 0);
  return Open(dosPath, flags, file, [this, mode](int fd, bool regular, std::uint64_t) {
    if (mode == CreateMode::kTruncate && regular && calls_.Truncate(fd, 0) != 0) {
      return DosErrorFromHost(errno, Operation::kWrite);
    }
    return dos_error::kNone;
  });
}

DosError PosixFileSystem::OpenRead(const DosPath& dosPath, std::unique_ptr<File>& file) {
  return Open(dosPath, O_RDONLY, file);
}

DosError PosixFileSystem::OpenAppend(const DosPath& dosPath, std::unique_ptr<File>& file) {
  std::uint64_t end = 0;
  const DosError error = Open(dosPath, O_RDWR | O_APPEND, file, [&end](int, bool, std::uint64_t length) {
    end = length;
    return dos_error::kNone;
  });
  // Every write lands at the end; the position stands there too.
  if (error == dos_error::kNone) file->Seek(end);
  return error;
}

}  // namespace host
