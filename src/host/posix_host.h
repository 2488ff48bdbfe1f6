// The host on Linux: DOS paths through the drive mapping with case-blind
// names, host errors as DOS error numbers, the terminal as the console.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// Files and names on Linux: DOS paths through a drive map with case-blind
/// names. The drive map and the current directory are handed in once,
/// where the host is made: nothing in the programs changes either.
class PosixFileSystem : public FileSystem {
 public:
  /// programName goes in front of the hints on standard error.
  PosixFileSystem(DriveMap drives, std::string programName, SystemCalls& calls = RealSystemCalls());
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  bool FindFirst(std::string_view dosPath) override;
  std::string FullPath(std::string_view dosPath) override;

  DosError OpenReadWrite(std::string_view dosPath, std::unique_ptr<File>& file) override;
  DosError Create(std::string_view dosPath, CreateMode mode, std::unique_ptr<File>& file) override;
  DosError OpenRead(std::string_view dosPath, std::unique_ptr<File>& file) override;
  DosError OpenAppend(std::string_view dosPath, std::unique_ptr<File>& file) override;

 private:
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
  /// OpenChecked), and hands out the file positioned at start.
  DosError Open(std::string_view dosPath, int flags, std::unique_ptr<File>& file,
                const PrepareOpened& prepare = nullptr);

  SystemCalls& calls_;
  std::string programName_;
  DriveMap drives_;
  DriveDirectories roots_;
  NameIndex names_;
  /// The drives without a mapping that were already told, by letter - 'A'.
  std::array<bool, 26> unmappedTold_{};
};

/// The terminal (or whatever the standard descriptors are) as the console.
class PosixConsole : public ConsoleDevice {
 public:
  explicit PosixConsole(Charset charset, SystemCalls& calls = RealSystemCalls());

  DosError Write(std::string_view bytes) override;
  bool IsTerminal() override;
  std::optional<int> QueryCursorRow() override;
  /// ANSI sequences, each written as one piece.
  DosError MoveToRow(int row) override;
  DosError ClearToEndOfLine() override;
  Charset OutputCharset() override { return charset_; }
  void WriteError(std::string_view bytes) override;
  DosError ReadKey(std::uint8_t& key) override;
  bool TakeBreak() override;

 private:
  Charset charset_;
  SystemCalls& calls_;
  /// A cursor query went unanswered; its report may yet arrive as input.
  bool cursorReportOwed_ = false;
};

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
  DateTime Now() override;

 private:
  CodePageChoice codePage_;
  CodePageParameters parameters_;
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
/// handler, ignores SIGPIPE, then takes the command line, the locale's
/// character set, the drive map (DOSDRIVE_A .. DOSDRIVE_Z) and the current
/// directory, once for the run. The rest of the environment is read where
/// it is used.
class PosixHost : private PosixPieces, public PlatformHost {
 public:
  PosixHost(int argc, char** argv, SystemCalls& calls = RealSystemCalls());
};

}  // namespace host
