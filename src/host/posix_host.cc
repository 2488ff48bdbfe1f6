#include "host/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <csignal>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/codepage.h"
#include "host/posix_codepage.h"
#include "host/transfer.h"

extern char** environ;

namespace host {
namespace {

/// Set by the Ctrl-C handler, cleared by TakeBreak.
volatile std::sig_atomic_t breakPending = 0;

void OnInterrupt(int) { breakPending = 1; }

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

/// Owns a file descriptor until it is released.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(-1); }

  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// Transfers at the descriptor's own position rather than at an offset.
constexpr std::int64_t kSequential = -1;

/// One raw transfer as read(2) or write(2) report it: an interruption is
/// repeated, a failure carries its errno value.
Step FromSystem(std::ptrdiff_t n) {
  if (n >= 0) return Step::Moved(static_cast<std::size_t>(n));
  const int error = errno;
  return error == EINTR ? Step::Again() : Step::Failed(error);
}

/// Reads until size bytes arrived or the file ended, continuing transfers
/// that the system splits unless whole is false; returns the errno value
/// of a failure, else 0.
int ReadFully(SystemCalls& calls, int fd, std::uint8_t* data, std::size_t size, std::size_t& done,
              std::int64_t offset = kSequential, bool whole = true) {
  return Transfer(size, whole, 0, done, [&](std::size_t from) {
    return FromSystem(offset == kSequential
                          ? calls.Read(fd, data + from, size - from)
                          : calls.ReadAt(fd, data + from, size - from, offset + static_cast<std::int64_t>(from)));
  });
}

/// Writes all size bytes, continuing split transfers; returns the errno
/// value of a failure, ENOSPC when the system takes no more and says
/// nothing, else 0. stored tells how many bytes the system took, also
/// when the rest failed.
int WriteFully(SystemCalls& calls, int fd, const void* data, std::size_t size, std::size_t& stored,
               std::int64_t offset = kSequential) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return Transfer(size, true, ENOSPC, stored, [&](std::size_t from) {
    return FromSystem(offset == kSequential
                          ? calls.Write(fd, bytes + from, size - from)
                          : calls.WriteAt(fd, bytes + from, size - from, offset + static_cast<std::int64_t>(from)));
  });
}

/// A store into a mapped window that another process may have cut short:
/// a page past the file's end faults (SIGBUS), and the handler jumps back
/// to the store, which then knows how many bytes went in. Only a fault
/// inside the guarded bytes is taken; any other SIGBUS ends the program as
/// it would without the handler.
struct StoreGuard {
  sigjmp_buf jump;
  volatile std::sig_atomic_t active = 0;
  volatile std::uintptr_t first = 0;
  volatile std::uintptr_t end = 0;
};
StoreGuard storeGuard;

void OnBusError(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (storeGuard.active && address >= storeGuard.first && address < storeGuard.end) {
    storeGuard.active = 0;
    siglongjmp(storeGuard.jump, 1);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void InstallBusErrorHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    // Not blocked while handled, so the jump out leaves the mask as it was
    // and sigsetjmp need not save it (no system call per store).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    return sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  (void)installed;
}

/// Copies size bytes into mapped memory; returns how many went in before
/// a fault, size when all did.
std::size_t GuardedCopy(std::uint8_t* target, const std::uint8_t* data, std::size_t size) {
  volatile std::uint8_t* const out = target;
  static volatile std::size_t copied;
  copied = 0;
  storeGuard.first = reinterpret_cast<std::uintptr_t>(target);
  storeGuard.end = reinterpret_cast<std::uintptr_t>(target + size);
  if (sigsetjmp(storeGuard.jump, 0) == 0) {
    storeGuard.active = 1;
    for (std::size_t i = 0; i < size; ++i) {
      out[i] = data[i];
      copied = i + 1;
    }
    storeGuard.active = 0;
  }
  return copied;
}

/// How much of a file one mapping covers; a scan's stores walk through it
/// in order, so one window serves many records.
constexpr std::size_t kWindowSize = std::size_t{64} * 1024;

enum class Input { kReady, kTimeout, kBreak, kFailed };

struct WaitResult {
  Input input;
  int error = 0;
};

/// Waits until fd has input, for at most timeoutMs (negative: no limit).
/// With stopOnBreak a pending or arriving Ctrl-C ends the wait; SIGINT is
/// blocked between the test of the flag and the wait, so none slips by.
WaitResult WaitForInput(int fd, int timeoutMs, bool stopOnBreak) {
  sigset_t interrupt;
  sigset_t previous;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, &previous);
  const timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  WaitResult result{Input::kFailed};
  for (;;) {
    if (stopOnBreak && breakPending) {
      result = {Input::kBreak};
      break;
    }
    pollfd request{fd, POLLIN, 0};
    const int n = ppoll(&request, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
    if (n > 0) {
      result = {Input::kReady};
      break;
    }
    if (n == 0) {
      result = {Input::kTimeout};
      break;
    }
    if (errno != EINTR) {
      result = {Input::kFailed, errno};
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

/// The terminal that a TerminalMode holds, kept in static storage for the
/// signal handlers: its descriptor (-1 when none is held), its own settings
/// and the mode that replaced them. The descriptor is stored after both
/// settings, so a handler that sees it finds them whole.
std::atomic<int> heldTerminal = -1;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read heldTerminal");
termios heldSettings{};
termios heldMode{};

/// True unless fd is the controlling terminal and another process group
/// has it: a program in the background leaves the settings to the one in
/// front (and would be stopped for touching them).
bool InFront(int fd) {
  const pid_t front = tcgetpgrp(fd);
  return front < 0 || front == getpgrp();
}

void SetHeldTerminal(const termios& settings) {
  const int fd = heldTerminal;
  if (fd >= 0 && InFront(fd)) tcsetattr(fd, TCSANOW, &settings);
}

void RestoreHeldTerminal() { SetHeldTerminal(heldSettings); }
void TakeHeldModeBack() { SetHeldTerminal(heldMode); }

/// Restores the terminal, then ends the program as the signal would:
/// SA_RESETHAND has put the default action back, and the signal raised
/// again is taken with it as soon as this handler returns.
void EndOnSignal(int signal) {
  const int error = errno;
  RestoreHeldTerminal();
  raise(signal);
  errno = error;
}

/// Restores the terminal and stops as SIGTSTP would; once continued, the
/// mode is taken back. (A process group with no parent shell is not
/// stopped at all, and goes on at once.)
void StopOnSignal(int) {
  const int error = errno;
  RestoreHeldTerminal();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  TakeHeldModeBack();
  errno = error;
}

/// Also after a stop that no handler saw (SIGSTOP), where a shell may have
/// set the terminal its own way meanwhile.
void ResumeOnSignal(int) {
  const int error = errno;
  TakeHeldModeBack();
  errno = error;
}

/// The signals that the held terminal is restored on, each with its
/// handler; in each handler the others wait, except that SIGCONT must
/// reach a stopped SIGTSTP handler.
struct TerminalSignal {
  int signal;
  void (*handler)(int);
};
constexpr TerminalSignal kTerminalSignals[] = {
    {SIGTERM, EndOnSignal},  {SIGHUP, EndOnSignal},     {SIGQUIT, EndOnSignal},
    {SIGTSTP, StopOnSignal}, {SIGCONT, ResumeOnSignal},
};

sigset_t TerminalSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const TerminalSignal& caught : kTerminalSignals) sigaddset(&set, caught.signal);
  return set;
}

/// Installs the handlers, once, when a terminal is first held. With no
/// terminal held each does what the signal's default action does. A
/// signal that the program was started to ignore stays ignored.
void CatchTerminalSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const TerminalSignal& each : kTerminalSignals) {
    struct sigaction action {};
    action.sa_handler = each.handler;
    action.sa_flags = SA_RESTART;
    if (each.handler == EndOnSignal) action.sa_flags |= SA_RESETHAND;
    action.sa_mask = TerminalSignalSet();
    sigdelset(&action.sa_mask, each.signal);
    if (each.signal == SIGTSTP) sigdelset(&action.sa_mask, SIGCONT);
    // A handler is never stopped for setting the terminal.
    sigaddset(&action.sa_mask, SIGTTOU);
    struct sigaction before {};
    if (sigaction(each.signal, &action, &before) == 0 && each.signal != SIGCONT && before.sa_handler == SIG_IGN) {
      sigaction(each.signal, &before, nullptr);
    }
  }
}

/// A terminal with some input and local modes switched off for the life
/// of the object (byte by byte, VMIN 1), its settings restored afterwards,
/// also when a signal ends or stops the program meanwhile. One at a time.
class TerminalMode {
 public:
  TerminalMode(int fd, tcflag_t localModesOff, tcflag_t inputModesOff = 0) {
    termios saved;
    if (tcgetattr(fd, &saved) != 0) return;
    termios changed = saved;
    changed.c_lflag &= ~localModesOff;
    changed.c_iflag &= ~inputModesOff;
    changed.c_cc[VMIN] = 1;
    changed.c_cc[VTIME] = 0;
    heldSettings = saved;
    heldMode = changed;
    heldTerminal = fd;
    CatchTerminalSignals();
    active_ = tcsetattr(fd, TCSANOW, &changed) == 0;
    if (!active_) heldTerminal = -1;
  }
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode() {
    if (!active_) return;
    // The signals wait meanwhile: a SIGCONT must not take the mode back
    // after the restore, nor an ending signal come between the two steps.
    const sigset_t caught = TerminalSignalSet();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &caught, &previous);
    RestoreHeldTerminal();
    heldTerminal = -1;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
  }

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

/// How long the bytes of one escape sequence may lag behind each other.
constexpr int kSequenceGapMs = 50;

std::optional<std::uint8_t> NextSequenceByte(SystemCalls& calls, int fd) {
  if (WaitForInput(fd, kSequenceGapMs, false).input != Input::kReady) return std::nullopt;
  std::uint8_t byte;
  std::size_t done = 0;
  if (ReadFully(calls, fd, &byte, 1, done) != 0 || done == 0) return std::nullopt;
  return byte;
}

/// Reads the rest of an escape sequence whose ESC was read: ESC [ with
/// parameters up to a final byte (and the Linux console's ESC [ [ x),
/// ESC O x, or ESC and one byte. Stops early when the bytes stop coming.
/// Returns the bytes read after the ESC.
std::string ReadEscapeSequence(SystemCalls& calls, int fd) {
  std::string sequence;
  const auto next = [&] {
    const std::optional<std::uint8_t> byte = NextSequenceByte(calls, fd);
    if (byte) sequence += static_cast<char>(*byte);
    return byte;
  };
  std::optional<std::uint8_t> byte = next();
  if (byte == 'O') {
    next();
  } else if (byte == '[') {
    byte = next();
    if (byte == '[') {
      next();
    } else {
      while (byte && !(*byte >= 0x40 && *byte <= 0x7E)) byte = next();
    }
  }
  return sequence;
}

/// The row of a cursor position report "ESC [ row ; column R" in text.
std::optional<int> ParseCursorReport(std::string_view text) {
  const std::size_t start = text.rfind("\x1b[");
  if (start == std::string_view::npos) return std::nullopt;
  int row = 0;
  std::size_t at = start + 2;
  const std::size_t rowStart = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && row < 100000) row = row * 10 + (text[at++] - '0');
  if (at == rowStart || at >= text.size() || text[at] != ';') return std::nullopt;
  ++at;
  const std::size_t columnStart = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == columnStart || at >= text.size() || text[at] != 'R') return std::nullopt;
  return row;
}

