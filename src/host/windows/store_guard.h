// Stores into a mapped view that survive a device fault: a page of the
// view that the system cannot bring in (a disk that failed, a network
// share that went away) raises EXCEPTION_IN_PAGE_ERROR at the store,
// which would end the program. The guard takes that fault, and only one
// inside the bytes being stored, and the copy tells how far it got.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace host::windows {

/// Whether the guard takes a fault: one of the code it guards against, at
/// an address in [first, end).
bool TakesStoreFault(const EXCEPTION_RECORD& fault, DWORD code, std::uintptr_t first, std::uintptr_t end);

/// Copies size bytes into mapped memory; returns how many went in before
/// a fault of the given code inside the target's bytes, size when all
/// did. Any other fault goes on to the program's other handlers.
std::size_t GuardedCopy(std::uint8_t* target, const std::uint8_t* data, std::size_t size,
                        DWORD code = EXCEPTION_IN_PAGE_ERROR);

}  // namespace host::windows
