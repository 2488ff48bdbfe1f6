/*
 * Checks that a SYSTEMTIME is carried over field by field into a DateTime, and that the current
 * local time falls within plausible bounds.
 */
#include "host/windows/clock.h"

#include <gtest/gtest.h>

namespace host::windows {
namespace {

TEST(DateTimeOf, EveryField) {
  // Sunday 29 February 2004, 23:59:58.
  SYSTEMTIME time{};
  time.wYear = 2004;
  time.wMonth = 2;
  time.wDayOfWeek = 0;
  time.wDay = 29;
  time.wHour = 23;
  time.wMinute = 59;
  time.wSecond = 58;
  // Milliseconds just short of a full second must not round the expected 58 up to 59.
  time.wMilliseconds = 999;
  const DateTime shown = DateTimeOf(time);
  EXPECT_EQ(shown.year, 2004);
  EXPECT_EQ(shown.month, 2);
  EXPECT_EQ(shown.day, 29);
  EXPECT_EQ(shown.dayOfWeek, 0);
  EXPECT_EQ(shown.hour, 23);
  EXPECT_EQ(shown.minute, 59);
  EXPECT_EQ(shown.second, 58);
}

TEST(LocalNow, AValidTime) {
  const DateTime now = LocalNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.dayOfWeek, 0);
  EXPECT_LE(now.dayOfWeek, 6);
}

}  // namespace
}  // namespace host::windows
