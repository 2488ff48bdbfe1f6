/*
 * Runs a program on a pseudo terminal while the test plays the terminal from the master side. The
 * constructor forks a child that makes the terminal its controlling one and executes the program.
 * The waiting methods then share one reader, which gathers the output and answers cursor position
 * requests on the way. Output is therefore read, and requests answered, while one of those methods
 * runs and not in between.
 */
#include "harness/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kCursorRequest = "\x1b[6n";

// Clamped at zero because poll takes a negative timeout as a wait without end.
std::chrono::milliseconds Left(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// The pointers lead into strings, which must outlive them and stay unchanged until exec.
std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// After fork: only async-signal-safe calls until exec.
[[noreturn]] void RunChild(const char* exe, char* const* argv, char* const* envp, const char* cwd,
                           const char* terminal) {
  // A terminal can become the controlling one only for a session leader that has none yet, so the
  // new session comes before TIOCSCTTY.
  setsid();
  const int tty = open(terminal, O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(127);
  if (dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0) _exit(127);
  // A descriptor of 0 to 2 is itself one of the standard three and must stay open.
  if (tty > 2) close(tty);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (chdir(cwd) != 0) _exit(127);
  execve(exe, argv, envp);
  // Nothing reports a failed start to the parent: the constructor still succeeds, and the failure
  // shows as exit code 127 from WaitForExit.
  _exit(127);
}

}  // namespace

Pty::Pty() {
  // O_NOCTTY keeps the test process from gaining this terminal as its own.
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error(std::string("pty: ") + std::strerror(errno));
  }
  slaveName = ptsname(master);
  slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

Pty::~Pty() {
  if (slave >= 0) close(slave);
  close(master);
}

std::string Pty::ReadUntil(std::string_view end, std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  std::string got;
  // Reading single bytes leaves whatever follows end in the terminal for the next call. When time
  // runs out or a read fails, the part that came is returned, so a caller must check for end
  // itself.
  while (end.empty() || !got.ends_with(end)) {
    const std::chrono::milliseconds left = Left(deadline);
    pollfd request{master, POLLIN, 0};
    if (left.count() <= 0 || poll(&request, 1, static_cast<int>(left.count())) <= 0) break;
    char byte;
    if (read(master, &byte, 1) != 1) break;
    got += byte;
  }
  return got;
}

PtyProgram::PtyProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
                       const std::string& cwd, std::optional<int> cursorRow)
    : cursorRow_(cursorRow) {
  std::vector<std::string> argStrings{exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  // Both arrays are built before the fork, since the child may not allocate memory.
  const std::vector<char*> argv = NullTerminated(argStrings);
  const std::vector<char*> envp = NullTerminated(envStrings);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child_ == 0) RunChild(exe.c_str(), argv.data(), envp.data(), cwd.c_str(), pty_.slaveName.c_str());
  // Only the child holds the terminal side now, so its end shows as the
  // end of the output.
  close(pty_.slave);
  // Marks it closed, so that the destructor of Pty does not close a number that may by then belong
  // to another file.
  pty_.slave = -1;
}

PtyProgram::~PtyProgram() {
  // Without an exit code the child has not been reaped, so its pid is still its own. After
  // WaitForExit has reaped it, the number could name another process and must not be signalled.
  if (!exitCode_) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
}

void PtyProgram::ReadSome(std::chrono::milliseconds limit) {
  pollfd request{pty_.master, POLLIN, 0};
  if (poll(&request, 1, static_cast<int>(limit.count())) <= 0) return;
  char buffer[4096];
  const ssize_t n = read(pty_.master, buffer, sizeof buffer);
  if (n <= 0) {
    // EIO once the program has closed the terminal; the wait tells why.
    std::this_thread::sleep_for(std::min(limit, std::chrono::milliseconds(10)));
    return;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  if (!cursorRow_) return;
  // Searching the gathered output, not just the new bytes, finds a request split between two
  // reads.
  for (std::size_t at; (at = output_.find(kCursorRequest, answeredUpTo_)) != std::string::npos;) {
    // A request found at 10 moves this to 14, so it is answered once.
    answeredUpTo_ = at + kCursorRequest.size();
    // The answer gives row and column: row 24 is sent as ESC [24;1R.
    Type("\x1b[" + std::to_string(*cursorRow_) + ";1R");
  }
}

::testing::AssertionResult PtyProgram::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Text that came before this call counts too.
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program never wrote \"" << text << "\"; it wrote:\n" << output_;
    }
    ReadSome(Left(deadline));
  }
  return ::testing::AssertionSuccess();
}

bool PtyProgram::WaitForKeyMode(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    termios settings;
    // On the master side these are the settings of the terminal side.
    if (tcgetattr(pty_.master, &settings) == 0 && (settings.c_lflag & (ECHO | ICANON | ISIG)) == 0) return true;
    if (Clock::now() >= deadline) return false;
    // Short turns look at the settings often, while reading keeps a program that waits for a
    // cursor answer going.
    ReadSome(std::min(Left(deadline), std::chrono::milliseconds(10)));
  }
}

void PtyProgram::Type(std::string_view bytes) {
  const ssize_t typed = write(pty_.master, bytes.data(), bytes.size());
  // EIO: the program has ended and closed the terminal; nobody reads keys.
  if (typed != static_cast<ssize_t>(bytes.size()) && !(typed < 0 && errno == EIO)) {
    throw std::runtime_error(std::string("typing on the pty: ") + std::strerror(errno));
  }
}

std::optional<int> PtyProgram::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exitCode_) {
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      // A program ended by SIGKILL (9) gives 137. The stored code also makes later calls skip
      // waitpid, which has no child left to reap.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Without reading here, a program with much to write could block on a full terminal and not
    // reach its end.
    ReadSome(std::min(Left(deadline), std::chrono::milliseconds(10)));
  }
  // What the program wrote last may still wait on the master side.
  for (std::size_t before = output_.size() + 1; before != output_.size();) {
    // The loop ends once a read adds nothing; starting one above the size lets it run at least
    // once.
    before = output_.size();
    ReadSome(std::chrono::milliseconds(0));
  }
  return exitCode_;
}

}  // namespace harness
