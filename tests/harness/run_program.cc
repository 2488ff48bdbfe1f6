/*
 * Runs a program to its end with given input, arguments and environment, and returns its output
 * and exit code. One run forks a child, learns through an extra pipe whether exec worked, then
 * feeds and reads the three standard streams in a single poll loop until they close and the child
 * is reaped, or the deadline kills it. In a build for Wine, a Windows program is started through a
 * wrapper with translated paths, may be run again when Wine itself fails, and has its line ends
 * converted.
 */
#include "harness/run_program.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

/// Both ends close on exec; the child's dup2 copies do not.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  // Ends still open are closed here, also when an exception leaves a run early.
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read >= 0) close(read);
    read = -1;
  }
  void CloseWrite() {
    if (write >= 0) close(write);
    write = -1;
  }
};

// Sends errno to the parent, which turns it into an exception. It is saved first, before another
// call can change it.
[[noreturn]] void ChildFails(int reportFd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(reportFd, &error, sizeof error);
  _exit(127);
}

/// After fork: only async-signal-safe calls until exec.
[[noreturn]] void RunChild(const std::string& exe, char* const* argv, char* const* envp, const std::string& cwd,
                           const Pipe& in, const Pipe& out, const Pipe& err, const Pipe& report) {
  setsid();  // no controlling terminal, and a process group of its own to kill
  if (dup2(in.read, 0) < 0 || dup2(out.write, 1) < 0 || dup2(err.write, 2) < 0) ChildFails(report.write);
  // The program gets the three standard descriptors alone, whatever the
  // test process holds open.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  // The test process may ignore these (a host made in it does); exec would keep that.
  sigaction(SIGPIPE, &standard, nullptr);
  sigaction(SIGXFSZ, &standard, nullptr);
  // A blocked signal would stay blocked across exec as well, so the program starts with none.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // An empty cwd leaves the child in the directory of the test process.
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) ChildFails(report.write);
  execve(exe.c_str(), argv, envp);
  ChildFails(report.write);
}

std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool IsWindowsProgram(const std::string& exe) { return UnderWine() && exe.ends_with(".exe"); }

/// A Windows program ends every line with CR LF: each must, and the text is
/// then compared as Linux writes it, with LF alone.
std::string LinuxLineEnds(const std::string& exe, const char* stream, const std::string& text) {
  std::string linux;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In "a\r\nb\n" the CR at 1 is dropped. The LF at 4 follows no CR, so it is reported as a test
    // failure but still kept, which gives "a\nb\n". A CR without an LF behind it stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
      ADD_FAILURE() << exe << " ended a line of its " << stream << " with LF alone, at byte " << i << ":\n" << text;
    }
    linux.push_back(text[i]);
  }
  return linux;
}

// False means that the stream is finished, by its end or by an error, and the caller closes it. An
// interrupted or empty read gives true, to be tried again.
bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

