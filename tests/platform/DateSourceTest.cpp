/*
 * Checks that calendar dates turn into day counts with the time as a fraction, and that a fixed
 * source returns the value it was given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/DateSource.h"

namespace kestrel {
namespace {

TEST(DateSource, DaysCountFromThe30thOfDecember1899WithTheTimeOfDayAsFraction) {
  struct Case {
    int32_t year, month, day, hour, minute, second;
    double expected;
  };
  // Noon adds 0.5, and 23:59:59 adds 86399 / 86400, just short of the next day.
  const std::vector<Case> cases{
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {2000, 1, 1, 0, 0, 0, 36526.0},
      {2026, 12, 13, 12, 0, 0, 46369.5},
      {2024, 2, 29, 23, 59, 59, 45351.0 + 86399.0 / 86400.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
  FixedDateSource fixed(46369.5);
  EXPECT_EQ(fixed.Now(), 46369.5);
}

}  // namespace
}  // namespace kestrel
