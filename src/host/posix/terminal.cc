#include "host/posix/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace host {
namespace {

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

}  // namespace

TerminalMode::TerminalMode(SystemCalls& calls, int fd, tcflag_t localModesOff, tcflag_t inputModesOff) {
  termios saved;
  if (calls.GetTerminalMode(fd, saved) != 0) return;
  termios changed = saved;
  changed.c_lflag &= ~localModesOff;
  changed.c_iflag &= ~inputModesOff;
  changed.c_cc[VMIN] = 1;
  changed.c_cc[VTIME] = 0;
  heldSettings = saved;
  heldMode = changed;
  heldTerminal = fd;
  CatchTerminalSignals();
  active_ = calls.SetTerminalMode(fd, changed) == 0;
  if (!active_) heldTerminal = -1;
}

TerminalMode::~TerminalMode() {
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

}  // namespace host
