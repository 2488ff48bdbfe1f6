// The host on Linux: DOS paths through the drive mapping with case-blind
// names, host errors as DOS error numbers, the terminal as the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "host/dos_path.h"
#include "host/host.h"

namespace host {

/// The raw transfers underneath the host, so that tests can split them
/// and make them fail.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  /// As read(2): the bytes moved, 0 at the end, or -1 with errno set.
  virtual std::ptrdiff_t Read(int fd, void* data, std::size_t size) = 0;
  /// As write(2): the bytes moved, or -1 with errno set.
  virtual std::ptrdiff_t Write(int fd, const void* data, std::size_t size) = 0;
  /// As pread(2) and pwrite(2): at a byte offset, leaving the descriptor's
  /// own position alone.
  virtual std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) = 0;
  virtual std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) = 0;
  /// As mmap(2) of a shared, writable window of size bytes at offset;
  /// nullptr when the system refuses it. The system's own by default.
  virtual std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset);
  /// As munmap(2) of a window that Map gave.
  virtual void Unmap(std::uint8_t* window, std::size_t size);
};

/// The system's own read(2) and write(2).
SystemCalls& RealSystemCalls();

/// What the failing host call was doing; a device fault gets a different
/// number for each.
enum class Operation { kRead, kWrite, kOther };

/// The DOS error number of a host errno value. directoryMissing tells that
/// a directory on the way to the name does not exist, which turns "no
/// such file" into "path not found".
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing = false);

class PosixHost : public Host {
 public:
  /// First opens each closed standard descriptor on /dev/null, then takes
  /// the command line, installs the Ctrl-C handler and ignores SIGPIPE.
  /// The drive map and the current directory are worked out here, once for
  /// the run: nothing in the programs changes either. The rest of the
  /// environment is read where it is used.
  PosixHost(int argc, char** argv, SystemCalls& calls = RealSystemCalls());
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;
  ~PosixHost() override;

  std::optional<std::string> Environment(std::string_view name) override;
  std::vector<std::string> Parameters() override;
  DateTime Now() override;

  bool FindFirst(std::string_view dosPath) override;
  std::string FullPath(std::string_view dosPath) override;

  DosError OpenReadWrite(std::string_view dosPath, FileHandle& file) override;
  DosError Create(std::string_view dosPath, CreateMode mode, FileHandle& file) override;
  DosError OpenRead(std::string_view dosPath, FileHandle& file) override;
  DosError OpenAppend(std::string_view dosPath, FileHandle& file) override;
  DosError Seek(FileHandle file, std::uint64_t position) override;
  DosError Read(FileHandle file, std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError Write(FileHandle file, const std::uint8_t* data, std::size_t size) override;
  DosError Store(FileHandle file, std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                 std::size_t size) override;
  DosError AtEnd(FileHandle file, bool& atEnd) override;
  DosError ReadLine(FileHandle file, std::size_t maxLength, TextLine& line) override;
  DosError WriteLine(FileHandle file, std::string_view text) override;
  DosError Close(FileHandle file) override;

  DosError ConsoleWrite(std::string_view bytes) override;
  bool ConsoleIsTerminal() override;
  std::optional<int> QueryCursorRow() override;
  Charset ConsoleCharset() override;
  DosError ReadKey(std::uint8_t& key) override;
  bool TakeBreak() override;

 private:
  /// An open file: its descriptor, the position the caller has reached
  /// (every transfer is made at it, so a seek costs no system call; for a
  /// file opened for appending, its end as far as this handle knows), and
  /// the bytes that ReadLine fetched ahead of it.
  struct OpenFile {
    int fd = -1;
    std::uint64_t position = 0;
    std::string readAhead;
    std::size_t readAheadUsed = 0;
    /// Stores go through a shared mapping of a window of the file, which
    /// cannot make the file longer; a file that cannot be mapped (not a
    /// regular one) is written with pwrite.
    bool mappable = false;
    std::uint8_t* window = nullptr;
    std::uint64_t windowStart = 0;
    std::size_t windowSize = 0;
  };

  /// Stores through the file's mapping; false when it cannot be mapped.
  bool StoreMapped(OpenFile& open, std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                   std::size_t size, DosError& error);
  void DropWindow(OpenFile& open);

  /// The DOS path laid onto the host; nothing when it names no file. The
  /// first use of each drive without a mapping is told on standard error.
  std::optional<HostPath> Translate(std::string_view dosPath);
  /// The host name of a DOS path, case-blind resolved; nothing when it
  /// names no file.
  std::optional<std::string> HostName(std::string_view dosPath);
  /// What an opener does with a new descriptor before handing it out:
  /// whether it is a regular file, and its length.
  using PrepareOpened = std::function<DosError(int fd, bool regular, std::uint64_t length)>;
  /// Opens a DOS path with the host's open flags, the DOS way (see
  /// OpenChecked), and hands out the file.
  DosError Open(std::string_view dosPath, int flags, FileHandle& file, const PrepareOpened& prepare = nullptr);
  FileHandle Adopt(int fd);
  OpenFile* Find(FileHandle file);

  SystemCalls& calls_;
  /// The base name of argv[0] in lower case, for messages on standard error.
  std::string programName_;
  std::vector<std::string> parameters_;
  DriveMap drives_;
  NameIndex names_;
  /// The drives without a mapping that were already told, by letter - 'A'.
  std::array<bool, 26> unmappedTold_{};
  std::map<FileHandle, OpenFile> files_;
  /// A cursor query went unanswered; its report may yet arrive as input.
  bool cursorReportOwed_ = false;
};

}  // namespace host
