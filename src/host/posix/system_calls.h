// The system calls underneath the Linux host, in one table, so that tests
// can split them and make them fail.
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace host {

/// Every system call of the host's files, paths, names, console and
/// process, each as the call it is named after does it: the same results,
/// errno set on a failure. A test double replaces one of them and hands
/// the rest on (see doubles/forwarding_system_calls.h). Left out are the
/// signal handlers' own calls (they run inside a handler, where only
/// async-signal-safe calls and no virtual table belong) and the signal
/// dispositions and masks, which no test needs to fail.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  // --- Transfers
  /// As read(2): the bytes moved, 0 at the end, or -1 with errno set.
  virtual std::ptrdiff_t Read(int fd, void* data, std::size_t size) = 0;
  /// As write(2): the bytes moved, or -1 with errno set.
  virtual std::ptrdiff_t Write(int fd, const void* data, std::size_t size) = 0;
  /// As pread(2) and pwrite(2): at a byte offset, leaving the descriptor's
  /// own position alone.
  virtual std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) = 0;
  virtual std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) = 0;
  /// As mmap(2) of a shared, writable window of size bytes at offset;
  /// nullptr when the system refuses it.
  virtual std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset) = 0;
  /// As munmap(2) of a window that Map gave.
  virtual void Unmap(std::uint8_t* window, std::size_t size) = 0;

  // --- Descriptors
  /// As openat(2).
  virtual int Open(int directory, const char* path, int flags, unsigned mode) = 0;
  /// As openat2(2) with RESOLVE_NO_SYMLINKS: ELOOP when a component of
  /// path is a symbolic link; ENOSYS where the system has no openat2.
  virtual int OpenWithoutLinks(int directory, const char* path, int flags, unsigned mode) = 0;
  /// As close(2).
  virtual int Close(int fd) = 0;
  /// As dup2(2).
  virtual int Duplicate(int fd, int to) = 0;
  /// As fcntl(2) with F_SETFL.
  virtual int SetStatusFlags(int fd, int flags) = 0;
  /// As ftruncate(2).
  virtual int Truncate(int fd, std::int64_t length) = 0;

  // --- Names
  /// As fstat(2).
  virtual int Status(int fd, struct stat& status) = 0;
  /// As fstatat(2); flags 0 or AT_SYMLINK_NOFOLLOW.
  virtual int StatusAt(int directory, const char* path, struct stat& status, int flags) = 0;
  /// As readlinkat(2).
  virtual std::ptrdiff_t ReadLinkAt(int directory, const char* path, char* target, std::size_t size) = 0;
  /// As fdopendir(3): the stream owns fd once it is given.
  virtual DIR* OpenDirectory(int fd) = 0;
  /// As readdir(3): nullptr at the end, and with errno set on a failure.
  virtual dirent* ReadDirectory(DIR* stream) = 0;
  /// As closedir(3).
  virtual int CloseDirectory(DIR* stream) = 0;
  /// As realpath(3) into a buffer of PATH_MAX bytes.
  virtual char* RealPath(const char* path, char* resolved) = 0;
  /// As getcwd(3).
  virtual char* CurrentDirectory(char* buffer, std::size_t size) = 0;
  /// As geteuid(2).
  virtual uid_t EffectiveUser() = 0;

  // --- Terminals and waits
  /// As isatty(3).
  virtual int IsTerminal(int fd) = 0;
  /// As tcgetattr(3).
  virtual int GetTerminalMode(int fd, termios& mode) = 0;
  /// As tcsetattr(3) with TCSANOW.
  virtual int SetTerminalMode(int fd, const termios& mode) = 0;
  /// As ppoll(2); poll(2) is a ppoll with no mask.
  virtual int Poll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask) = 0;
};

/// The system's own calls.
SystemCalls& RealSystemCalls();

}  // namespace host
