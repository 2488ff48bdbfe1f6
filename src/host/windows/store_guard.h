// Stores into a mapped view that survive a device fault: a page of the
// view that the system cannot bring in (a disk that failed, a network
// share that went away) raises EXCEPTION_IN_PAGE_ERROR at the store,
// which would end the program. Wine reports a page past the end of a file
// that a Linux process cut short as EXCEPTION_ACCESS_VIOLATION instead.
// The guard takes either, and only inside the bytes being stored (always
// within a view that is mapped writable, so nothing but a page that lost
// its file faults there), and the copy tells how far it got.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace host::windows {

/// Whether the guard takes a fault: a page that could not be brought in,
/// or an access refused, at an address in [first, end).
bool TakesStoreFault(const EXCEPTION_RECORD& fault, std::uintptr_t first, std::uintptr_t end);

/// Copies size bytes into mapped memory; returns how many went in before
/// a fault inside the target's bytes, size when all did. Any other fault
/// goes on to the program's other handlers.
std::size_t GuardedCopy(std::uint8_t* target, const std::uint8_t* data, std::size_t size);

}  // namespace host::windows
