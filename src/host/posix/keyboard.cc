#include "host/posix/keyboard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "host/posix/console.h"
#include "host/posix/dos_errors.h"
#include "host/posix/io.h"
#include "host/posix/signals.h"
#include "host/posix/terminal.h"

namespace host {

WaitResult WaitForInput(SystemCalls& calls, int fd, int timeoutMs, bool stopOnBreak) {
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
    const int n = calls.Poll(&request, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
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

namespace {

/// How long the bytes of one escape sequence may lag behind each other.
constexpr int kSequenceGapMs = 50;

std::optional<std::uint8_t> NextSequenceByte(SystemCalls& calls, int fd) {
  if (WaitForInput(calls, fd, kSequenceGapMs, false).input != Input::kReady) return std::nullopt;
  std::uint8_t byte;
  std::size_t done = 0;
  if (ReadFully(calls, fd, &byte, 1, done) != 0 || done == 0) return std::nullopt;
  return byte;
}

}  // namespace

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

DosError PosixConsole::ReadKey(std::uint8_t& key) {
  const bool terminal = calls_.IsTerminal(STDIN_FILENO) == 1;
  std::optional<TerminalMode> raw;
  // Raw: Ctrl-C comes as the byte 3 (ISIG off), Enter as 13 (ICRNL off),
  // Ctrl-S and Ctrl-Q as keys (IXON off).
  if (terminal) raw.emplace(calls_, STDIN_FILENO, ICANON | ECHO | ISIG | IEXTEN, ICRNL | IXON);
  for (;;) {
    const WaitResult wait = WaitForInput(calls_, STDIN_FILENO, -1, true);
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

}  // namespace host
