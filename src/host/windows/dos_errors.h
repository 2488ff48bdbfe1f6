// Windows error codes (GetLastError) as the DOS error numbers that the
// programs report.
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace host::windows {

/// The DOS error number of a Windows error code:
///   1-18, 32-36, 80, 82-88  kept: Windows took them over from DOS with the
///                           same meaning (2 file not found, 3 path not
///                           found, 4 too many open files, 5 access denied,
///                           32 sharing violation, 80 file exists, ...)
///   19-31                   the critical errors as DOS's runtime reports
///                           them, 131 higher: 150 write-protected, 152 not
///                           ready, 154 CRC error, 160 write fault, 161 read
///                           fault, 162 general failure
///   38 (end of file)        100
///   39, 112 (disk full)     101
///   183 (already exists)    80
///   53, 123, 161, 206, 267  3: a name that is no usable path (bad network
///                           path, bad name or path, name too long, not a
///                           directory)
///   14 (out of memory)      8
///   0                       0
///   any other code          31, as an error that has no DOS counterpart
///                           is reported on Linux
DosError DosErrorFromWindows(std::uint32_t code);

/// The cause of the last error that DosErrorFromWindows gave on this
/// thread, in the system's English words; empty before the first.
std::string LastWindowsFailure();

}  // namespace host::windows