/// How long the terminal has to answer the cursor position request.
constexpr std::chrono::milliseconds kCursorReportTimeout{500};

std::optional<int> ReadCursorReport(SystemCalls& calls, int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kCursorReportTimeout;
  std::string answer;
  while (answer.size() < 64) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (WaitForInput(fd, static_cast<int>(left.count()), false).input != Input::kReady) break;
    char byte;
    if (calls.Read(fd, &byte, 1) != 1) break;
    answer += byte;
    if (byte == 'R') {
      if (const std::optional<int> row = ParseCursorReport(answer)) return row;
    }
  }
  return std::nullopt;
}

bool DirectoryMissing(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  const std::string parent = slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
  struct stat status;
  return stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

/// Opens a host file the way DOS opens one: a directory is refused, and
/// so, when the open may write, is a read-only regular file (one without
/// its owner's write bit), whoever the user is. The open never waits: a
/// FIFO, a socket or a terminal is refused like a directory, since a read
/// or a write there could wait for ever; other devices (/dev/null,
/// /dev/full) are used as they are.
DosError OpenChecked(DriveDirectories& roots, const std::string& name, int flags, UniqueFd& fd, struct stat& status) {
  const DriveDirectories::Start start = roots.StartOf(name);
  fd.reset(openat(start.directory, start.rest, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (!fd) {
    const int error = errno;
    return DosErrorFromHost(error, Operation::kOther, error == ENOENT && DirectoryMissing(name));
  }
  if (fstat(fd.get(), &status) != 0) return DosErrorFromHost(errno, Operation::kOther);
  const bool mayWrite = (flags & O_ACCMODE) != O_RDONLY;
  const bool regular = S_ISREG(status.st_mode);
  const bool readOnly = regular && (status.st_mode & S_IWUSR) == 0;
  const bool waits =
      S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd.get()) == 1);
  if (S_ISDIR(status.st_mode) || waits || (mayWrite && readOnly)) return dos_error::kAccessDenied;
  // A device that is used waits in its transfers as usual; a regular
  // file never waits, so its open needs no second call.
  if (!regular && fcntl(fd.get(), F_SETFL, flags) != 0) return DosErrorFromHost(errno, Operation::kOther);
  return dos_error::kNone;
}

/// How far from the end an end-of-file mark is looked for when appending.
constexpr off_t kEndOfFileMarkWindow = 128;
constexpr std::uint8_t kEndOfFileMark = 26;

/// Cuts the file at the first end-of-file mark within its last bytes;
/// length becomes the file's length after the cut.
DosError CutEndOfFileMark(SystemCalls& calls, int fd, std::uint64_t& length) {
  const off_t tailStart = std::max<off_t>(0, static_cast<off_t>(length) - kEndOfFileMarkWindow);
  std::uint8_t tail[kEndOfFileMarkWindow];
  std::size_t done = 0;
  const int error =
      ReadFully(calls, fd, tail, static_cast<std::size_t>(static_cast<off_t>(length) - tailStart), done, tailStart);
  if (error != 0) return DosErrorFromHost(error, Operation::kRead);
  const std::uint8_t* mark = std::find(tail, tail + done, kEndOfFileMark);
  if (mark != tail + done) {
    const off_t cut = tailStart + (mark - tail);
    if (ftruncate(fd, cut) != 0) return DosErrorFromHost(errno, Operation::kWrite);
    length = static_cast<std::uint64_t>(cut);
  }
  return dos_error::kNone;
}

/// Opens each closed descriptor among 0, 1 and 2 on /dev/null for reading
/// only, so that no file the program opens can become its standard input,
/// output or error: a console write then fails as on a closed descriptor.
void OpenClosedStandardDescriptors() {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) return;
  for (const pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor: this one, as the ones below are open.
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != descriptor.fd) {
      dup2(fd, descriptor.fd);
      close(fd);
    }
  }
}

