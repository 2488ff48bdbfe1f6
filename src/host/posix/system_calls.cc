/*
 * Passes each operation of the SystemCalls table straight to the Linux call behind it, holding no
 * state of its own. Short transfers, interruptions and errno reach the caller untouched, so
 * retrying is the caller's work. Callers get the one shared table through RealSystemCalls.
 */
#include "host/posix/system_calls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace host {
namespace {

class RealCalls : public SystemCalls {
 public:
  std::ptrdiff_t Read(int fd, void* data, std::size_t size) override { return ::read(fd, data, size); }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    return ::pread(fd, data, size, static_cast<off_t>(offset));
  }
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return ::pwrite(fd, data, size, static_cast<off_t>(offset));
  }
  std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset) override {
    // MAP_SHARED carries stores through to the file. The descriptor must be open for reading and
    // writing, and offset must be a multiple of the page size, else mmap refuses.
    void* window = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    // mmap reports a refusal as MAP_FAILED, which is not null, so it is turned into the nullptr
    // that callers test for.
    return window == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(window);
  }
  void Unmap(std::uint8_t* window, std::size_t size) override { ::munmap(window, size); }

  int Open(int directory, const char* path, int flags, unsigned mode) override {
    return ::openat(directory, path, flags, mode);
  }
  int OpenWithoutLinks(int directory, const char* path, int flags, unsigned mode) override {
    open_how how{};
    // Going through unsigned keeps a set top bit from spreading into the upper half of the 64-bit
    // field, where openat2 rejects unknown bits.
    how.flags = static_cast<unsigned>(flags);
    // Unlike openat, openat2 fails with EINVAL on a mode that no creation needs: O_RDONLY with
    // 0666 passes 0, O_WRONLY | O_CREAT with 0666 passes 0666.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, directory, path, &how, sizeof how));
  }
  int Close(int fd) override { return ::close(fd); }
  int Duplicate(int fd, int to) override { return ::dup2(fd, to); }
  // F_SETFL replaces the whole set of status flags, so a flag left out, such as O_NONBLOCK, is
  // cleared.
  int SetStatusFlags(int fd, int flags) override { return ::fcntl(fd, F_SETFL, flags); }
  int Truncate(int fd, std::int64_t length) override { return ::ftruncate(fd, static_cast<off_t>(length)); }

  int Status(int fd, struct stat& status) override { return ::fstat(fd, &status); }
  int StatusAt(int directory, const char* path, struct stat& status, int flags) override {
    return ::fstatat(directory, path, &status, flags);
  }
  std::ptrdiff_t ReadLinkAt(int directory, const char* path, char* target, std::size_t size) override {
    return ::readlinkat(directory, path, target, size);
  }
  DIR* OpenDirectory(int fd) override { return ::fdopendir(fd); }
  dirent* ReadDirectory(DIR* stream) override { return ::readdir(stream); }
  int CloseDirectory(DIR* stream) override { return ::closedir(stream); }
  char* RealPath(const char* path, char* resolved) override { return ::realpath(path, resolved); }
  char* CurrentDirectory(char* buffer, std::size_t size) override { return ::getcwd(buffer, size); }
  uid_t EffectiveUser() override { return ::geteuid(); }

  int IsTerminal(int fd) override { return ::isatty(fd); }
  int GetTerminalMode(int fd, termios& mode) override { return ::tcgetattr(fd, &mode); }
  int SetTerminalMode(int fd, const termios& mode) override { return ::tcsetattr(fd, TCSANOW, &mode); }
  int Poll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask) override {
    return ::ppoll(descriptors, count, timeout, mask);
  }
};

}  // namespace

SystemCalls& RealSystemCalls() {
  // Built at the first call, so it is ready even during static initialization elsewhere.
  static RealCalls calls;
  return calls;
}

}  // namespace host
