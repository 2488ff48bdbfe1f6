#include "host/posix/signals.h"

#include <signal.h>

#include "host/posix/posix_host.h"

namespace host {

volatile std::sig_atomic_t breakPending = 0;

namespace {

void OnInterrupt(int) { breakPending = 1; }

}  // namespace

void InstallProcessSignals() {
  struct sigaction interrupt {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = SA_RESTART;
  sigaction(SIGINT, &interrupt, nullptr);
  // A closed pipe is then an error number of the write, not the end; a
  // write past the file size limit likewise (EFBIG, disk full), so that
  // the part of a line stored before it is taken back.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool PosixConsole::TakeBreak() {
  if (breakPending == 0) return false;
  breakPending = 0;
  return true;
}

}  // namespace host