/// The environment of the process, read afresh at each call.
std::optional<std::string> ProcessEnvironment(std::string_view name) {
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') {
      return std::string(text.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

/// An open file: its descriptor, the position the caller has reached
/// (every transfer is made at it, so a seek costs no system call; for a
/// file opened for appending, its end as far as this file knows), and the
/// bytes that ReadLine fetched ahead of it.
class PosixFile : public File {
 public:
  PosixFile(SystemCalls& calls, int fd, bool mappable) : calls_(calls), fd_(fd), mappable_(mappable) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    DropWindow();
    if (fd_ >= 0) close(fd_);
  }

  DosError Seek(std::uint64_t position) override;
  DosError Read(std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) override;
  DosError Write(const std::uint8_t* data, std::size_t size) override;
  DosError Store(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                 std::size_t size) override;
  DosError AtEnd(bool& atEnd) override;
  bool HasLength() override { return mappable_; }
  DosError ReadLine(std::size_t maxLength, TextLine& line) override;
  DosError WriteLine(std::string_view text) override;
  DosError Close() override;

 private:
  /// Read, or ReadSome when whole is false.
  DosError ReadAtPosition(std::uint8_t* data, std::size_t size, std::size_t& done, bool whole);
  /// Stores through the file's mapping; false when it cannot be mapped.
  bool StoreMapped(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                   std::size_t size, DosError& error);
  void DropWindow();
  void DropReadAhead() { readAhead_.Drop(); }

  SystemCalls& calls_;
  int fd_;
  std::uint64_t position_ = 0;
  ReadAhead readAhead_;
  /// Stores go through a shared mapping of a window of the file, which
  /// cannot make the file longer; a file that cannot be mapped (not a
  /// regular one) is written with pwrite.
  bool mappable_;
  std::uint8_t* window_ = nullptr;
  std::uint64_t windowStart_ = 0;
  std::size_t windowSize_ = 0;
};

DosError PosixFile::Seek(std::uint64_t position) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (position > static_cast<std::uint64_t>(LLONG_MAX)) return DosErrorFromHost(EINVAL, Operation::kOther);
  DropReadAhead();
  position_ = position;
  return dos_error::kNone;
}

