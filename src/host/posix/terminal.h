// The terminal modes of the Linux host: a terminal switched to a mode for
// a while, and put back also when a signal ends or stops the program.
#pragma once

#include <termios.h>

#include "host/posix/system_calls.h"

namespace host {

/// A terminal with some input and local modes switched off for the life
/// of the object (byte by byte, VMIN 1), its settings restored afterwards,
/// also when a signal ends or stops the program meanwhile. One at a time.
/// The mode is read and set through calls; the restore is the signal
/// handlers' own, made with the system's calls directly.
class TerminalMode {
 public:
  TerminalMode(SystemCalls& calls, int fd, tcflag_t localModesOff, tcflag_t inputModesOff = 0);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace host
