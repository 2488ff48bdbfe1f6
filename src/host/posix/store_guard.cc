// The guard around a store into a mapped window of a file that another
// process may cut short: a page past the file's end faults with SIGBUS,
// and the handler jumps back to the store, which then knows how many bytes
// went in. What it relies on:
// - One SIGBUS handler for the process, installed once and never taken
//   away (a signal's action is process-global), with SA_SIGINFO, for the
//   faulting address in si_addr, and SA_NODEFER: SIGBUS stays unblocked
//   while the handler runs, so the jump out of it leaves the signal mask
//   as it was, sigsetjmp need not save the mask (no system call per
//   store), and the next fault is taken like the first. Without it the
//   jump would leave SIGBUS blocked, and a second fault would end the
//   program.
// - One guard, in static storage, since that is all a handler can reach:
//   the sigjmp_buf of the copy under way, the bytes [first, end) it
//   writes, and the count of bytes copied (static and volatile, so that
//   it holds its value across the jump). One copy is guarded at a time,
//   in one thread: the host runs the program in one, and a copy in a
//   second thread would overwrite the first one's jump.
// - The guard is armed only while the copy's loop runs, and disarmed at
//   its end and by the handler before it jumps, so no later fault jumps
//   into a copy that has returned.
// - Only a fault inside the guarded bytes of an armed guard is taken. Any
//   other SIGBUS (another mapping, a signal sent with kill) puts the
//   default action back and raises the signal again, unblocked thanks to
//   SA_NODEFER, so the program ends as it would without the handler.

#include "host/posix/store_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

/// The one guard of the process: where the handler jumps back to, and the
/// bytes whose faults it takes while active.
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

}  // namespace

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

}  // namespace host