RunResult RunOnce(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
                  const std::string& cwd, const std::string& stdinBytes, std::chrono::milliseconds timeout,
                  std::optional<std::chrono::microseconds> interruptAfter,
                  const std::function<void(int pid)>& started) {
  // A child that stops reading its input must give us an error, not a signal.
  signal(SIGPIPE, SIG_IGN);

  const bool windows = IsWindowsProgram(exe);
  std::vector<std::string> argStrings{exe};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  if (windows) argStrings = WineCommand(argStrings);
  // A relative program path means one relative to us, not to the child's cwd.
  const std::string& run = argStrings.front();
  // The path is made absolute here because the child changes directory before execve. A name
  // without a slash stays as it is, and execve does not search PATH for it.
  const std::string program = run.find('/') == std::string::npos ? run : std::filesystem::absolute(run).string();
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : windows ? WineEnvironment(env) : env) envStrings.push_back(name + "=" + value);
  // Made before the fork because the child may not allocate; argStrings and envStrings must stay
  // unchanged while these point into them.
  const std::vector<char*> argv = NullTerminated(argStrings);
  const std::vector<char*> envp = NullTerminated(envStrings);

  Pipe in, out, err, report;
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) RunChild(program, argv.data(), envp.data(), cwd, in, out, err, report);

  // The parent must drop its copies of the child's ends. With report.write still open here, the
  // read below would wait forever after a successful exec, and the output pipes would not come to
  // an end.
  in.CloseRead();
  out.CloseWrite();
  err.CloseWrite();
  report.CloseWrite();
  int childError = 0;
  ssize_t reported;
  do {
    // A successful exec closes the child's end, so this reads 0 bytes; a failed start delivers a
    // whole int. Either way the child is past exec or has given up before started is called.
    reported = ::read(report.read, &childError, sizeof childError);
  } while (reported < 0 && errno == EINTR);
  if (reported == static_cast<ssize_t>(sizeof childError)) {
    waitpid(pid, nullptr, 0);
    throw std::runtime_error("cannot run " + exe + " in " + cwd + ": " + std::strerror(childError));
  }
  if (started) started(pid);

  RunResult result;
  std::size_t fed = 0;
  // Closing at once gives the program an end of file. Otherwise writes must not block: with more
  // input than the pipe holds, the parent would stall while the child stalls on output that nobody
  // reads.
  if (stdinBytes.empty()) in.CloseWrite();
  else fcntl(in.write, F_SETFL, O_NONBLOCK);

  const Clock::time_point deadline = Clock::now() + timeout;
  std::optional<Clock::time_point> interruptAt;
  int status = 0;
  bool exited = false;
  while (true) {
    // The delay counts from the first output seen, not from the start, so the program is known to
    // be at work when SIGINT comes.
    if (interruptAfter && !interruptAt && !result.out.empty()) interruptAt = Clock::now() + *interruptAfter;
    if (interruptAt && Clock::now() >= *interruptAt) {
      kill(pid, SIGINT);
      // Resetting both keeps the signal from being set up and sent a second time.
      interruptAfter.reset();
      interruptAt.reset();
    }
    pollfd fds[3];
    nfds_t count = 0;
    if (in.write >= 0) fds[count++] = {in.write, POLLOUT, 0};
    if (out.read >= 0) fds[count++] = {out.read, POLLIN, 0};
    if (err.read >= 0) fds[count++] = {err.read, POLLIN, 0};
    // With the three streams closed there is nothing to poll, so the exit is looked for every 2
    // ms. Until then a process left behind by the program that holds an output open keeps the loop
    // going, up to the deadline.
    if (count == 0) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        break;
      }
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // The wait ends at the deadline or at the interrupt, whichever comes first.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::min(deadline, interruptAt.value_or(deadline)) - Clock::now());
    if (Clock::now() >= deadline) break;
    // The interrupt delay is in microseconds, finer than the milliseconds of poll. With 1500
    // microseconds left, this is 0 s and 1500000 ns. A moment already past gives 0 and not a
    // negative time, which ppoll refuses.
    const timespec wait{static_cast<time_t>(std::max<std::int64_t>(0, left.count()) / 1000000000),
                        static_cast<long>(std::max<std::int64_t>(0, left.count()) % 1000000000)};
    if (ppoll(fds, count, &wait, nullptr) < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in.write) {
        // A write may take just part of the input, so fed remembers where the next one begins.
        const ssize_t n = ::write(in.write, stdinBytes.data() + fed, stdinBytes.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        // Closing after the last byte tells the program that its input is over. A program that
        // closed its input early ends the feeding too, without failing the run.
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || fed == stdinBytes.size()) in.CloseWrite();
      } else if (fds[i].fd == out.read) {
        if (!ReadSome(out.read, result.out)) out.CloseRead();
      } else if (!ReadSome(err.read, result.err)) {
        err.CloseRead();
      }
    }
  }

  if (!exited) {
    // The negative pid reaches the whole process group that setsid made, so children of the
    // program in that group end as well.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    throw std::runtime_error(exe + " still ran after " + std::to_string(timeout.count()) +
                             " ms and was killed\n--- stdout:\n" + result.out + "\n--- stderr:\n" + result.err);
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // A program ended by SIGINT (2) has signal 2 and exit code 130, as a shell would show it.
    result.signal = WTERMSIG(status);
    result.exitCode = 128 + result.signal;
  }
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args, const Environment& env,
                     const std::string& cwd, const std::string& stdinBytes, std::chrono::milliseconds timeout,
                     std::optional<std::chrono::microseconds> interruptAfter,
                     const std::function<void(int pid)>& started) {
  if (!IsWindowsProgram(exe)) return RunOnce(exe, args, env, cwd, stdinBytes, timeout, interruptAfter, started);
  // Wine may catch its server as it shuts down after the last program
  // (then the program never started), and now and then a Wine process
  // never ends after its program has: it is run again then, twice at
  // most. A program that truly hangs hangs again.
  RunResult result;
  for (int attempt = 0;; ++attempt) {
    try {
      result = RunOnce(exe, args, env, cwd, stdinBytes, timeout, interruptAfter, started);
    } catch (const std::runtime_error& hung) {
      // A hang is recognised by the words of the message that RunOnce throws, so the two texts
      // must change together. Other errors, such as a program that cannot be started, pass through
      // at once.
      if (attempt >= 2 || std::string_view(hung.what()).find(" still ran after ") == std::string_view::npos) throw;
      std::fprintf(stderr, "%s\nrun again under Wine\n", hung.what());
      continue;
    }
    // Hangs and server failures share one counter. A server failure is tried again up to the fifth
    // run, whose result is returned whatever it holds.
    if (attempt >= 4 ||
        result.err.find("wine: a wine server seems to be running, but I cannot connect to it") == std::string::npos) {
      break;
    }
  }
  // Converted after the last attempt, so a run that was thrown away adds no test failures about
  // its line ends.
  result.out = LinuxLineEnds(exe, "output", result.out);
  result.err = LinuxLineEnds(exe, "error output", result.err);
  return result;
}

