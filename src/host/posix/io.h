// Descriptors and the transfers of the Linux host: a descriptor owned
// until released, and reads and writes continued until they are whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "host/posix/system_calls.h"
#include "host/transfer.h"

namespace host {

/// Owns a file descriptor until it is released, and closes it through
/// the calls it came from.
class UniqueFd {
 public:
  explicit UniqueFd(SystemCalls& calls, int fd = -1) : calls_(calls), fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(-1); }

  void reset(int fd) {
    if (fd_ >= 0) calls_.Close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  SystemCalls& calls_;
  int fd_;
};

/// Transfers at the descriptor's own position rather than at an offset.
constexpr std::int64_t kSequential = -1;


/// One raw transfer as read(2) or write(2) report it: an interruption is
/// repeated, a failure carries its errno value.
Step FromSystem(std::ptrdiff_t n);

/// Reads until size bytes arrived or the file ended, continuing transfers
/// that the system splits unless whole is false; returns the errno value
/// of a failure, else 0.
int ReadFully(SystemCalls& calls, int fd, std::uint8_t* data, std::size_t size, std::size_t& done,
              std::int64_t offset = kSequential, bool whole = true);

/// Writes all size bytes, continuing split transfers; returns the errno
/// value of a failure, ENOSPC when the system takes no more and says
/// nothing, else 0. stored tells how many bytes the system took, also
/// when the rest failed.
int WriteFully(SystemCalls& calls, int fd, const void* data, std::size_t size, std::size_t& stored,
               std::int64_t offset = kSequential);

}  // namespace host