DosError PosixFile::Read(std::uint8_t* data, std::size_t size, std::size_t& done) {
  return ReadAtPosition(data, size, done, true);
}

DosError PosixFile::ReadSome(std::uint8_t* data, std::size_t size, std::size_t& done) {
  return ReadAtPosition(data, size, done, false);
}

DosError PosixFile::ReadAtPosition(std::uint8_t* data, std::size_t size, std::size_t& done, bool whole) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::size_t got = 0;
  const int error = ReadFully(calls_, fd_, data, size, got, static_cast<std::int64_t>(position_), whole);
  // After a failure the position stays after the bytes that did arrive; a
  // read that got nothing moves past the bytes asked for, so no loop
  // sticks at a record it cannot read.
  position_ += error != 0 && got == 0 ? size : got;
  if (error != 0) return DosErrorFromHost(error, Operation::kRead);
  done = got;
  return dos_error::kNone;
}

DosError PosixFile::Write(const std::uint8_t* data, std::size_t size) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  // A file opened for appending takes every write at its end, whatever
  // the offset says.
  std::size_t stored = 0;
  const int error = WriteFully(calls_, fd_, data, size, stored, static_cast<std::int64_t>(position_));
  if (error != 0) return DosErrorFromHost(error, Operation::kWrite);
  position_ += size;
  return dos_error::kNone;
}