std::string FindInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The comparison includes the size itself so that an empty last entry counts: "/bin:" has size
  // 5, and the second turn starts at 5 with an empty name. Such an entry means the current
  // directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    struct stat info {};
    // Directories pass the X_OK check as well when they can be searched, hence the test for a
    // regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  // An empty string tells the caller that no directory holds the program.
  return {};
}

bool UnderWine() {
#ifdef RATOOLS_WINE_RUN
  return true;
#else
  return false;
#endif
}

std::vector<std::string> WineCommand(const std::vector<std::string>& command) {
  // Commands for Linux programs, and every command in a build without Wine, come back unchanged.
  if (command.empty() || !IsWindowsProgram(command.front())) return command;
  std::vector<std::string> wine;
#ifdef RATOOLS_WINE_RUN
  wine = {RATOOLS_WINE_RUN, RATOOLS_WINE_PREFIX};
#endif
  wine.insert(wine.end(), command.begin(), command.end());
  return wine;
}

namespace {

std::string WinePath(const std::string& hostPath) {
  // Wine by default shows the host's root directory as drive Z:, so "/tmp/x" becomes "Z:\tmp\x".
  // The path must be absolute for this to name the same file.
  std::string path = "Z:" + hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

std::string ShownHostPath(const std::string& hostPath) { return UnderWine() ? WinePath(hostPath) : hostPath; }

Environment WineEnvironment(const Environment& env) {
  Environment windows = env;
  for (auto& [name, value] : windows) {
    // Ten characters are the nine of "DOSDRIVE_" and one more, as in DOSDRIVE_C. A value that does
    // not start with '/' is left alone, so one already translated is not translated twice.
    if (name.size() != 10 || !name.starts_with("DOSDRIVE_") || !value.starts_with('/')) continue;
    value = WinePath(value);
  }
  windows.emplace("PATH", "/usr/bin:/bin");
  return windows;
}

}  // namespace harness
