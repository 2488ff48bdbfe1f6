/*
 * Builds whole reads and writes from single system calls, by handing Transfer a lambda whose
 * results FromSystem turns into steps.
 */
#include "host/posix/io.h"

#include <cerrno>

namespace host {

Step FromSystem(std::ptrdiff_t n) {
  if (n >= 0) return Step::Moved(static_cast<std::size_t>(n));
  const int error = errno;
  return error == EINTR ? Step::Again() : Step::Failed(error);
}

int ReadFully(SystemCalls& calls, int fd, std::uint8_t* data, std::size_t size, std::size_t& done,
              std::int64_t offset, bool whole) {
  return Transfer(size, whole, 0, done, [&](std::size_t from) {
    // from counts the bytes that already arrived: with 10 of 100 read at offset 500, the next call
    // asks for 90 at 510.
    return FromSystem(offset == kSequential
                          ? calls.Read(fd, data + from, size - from)
                          : calls.ReadAt(fd, data + from, size - from, offset + static_cast<std::int64_t>(from)));
  });
}

int WriteFully(SystemCalls& calls, int fd, const void* data, std::size_t size, std::size_t& stored,
               std::int64_t offset) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A write that moves nothing ends as ENOSPC, where ReadFully passes 0 because that is the file's
  // end.
  return Transfer(size, true, ENOSPC, stored, [&](std::size_t from) {
    return FromSystem(offset == kSequential
                          ? calls.Write(fd, bytes + from, size - from)
                          : calls.WriteAt(fd, bytes + from, size - from, offset + static_cast<std::int64_t>(from)));
  });
}

}  // namespace host
