// The local time on Windows.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace host::windows {

/// A time as GetLocalTime gives it (Sunday is day 0 in both).
DateTime DateTimeOf(const SYSTEMTIME& time);

/// The local date and time, from GetLocalTime.
DateTime LocalNow();

}  // namespace host::windows
