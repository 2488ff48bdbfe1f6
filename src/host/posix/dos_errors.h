// The one table from host errors to DOS error numbers, and the cause of
// the last one given, for the message of a stop.
#pragma once

#include <string>

#include "host/host.h"

namespace host {

/// What the failing host call was doing; a device fault gets a different
/// number for each.
enum class Operation { kRead, kWrite, kOther };

/// The DOS error number of a host errno value. directoryMissing tells that
/// a directory on the way to the name does not exist, which turns "no
/// such file" into "path not found".
DosError DosErrorFromHost(int hostError, Operation operation, bool directoryMissing = false);

/// A refusal that the host makes itself, with no host error: error, with
/// reason as its cause.
DosError Refused(DosError error, const char* reason);

/// The cause of the last error that DosErrorFromHost or Refused gave on
/// this thread: the host error's text in the C locale, or the refusal's
/// reason. Empty before the first.
std::string LastHostFailure();

}  // namespace host
