#include "host/posix/system_calls.h"

#include <sys/mman.h>
#include <unistd.h>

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
};

}  // namespace

std::uint8_t* SystemCalls::Map(int fd, std::size_t size, std::int64_t offset) {
  void* window = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  return window == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(window);
}

void SystemCalls::Unmap(std::uint8_t* window, std::size_t size) { munmap(window, size); }

SystemCalls& RealSystemCalls() {
  static RealCalls calls;
  return calls;
}

}  // namespace host