void PosixFile::DropWindow() {
  if (window_ != nullptr) calls_.Unmap(window_, windowSize_);
  window_ = nullptr;
  windowSize_ = 0;
}

bool PosixFile::StoreMapped(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                            std::size_t size, DosError& error) {
  const std::uint64_t end = position + size;
  if (window_ == nullptr || position < windowStart_ || end > windowStart_ + windowSize_) {
    DropWindow();
    const std::uint64_t start = position / kWindowSize * kWindowSize;
    const std::size_t length = static_cast<std::size_t>((end - start + kWindowSize - 1) / kWindowSize * kWindowSize);
    InstallBusErrorHandler();
    window_ = calls_.Map(fd_, length, static_cast<std::int64_t>(start));
    if (window_ == nullptr) {
      mappable_ = false;
      return false;
    }
    windowStart_ = start;
    windowSize_ = length;
  }
  std::uint8_t* const target = window_ + (position - windowStart_);
  const std::size_t copied = GuardedCopy(target, data, size);
  error = dos_error::kNone;
  if (copied == size) return true;
  // A page of the store faulted: past the file's end the record is gone,
  // which is no error; inside it the device failed. Either way the bytes
  // that went in are put back, so no record is left half written.
  GuardedCopy(target, replaced, copied);
  struct stat status;
  const bool gone = fstat(fd_, &status) == 0 && position + copied >= static_cast<std::uint64_t>(status.st_size);
  if (!gone) error = dos_error::kDeviceFault;
  return true;
}

DosError PosixFile::Store(std::uint64_t position, const std::uint8_t* data, const std::uint8_t* replaced,
                          std::size_t size) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  if (position > static_cast<std::uint64_t>(LLONG_MAX) - size) return DosErrorFromHost(EINVAL, Operation::kOther);
  DropReadAhead();
  DosError error = dos_error::kNone;
  if (mappable_ && StoreMapped(position, data, replaced, size, error)) return error;
  std::size_t stored = 0;
  const int failure = WriteFully(calls_, fd_, data, size, stored, static_cast<std::int64_t>(position));
  if (failure == 0) return dos_error::kNone;
  // Overwriting bytes just stored takes no new room, so this goes through
  // where the rest of the write did not.
  std::size_t restored = 0;
  if (stored > 0) WriteFully(calls_, fd_, replaced, stored, restored, static_cast<std::int64_t>(position));
  return DosErrorFromHost(failure, Operation::kWrite);
}

