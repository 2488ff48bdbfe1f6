// Stores into a mapped window of a file that another process may cut
// short meanwhile: a page past the file's end faults, and the store learns
// how many bytes went in instead of the program ending.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

/// Installs the handler that GuardedCopy relies on, once.
void InstallBusErrorHandler();

/// Copies size bytes to target, a window that may fault; returns how many
/// went in before a fault, or size.
std::size_t GuardedCopy(std::uint8_t* target, const std::uint8_t* data, std::size_t size);

}  // namespace host
