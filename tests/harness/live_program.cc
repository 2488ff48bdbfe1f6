#include "harness/live_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace harness {
namespace {

// Called directly: not every C library declares these two for C++.
int PidFdOpen(int pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }
int PidFdSignal(int pidFd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0));
}

/// The state letter of /proc/<pid>/stat ('T' when stopped), or 0 when the
/// process is gone.
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The name in parentheses may hold blanks; the state follows the last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return 0;
  return line[close + 2];
}

}  // namespace

LiveProgram::LiveProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
                         const std::string& cwd, const std::string& stdinBytes) {
  std::future<int> startedPid = started_.get_future();
  runner_ = std::thread([this, exe, args, env, cwd, stdinBytes] {
    bool told = false;
    try {
      result_ = RunProgram(exe, args, env, cwd, stdinBytes, std::chrono::seconds(60), std::nullopt, [&](int pid) {
        pidFd_ = PidFdOpen(pid);
        told = true;
        started_.set_value(pid);
      });
    } catch (...) {
      if (told) failure_ = std::current_exception();
      else started_.set_exception(std::current_exception());
    }
  });
  try {
    pid_ = startedPid.get();
  } catch (...) {
    runner_.join();
    throw;
  }
  if (pidFd_ < 0) {
    const std::string error = std::strerror(errno);
    kill(pid_, SIGKILL);
    runner_.join();
    throw std::runtime_error("pidfd_open: " + error);
  }
}

LiveProgram::~LiveProgram() {
  if (runner_.joinable()) {
    if (held_) Release();
    runner_.join();
  }
  if (pidFd_ >= 0) close(pidFd_);
}

bool LiveProgram::Running() const {
  pollfd ended{pidFd_, POLLIN, 0};
  return poll(&ended, 1, 0) == 0;
}

bool LiveProgram::Hold() {
  if (PidFdSignal(pidFd_, SIGSTOP) != 0) return false;
  held_ = true;
  // A stop takes effect when the process next returns from the kernel,
  // which it soon does; the bound only keeps a broken machine from hanging.
  for (int tries = 0; tries < 1000000; ++tries) {
    if (!Running()) return false;
    if (ProcessState(pid_) == 'T') return true;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  throw std::runtime_error("the program did not stop");
}

void LiveProgram::Release() {
  PidFdSignal(pidFd_, SIGCONT);
  held_ = false;
}

RunResult LiveProgram::Finish() {
  if (held_) Release();
  if (runner_.joinable()) runner_.join();
  if (failure_) std::rethrow_exception(failure_);
  return result_;
}

}  // namespace harness