DosError PosixFile::AtEnd(bool& atEnd) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  struct stat status;
  if (fstat(fd_, &status) != 0) return DosErrorFromHost(errno, Operation::kOther);
  atEnd = position_ >= static_cast<std::uint64_t>(status.st_size);
  return dos_error::kNone;
}

DosError PosixFile::ReadLine(std::size_t maxLength, TextLine& line) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  return readAhead_.ReadLine(maxLength, line, position_, [&](std::uint8_t* data, std::size_t size, std::size_t& got) {
    // One read: whatever part of the stretch the system gives.
    const int error = Transfer(size, false, 0, got, [&](std::size_t) {
      return FromSystem(calls_.ReadAt(fd_, data, size, static_cast<std::int64_t>(position_)));
    });
    return error != 0 ? DosErrorFromHost(error, Operation::kRead) : dos_error::kNone;
  });
}

DosError PosixFile::WriteLine(std::string_view text) {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropReadAhead();
  std::string bytes(text);
  bytes += "\r\n";
  std::size_t stored = 0;
  const int error = WriteFully(calls_, fd_, bytes.data(), bytes.size(), stored, static_cast<std::int64_t>(position_));
  if (error != 0) {
    // A file holds whole lines only: the part of this one that was stored
    // before the rest failed (disk full) is taken back.
    const auto length = [this]() -> std::optional<std::uint64_t> {
      struct stat status;
      if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
      return static_cast<std::uint64_t>(status.st_size);
    };
    TakeBackLine(position_, stored, length, [this](std::uint64_t start) {
      [[maybe_unused]] const int ignored = ftruncate(fd_, static_cast<off_t>(start));
    });
    return DosErrorFromHost(error, Operation::kWrite);
  }
  position_ += bytes.size();
  return dos_error::kNone;
}

DosError PosixFile::Close() {
  if (fd_ < 0) return dos_error::kFileNotOpen;
  DropWindow();
  if (close(std::exchange(fd_, -1)) != 0) return DosErrorFromHost(errno, Operation::kOther);
  return dos_error::kNone;
}

/// The parameters of the command line in the board's code page,
/// converted from UTF-8 when the console speaks it.
CodePageParameters ParametersOf(int argc, char** argv, Charset charset, const CodePage& page) {
  std::vector<std::string> typed;
  for (int i = 1; i < argc; ++i) typed.emplace_back(argv[i]);
  if (charset == Charset::kUtf8) return ParametersFromUtf8(typed, page);
  return {typed, std::nullopt};
}

