/*
 * Tests OperatorClock against a system time of 2026-12-13 04:00. It checks which texts become a
 * FixedClock answering the parsed instant, which texts throw, and that a date that does not exist
 * is reported apart from malformed text.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

#include <string>

#include "util/error.h"

namespace zun {
namespace {

TEST(OperatorClockTest, OnlyInstantsThatCanBeMeantAreTaken) {
  const TDateStamp system_now = EncodeDateStamp(2026, 12, 13, 4, 0, 0, 0);
  struct Case {
    std::string text;
    bool taken;
  } cases[] = {
      {"2026-12-12 12:00:00", true},  {"1990-01-01 00:00:00", true},
      {"2026-12-14 04:00:00", true},  // one day ahead of the system clock: a time zone apart
      {"1989-12-31 23:59:59", false}, {"2026-12-14 04:00:01", false},
      {"9999-12-31 23:59:59", false}, {"", false},
      {"2026-13-01 00:00:00", false}, {"now", false},
  };
  for (const Case& c : cases) {
    if (c.taken) {
      // A taken text must come back as exactly the stamp that ParseDateStamp gives it, so the
      // FixedClock keeps the instant bit for bit.
      EXPECT_EQ(OperatorClock(c.text, system_now)->Now(), *ParseDateStamp(c.text)) << c.text;
    } else {
      EXPECT_THROW(OperatorClock(c.text, system_now), Error) << c.text;
    }
  }
  // With no text at all, the result is the system clock, checked through its dynamic type.
  EXPECT_NE(dynamic_cast<SystemClock*>(OperatorClock(std::nullopt, system_now).get()), nullptr);
}

TEST(OperatorClockTest, ADateThatDoesNotExistIsNoFormatError) {
  const TDateStamp system_now = EncodeDateStamp(2026, 12, 13, 4, 0, 0, 0);
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"2026-02-30 12:00:00", "不存在"}, {"2025-02-29 12:00:00", "不存在"},
      {"2026-00-10 12:00:00", "不存在"}, {"2026-01-01 24:00:00", "不存在"},
      {"2026-01-01 23:60:00", "不存在"}, {"2026-02-30", "格式"},
      {"2026/01/01 12:00:00", "格式"},   {"2026-01-01 1a:00:00", "格式"},
  };
  for (const auto& c : cases) {
    try {
      OperatorClock(std::string(c.text), system_now);
      ADD_FAILURE() << c.text;
    } catch (const Error& e) {
      // Each refusal is told apart by a fragment of its message: shaped input such as "2026-02-30
      // 12:00:00" gets the nonexistent-date text, while "2026-02-30" or a slash gets the format
      // text.
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zun
