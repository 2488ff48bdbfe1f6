#include "host/posix/store_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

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
