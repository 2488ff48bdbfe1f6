/*
 * Checks the clock reading by turning it back into a time stamp and bracketing it between two
 * system readings.
 */
#include "host/posix/posix_host_fixture.h"

#include <ctime>

namespace host::posix_test {
namespace {

TEST_F(PosixHostTest, NowIsTheLocalTime) {
  const ScopedEnv zone("TZ", "RAT-3");  // three hours east of UTC
  tzset();
  const std::time_t before = std::time(nullptr);
  const DateTime now = host().process.Now();
  const std::time_t after = std::time(nullptr);
  std::tm fields{};
  fields.tm_year = now.year - 1900;
  fields.tm_mon = now.month - 1;
  fields.tm_mday = now.day;
  fields.tm_hour = now.hour;
  fields.tm_min = now.minute;
  fields.tm_sec = now.second;
  // timegm takes the fields as UTC, so the local time comes out three hours too late.
  const std::time_t read = timegm(&fields) - 3 * 3600;
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
  // timegm has also worked out tm_wday from the date.
  EXPECT_EQ(now.dayOfWeek, fields.tm_wday);
}

}  // namespace
}  // namespace host::posix_test
