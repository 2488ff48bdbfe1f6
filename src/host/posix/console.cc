/*
 * Writes to the standard descriptors and asks the terminal where its cursor is. Write turns a host
 * error into a DOS one, and the cursor movements are escape sequences sent through it. The cursor
 * query opens the controlling terminal for itself, changes its mode while it waits, and notes in
 * cursorReportOwed_ when a request went out but no answer was read.
 */
#include "host/posix/console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "host/posix/dos_errors.h"
#include "host/posix/io.h"
#include "host/posix/keyboard.h"
#include "host/posix/signals.h"
#include "host/posix/terminal.h"

namespace host {
namespace {

/// How long the terminal has to answer the cursor position request.
constexpr std::chrono::milliseconds kCursorReportTimeout{500};

// The deadline is set once for the whole answer: when the first bytes took 200 ms, the next wait
// gets at most 300. Reading one byte at a time leaves input that follows the closing R in the
// terminal's queue.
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

}  // namespace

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
  // The answer ends in R without a newline, so line mode would hold it back, and echo would show
  // it on the screen. Declared after tty, this object is destroyed first, while the descriptor is
  // still open.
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

}  // namespace host
