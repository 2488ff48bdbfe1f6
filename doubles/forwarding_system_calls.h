// The system calls of the Linux host, each handed to another table (the
// system's own unless told otherwise): a test double derives from it and
// overrides only the calls it changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/posix/system_calls.h"

namespace doubles {

// Passes each call on with its arguments as given and returns what the inner table answers,
// failures included, so nothing is checked, kept or translated here. The one piece of state is the
// reference to that table, set at construction. Calls do not go through one another: a double that
// overrides Read changes nothing for ReadAt and has to override both to change both. Calls that
// hand out something to be given back, such as Map and OpenDirectory, reach the same table as the
// calls that take it back.
class ForwardingSystemCalls : public host::SystemCalls {
 public:
  // Binding another double here stacks them: the outer one sees a call first, then the inner one.
  // The table is held by reference, so it must outlive this object.
  explicit ForwardingSystemCalls(host::SystemCalls& inner = host::RealSystemCalls()) : inner_(inner) {}

  std::ptrdiff_t Read(int fd, void* data, std::size_t size) override { return inner_.Read(fd, data, size); }
  std::ptrdiff_t Write(int fd, const void* data, std::size_t size) override { return inner_.Write(fd, data, size); }
  std::ptrdiff_t ReadAt(int fd, void* data, std::size_t size, std::int64_t offset) override {
    return inner_.ReadAt(fd, data, size, offset);
  }
  std::ptrdiff_t WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) override {
    return inner_.WriteAt(fd, data, size, offset);
  }
  // A double that returns a window of its own has to override Unmap as well, or that pointer would
  // reach the inner table's Unmap.
  std::uint8_t* Map(int fd, std::size_t size, std::int64_t offset) override { return inner_.Map(fd, size, offset); }
  void Unmap(std::uint8_t* window, std::size_t size) override { inner_.Unmap(window, size); }

  int Open(int directory, const char* path, int flags, unsigned mode) override {
    return inner_.Open(directory, path, flags, mode);
  }
  int OpenWithoutLinks(int directory, const char* path, int flags, unsigned mode) override {
    return inner_.OpenWithoutLinks(directory, path, flags, mode);
  }
  int Close(int fd) override { return inner_.Close(fd); }
  int Duplicate(int fd, int to) override { return inner_.Duplicate(fd, to); }
  int SetStatusFlags(int fd, int flags) override { return inner_.SetStatusFlags(fd, flags); }
  int Truncate(int fd, std::int64_t length) override { return inner_.Truncate(fd, length); }

  int Status(int fd, struct stat& status) override { return inner_.Status(fd, status); }
  int StatusAt(int directory, const char* path, struct stat& status, int flags) override {
    return inner_.StatusAt(directory, path, status, flags);
  }
  std::ptrdiff_t ReadLinkAt(int directory, const char* path, char* target, std::size_t size) override {
    return inner_.ReadLinkAt(directory, path, target, size);
  }
  DIR* OpenDirectory(int fd) override { return inner_.OpenDirectory(fd); }
  dirent* ReadDirectory(DIR* stream) override { return inner_.ReadDirectory(stream); }
  int CloseDirectory(DIR* stream) override { return inner_.CloseDirectory(stream); }
  char* RealPath(const char* path, char* resolved) override { return inner_.RealPath(path, resolved); }
  char* CurrentDirectory(char* buffer, std::size_t size) override { return inner_.CurrentDirectory(buffer, size); }
  uid_t EffectiveUser() override { return inner_.EffectiveUser(); }

  int IsTerminal(int fd) override { return inner_.IsTerminal(fd); }
  int GetTerminalMode(int fd, termios& mode) override { return inner_.GetTerminalMode(fd, mode); }
  int SetTerminalMode(int fd, const termios& mode) override { return inner_.SetTerminalMode(fd, mode); }
  int Poll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* mask) override {
    return inner_.Poll(descriptors, count, timeout, mask);
  }

 protected:
  // Protected, so that an override can do its own part and still pass the call on.
  host::SystemCalls& inner_;
};

}  // namespace doubles
