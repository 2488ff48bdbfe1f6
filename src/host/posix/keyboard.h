// The keyboard of the Linux host: waiting for input with Ctrl-C in mind,
// and the escape sequences that a terminal sends for one key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/posix/system_calls.h"

namespace host {

enum class Input { kReady, kTimeout, kBreak, kFailed };

struct WaitResult {
  Input input;
  int error = 0;
};

/// Waits until fd has input, for at most timeoutMs (negative: no limit).
/// With stopOnBreak a pending or arriving Ctrl-C ends the wait; SIGINT is
/// blocked between the test of the flag and the wait, so none slips by.
WaitResult WaitForInput(SystemCalls& calls, int fd, int timeoutMs, bool stopOnBreak);

/// The rest of an escape sequence whose ESC was read, as far as its bytes
/// follow each other closely.
std::string ReadEscapeSequence(SystemCalls& calls, int fd);

/// The row of a cursor position report "ESC [ row ; column R" in text.
std::optional<int> ParseCursorReport(std::string_view text);

}  // namespace host
