// The one table from host errors to DOS error numbers.
#pragma once

#include "host/host.h"

namespace host {

/// What the failing host call was doing; a device fault gets a different
/// number for each.
enum class Operation { kRead, kWrite, kOther };

/// The DOS error number of a host errno value. directoryMissing tells that
/// a directory on the way to the name does not exist, which turns "no
/// such file" into "path not found".
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing = false);

}  // namespace host
