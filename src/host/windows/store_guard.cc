#include "host/windows/store_guard.h"

namespace host::windows {
namespace {

// MinGW g++ has no __try, and a C++ exception cannot be thrown out of an
// exception handler, so the guard is a vectored handler that, for a fault
// it takes, sends the thread on to a landing function instead of back to
// the faulting store. The landing function jumps back into GuardedCopy
// with __builtin_longjmp, which restores only the stack and frame
// pointers and the instruction pointer: no unwinding runs through the
// frames skipped, and the only one skipped holds nothing to clean up (the
// copy loop). The system's own dispatch has ended when the landing
// function runs (the handler returned, and the thread was continued with
// the context the handler changed), so no frame of the system's is left
// half done, as it would be by a jump straight out of the handler.
struct Guard {
  void* jump[5] = {};
  volatile LONG active = 0;
  volatile std::uintptr_t first = 0;
  volatile std::uintptr_t end = 0;
  volatile std::size_t copied = 0;
};
Guard guard;

[[noreturn]] __attribute__((noinline)) void Land() { __builtin_longjmp(guard.jump, 1); }

LONG CALLBACK OnFault(EXCEPTION_POINTERS* fault) {
  if (guard.active == 0 || !TakesStoreFault(*fault->ExceptionRecord, guard.first, guard.end)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  guard.active = 0;
  CONTEXT& context = *fault->ContextRecord;
  // Below the faulting frame, aligned as at a function's entry, with the
  // store's address as the return address that a stack walk finds.
  const DWORD64 stack = ((context.Rsp - 256) & ~DWORD64{15}) - 8;
  *reinterpret_cast<DWORD64*>(stack) = context.Rip;
  context.Rsp = stack;
  context.Rip = reinterpret_cast<DWORD64>(&Land);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallFaultHandler() {
  static const bool installed = AddVectoredExceptionHandler(1, OnFault) != nullptr;
  (void)installed;
}

}  // namespace

bool TakesStoreFault(const EXCEPTION_RECORD& fault, std::uintptr_t first, std::uintptr_t end) {
  const bool pageFault =
      fault.ExceptionCode == EXCEPTION_IN_PAGE_ERROR || fault.ExceptionCode == EXCEPTION_ACCESS_VIOLATION;
  // The second parameter of such a fault is the address it touched.
  if (!pageFault || fault.NumberParameters < 2) return false;
  const std::uintptr_t address = fault.ExceptionInformation[1];
  return address >= first && address < end;
}

std::size_t GuardedCopy(std::uint8_t* target, const std::uint8_t* data, std::size_t size) {
  InstallFaultHandler();
  volatile std::uint8_t* const out = target;
  guard.copied = 0;
  guard.first = reinterpret_cast<std::uintptr_t>(target);
  guard.end = reinterpret_cast<std::uintptr_t>(target + size);
  if (__builtin_setjmp(guard.jump) == 0) {
    guard.active = 1;
    for (std::size_t i = 0; i < size; ++i) {
      out[i] = data[i];
      guard.copied = i + 1;
    }
    guard.active = 0;
  }
  return guard.copied;
}

}  // namespace host::windows
