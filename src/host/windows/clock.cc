/*
 * Copies the system's local time into the host's DateTime field by field, leaving the milliseconds
 * out.
 */
#include "host/windows/clock.h"

namespace host::windows {

DateTime DateTimeOf(const SYSTEMTIME& time) {
  return DateTime{time.wYear, time.wMonth, time.wDay, time.wDayOfWeek, time.wHour, time.wMinute, time.wSecond};
}

DateTime LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DateTimeOf(now);
}

}  // namespace host::windows
