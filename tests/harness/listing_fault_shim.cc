// Preloaded into a program (LD_PRELOAD), makes the listing of one directory
// fail as the system can make it fail: the directory whose last component
// is LISTING_FAULT_DIR cannot be opened for listing when LISTING_FAULT_ERRNO
// is EACCES (as a directory without read permission), and any other errno
// value comes from reading its entries (as a device error does).
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int FaultErrno() {
  const char* value = std::getenv("LISTING_FAULT_ERRNO");
  return value != nullptr ? std::atoi(value) : 0;
}

bool Targeted(int fd) {
  const char* name = std::getenv("LISTING_FAULT_DIR");
  if (name == nullptr || fd < 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* last = std::strrchr(path, '/');
  return last != nullptr && std::strcmp(last + 1, name) == 0;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" DIR* fdopendir(int fd) {
  static const auto real = Next<DIR* (*)(int)>("fdopendir");
  if (FaultErrno() == EACCES && Targeted(fd)) {
    errno = EACCES;
    return nullptr;
  }
  return real(fd);
}

extern "C" dirent* readdir(DIR* stream) {
  static const auto real = Next<dirent* (*)(DIR*)>("readdir");
  const int error = FaultErrno();
  if (error != 0 && error != EACCES && Targeted(dirfd(stream))) {
    errno = error;
    return nullptr;
  }
  return real(stream);
}

extern "C" dirent64* readdir64(DIR* stream) {
  static const auto real = Next<dirent64* (*)(DIR*)>("readdir64");
  const int error = FaultErrno();
  if (error != 0 && error != EACCES && Targeted(dirfd(stream))) {
    errno = error;
    return nullptr;
  }
  return real(stream);
}
