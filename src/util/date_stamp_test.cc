/*
 * Tests the date-stamp functions. It covers known day numbers, exact fractions for the time of
 * day, strict parsing of "YYYY-MM-DD HH:MM:SS", and DayCount's truncation and its nullopt on
 * stamps or differences outside int64.
 */
#include "util/date_stamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zun {
namespace {

TEST(DateStampTest, DayNumbers) {
  EXPECT_EQ(DaysSince18991230(1899, 12, 30), 0);
  EXPECT_EQ(DaysSince18991230(1899, 12, 29), -1);
  // 1900 is not a leap year, so 1900-03-01 is 2 + 31 + 28 = 61 days after 1899-12-30.
  EXPECT_EQ(DaysSince18991230(1900, 3, 1), 61);
  EXPECT_EQ(DaysSince18991230(2000, 2, 29), 36585);
  EXPECT_EQ(DaysSince18991230(2010, 9, 1), 40422);
  EXPECT_EQ(EncodeDateStamp(1899, 12, 30, 0, 0, 0, 0), 0.0);
  EXPECT_EQ(EncodeDateStamp(2010, 9, 1, 0, 0, 0, 0), 40422.0);
}

TEST(DateStampTest, TimeOfDayIsTheFraction) {
  EXPECT_EQ(EncodeDateStamp(2010, 9, 1, 12, 0, 0, 0), 40422.5);
  EXPECT_EQ(EncodeDateStamp(2010, 9, 1, 6, 0, 0, 0), 40422.25);
  // days + ms / 86400000.0, in that order: the same double bit for bit.
  EXPECT_EQ(EncodeDateStamp(2010, 9, 1, 13, 14, 15, 16), 40422.0 + 47655016.0 / 86400000.0);
}

TEST(DateStampTest, ParsesTimeText) {
  EXPECT_EQ(ParseDateStamp("2010-09-01 00:00:00"), 40422.0);
  EXPECT_EQ(ParseDateStamp("2010-09-01 18:00:00"), 40422.75);
  EXPECT_EQ(ParseDateStamp("2000-02-29 00:00:00"), 36585.0);
}

TEST(DateStampTest, RejectsBadTimeText) {
  // 1900-02-29 is refused because 1900 is divisible by 100 but not by 400; "2O10" carries a letter
  // in place of a digit.
  for (const char* bad :
       {"", "2010-09-01", "2010-9-01 00:00:00", "2010-09-01T00:00:00", "2010-09-01 00:00:00 ",
        "2010-13-01 00:00:00", "2010-00-01 00:00:00", "2010-02-29 00:00:00", "1900-02-29 00:00:00",
        "2010-09-31 00:00:00", "2010-09-01 24:00:00", "2010-09-01 00:60:00", "2010-09-01 00:00:60",
        "2010-09-01 -1:00:00", "2O10-09-01 00:00:00", "+010-09-01 00:00:00"}) {
    EXPECT_EQ(ParseDateStamp(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(DateStampTest, DayCountTruncatesTowardZero) {
  EXPECT_EQ(DayCount(40422.9, 40421.1), 1);
  EXPECT_EQ(DayCount(40422.0, 40422.99), 0);
  EXPECT_EQ(DayCount(40422.5, 0.0), 40422);
  // Trunc(-0.5) is 0, not -1.
  EXPECT_EQ(DayCount(1.0, -0.5), 1);
  EXPECT_EQ(DayCount(0.0, 40422.0), -40422);
}

TEST(DateStampTest, DayCountOfStampsThatDoNotConvert) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(DayCount(40422.0, nan), std::nullopt);
  EXPECT_EQ(DayCount(nan, 40422.0), std::nullopt);
  EXPECT_EQ(DayCount(40422.0, inf), std::nullopt);
  EXPECT_EQ(DayCount(40422.0, 1e300), std::nullopt);
  // -2^63 converts to INT64_MIN while 2^63 does not, matching TruncDays's asymmetric bounds.
  EXPECT_EQ(TruncDays(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(TruncDays(9223372036854775808.0), std::nullopt);
  // Both convert, but the difference leaves the 64-bit range.
  EXPECT_EQ(DayCount(9.0e18, -9.0e18), std::nullopt);
}

}  // namespace
}  // namespace zun