/// The base name of argv[0] in lower case, for messages on standard error.
std::string ProgramNameOf(int argc, char** argv) {
  std::string name;
  if (argc > 0) {
    const std::string_view invoked = argv[0];
    name = invoked.substr(invoked.find_last_of('/') + 1);
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

/// Sets up the process for the host, before anything is opened.
Charset StartProcess() {
  OpenClosedStandardDescriptors();
  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = SA_RESTART;
  sigaction(SIGINT, &interrupt, nullptr);
  // A closed pipe is then an error number of the write, not the end.
  signal(SIGPIPE, SIG_IGN);
  return CharsetFromLocale(ProcessEnvironment);
}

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

// The one table from host errors to DOS error numbers. A host error with
// no DOS counterpart gets dos_error::kGeneralFailure (31).
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing) {
  switch (hostError) {
    case ENOENT:
      return directoryMissing ? dos_error::kPathNotFound : dos_error::kFileNotFound;
    case ENOTDIR:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:  // a non-blocking open of a socket, or of a FIFO without a reader
      return dos_error::kAccessDenied;
    case EEXIST:
      return dos_error::kFileExists;
    case EROFS:
      return dos_error::kWriteProtected;
    case EIO:
      switch (operation) {
        case Operation::kWrite:
          return dos_error::kDeviceWriteFault;
        case Operation::kRead:
          return dos_error::kDeviceReadFault;
        case Operation::kOther:
          return dos_error::kDeviceFault;
      }
      return dos_error::kDeviceFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::kDiskFull;
    default:
      return dos_error::kGeneralFailure;
  }
}

PosixPieces::PosixPieces(int argc, char** argv, SystemCalls& calls)
    : posixConsole(StartProcess(), calls),
      posixProcess(argc, argv, posixConsole.OutputCharset()),
      posixFiles(DriveMapFromEnvironment(ProcessEnvironment), ProgramNameOf(argc, argv), calls) {}

PosixHost::PosixHost(int argc, char** argv, SystemCalls& calls)
    : PosixPieces(argc, argv, calls), PlatformHost(posixFiles, posixConsole, posixProcess) {}

std::unique_ptr<PlatformHost> MakeHost(int argc, char** argv) { return std::make_unique<PosixHost>(argc, argv); }

// --- Process -------------------------------------------------------------

PosixProcess::PosixProcess(int argc, char** argv, Charset charset)
    : codePage_(ChooseCodePage(ProcessEnvironment("DOSCODEPAGE"), IconvCodePage)),
      parameters_(ParametersOf(argc, argv, charset, PageOf(codePage_))) {}

std::optional<std::string> PosixProcess::Environment(std::string_view name) { return ProcessEnvironment(name); }

DateTime PosixProcess::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

// --- Files and names -----------------------------------------------------

PosixFileSystem::PosixFileSystem(DriveMap drives, std::string programName, SystemCalls& calls)
    : calls_(calls), programName_(std::move(programName)), drives_(std::move(drives)), roots_(drives_), names_(roots_) {}

std::optional<HostPath> PosixFileSystem::Translate(std::string_view dosPath) {
  if (const std::optional<char> letter = UnmappedDrive(dosPath, drives_)) {
    if (!std::exchange(unmappedTold_[*letter - 'A'], true)) {
      const std::string drive(1, *letter);
      const std::string message = programName_ + ": drive " + drive + ": is not mapped; set DOSDRIVE_" + drive +
                                  " to the directory that serves it\n";
      // Only a hint beside the program's own output: a failure changes nothing.
      std::size_t stored = 0;
      WriteFully(calls_, STDERR_FILENO, message.data(), message.size(), stored);
    }
  }
  return TranslateDosPath(dosPath, drives_);
}

std::optional<std::string> PosixFileSystem::HostName(std::string_view dosPath) {
  const std::optional<HostPath> path = Translate(dosPath);
  if (!path) return std::nullopt;
  return names_.Resolve(*path);
}

bool PosixFileSystem::FindFirst(std::string_view dosPath) {
  const std::optional<HostPath> path = Translate(dosPath);
  return path && names_.Find(*path);
}

std::string PosixFileSystem::FullPath(std::string_view dosPath) { return FullDosPath(dosPath, drives_); }

DosError PosixFileSystem::Open(std::string_view dosPath, int flags, std::unique_ptr<File>& file,
                               const PrepareOpened& prepare) {
  const std::optional<std::string> name = HostName(dosPath);
  if (!name) return dos_error::kPathNotFound;
  UniqueFd fd;
  struct stat status;
  if (const DosError error = OpenChecked(roots_, *name, flags, fd, status)) return error;
  const bool regular = S_ISREG(status.st_mode);
  if (prepare) {
    const DosError error = prepare(fd.get(), regular, static_cast<std::uint64_t>(status.st_size));
    if (error != dos_error::kNone) return error;
  }
  file = std::make_unique<PosixFile>(calls_, fd.release(), regular);
  return dos_error::kNone;
}

DosError PosixFileSystem::OpenReadWrite(std::string_view dosPath, std::unique_ptr<File>& file) {
  return Open(dosPath, O_RDWR, file);
}

DosError PosixFileSystem::Create(std::string_view dosPath, CreateMode mode, std::unique_ptr<File>& file) {
  // Truncated only after the checks, so a read-only file stays whole.
  const int flags = O_WRONLY | O_CREAT | (mode == CreateMode::kExclusive ? O_EXCL : 0);
  return Open(dosPath, flags, file, [mode](int fd, bool regular, std::uint64_t) {
    if (mode == CreateMode::kTruncate && regular && ftruncate(fd, 0) != 0) {
      return DosErrorFromHost(errno, Operation::kWrite);
    }
    return dos_error::kNone;
  });
}

DosError PosixFileSystem::OpenRead(std::string_view dosPath, std::unique_ptr<File>& file) {
  return Open(dosPath, O_RDONLY, file);
}

DosError PosixFileSystem::OpenAppend(std::string_view dosPath, std::unique_ptr<File>& file) {
  std::uint64_t end = 0;
  const DosError error = Open(dosPath, O_RDWR | O_APPEND, file, [this, &end](int fd, bool regular, std::uint64_t length) {
    end = length;
    return regular ? CutEndOfFileMark(calls_, fd, end) : dos_error::kNone;
  });
  // Every write lands at the end; the position follows it, so that a line
  // that a full disk cuts short can be taken back.
  if (error == dos_error::kNone) file->Seek(end);
  return error;
}

// --- Console -------------------------------------------------------------

PosixConsole::PosixConsole(Charset charset, SystemCalls& calls) : charset_(charset), calls_(calls) {
  ShowBreakFlag(&breakPending);
}

DosError PosixConsole::Write(std::string_view bytes) {
  std::size_t stored = 0;
  if (const int error = WriteFully(calls_, STDOUT_FILENO, bytes.data(), bytes.size(), stored)) {
    return DosErrorFromHost(error, Operation::kWrite);
  }
  return dos_error::kNone;
}

void PosixConsole::WriteError(std::string_view bytes) {
  std::size_t stored = 0;
  WriteFully(calls_, STDERR_FILENO, bytes.data(), bytes.size(), stored);
}

DosError PosixConsole::MoveToRow(int row) { return Write("\x1b[" + std::to_string(row) + ";1H"); }

DosError PosixConsole::ClearToEndOfLine() { return Write("\x1b[K"); }

bool PosixConsole::IsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<int> PosixConsole::QueryCursorRow() {
  // The controlling terminal, never the standard input, so that piped
  // input is not eaten by the question.
  const UniqueFd tty(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!tty) return std::nullopt;
  const TerminalMode quiet(tty.get(), ICANON | ECHO);
  if (!quiet.active()) return std::nullopt;
  static constexpr std::string_view kRequest = "\x1b[6n";
  std::size_t stored = 0;
  if (WriteFully(calls_, tty.get(), kRequest.data(), kRequest.size(), stored) != 0) return std::nullopt;
  const std::optional<int> row = ReadCursorReport(calls_, tty.get());
  // Asked and not answered: the answer may still come, late.
  if (!row) cursorReportOwed_ = true;
  return row;
}

DosError PosixConsole::ReadKey(std::uint8_t& key) {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  std::optional<TerminalMode> raw;
  // Raw: Ctrl-C comes as the byte 3 (ISIG off), Enter as 13 (ICRNL off),
  // Ctrl-S and Ctrl-Q as keys (IXON off).
  if (terminal) raw.emplace(STDIN_FILENO, ICANON | ECHO | ISIG | IEXTEN, ICRNL | IXON);
  for (;;) {
    const WaitResult wait = WaitForInput(STDIN_FILENO, -1, true);
    if (wait.input == Input::kBreak) {
      // The Ctrl-C is handed over as the key, not again by TakeBreak.
      breakPending = 0;
      key = 3;
      return dos_error::kNone;
    }
    if (wait.input != Input::kReady) return DosErrorFromHost(wait.error, Operation::kRead);
    std::uint8_t byte = 0;
    std::size_t done = 0;
    if (const int error = ReadFully(calls_, STDIN_FILENO, &byte, 1, done)) {
      return DosErrorFromHost(error, Operation::kRead);
    }
    if (terminal && done == 1 && byte == 27) {
      // The late answer to a cursor query is no key. Shift-F3 sends the
      // same form, so only one answer is passed over, and only while owed.
      const std::string sequence = ReadEscapeSequence(calls_, STDIN_FILENO);
      if (cursorReportOwed_ && ParseCursorReport("\x1b" + sequence)) {
        cursorReportOwed_ = false;
        continue;
      }
    }
    key = done == 1 ? byte : 0;
    return dos_error::kNone;
  }
}

bool PosixConsole::TakeBreak() {
  if (breakPending == 0) return false;
  breakPending = 0;
  return true;
}

}  // namespace host
