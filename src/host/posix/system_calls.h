// The system calls underneath the Linux host, in one table, so that tests
// can split them and make them fail.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace host
