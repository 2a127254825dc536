/*
 * Converts civil dates and times to TDateStamp day numbers counted from 1899-12-30, and stamps
 * back to whole days. ParseDateStamp checks the text's shape and the calendar limits before
 * calling EncodeDateStamp, which builds on DaysSince18991230. TruncDays and DayCount return
 * nullopt rather than convert a value that leaves the int64 range.
 */
#include "util/date_stamp.h"

#include <charconv>
#include <cmath>

namespace zun {

int64_t DaysSince18991230(int year, int month, int day) {
  // Days from civil (Howard Hinnant's algorithm), shifted from 1970-01-01 to 1899-12-30.
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days_since_1970 = era * 146097 + doe - 719468;
  // 25569 is the day number of 1970-01-01 counted from 1899-12-30; adding it moves the epoch.
  return days_since_1970 + 25569;
}

TDateStamp EncodeDateStamp(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  int64_t days = DaysSince18991230(year, month, day);
  int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

std::optional<TDateStamp> ParseDateStamp(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  auto number = [&](size_t pos, size_t len, int& out) {
    auto first = text.data() + pos;
    for (size_t i = 0; i < len; ++i) {
      // Digits are checked first because from_chars accepts a leading minus sign, so "-1" in the
      // hour would otherwise parse.
      if (first[i] < '0' || first[i] > '9') return false;
    }
    auto r = std::from_chars(first, first + len, out);
    return r.ec == std::errc() && r.ptr == first + len;
  };
  int y, mo, d, h, mi, s;
  if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) ||
      !number(14, 2, mi) || !number(17, 2, s)) {
    return std::nullopt;
  }
  static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo < 1 || mo > 12) return std::nullopt;
  int month_days = kMonthDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
  // Hours, minutes and seconds need no lower bound, since only digits reach this point.
  if (d < 1 || d > month_days || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return EncodeDateStamp(y, mo, d, h, mi, s, 0);
}

std::optional<int64_t> TruncDays(TDateStamp stamp) {
  if (!std::isfinite(stamp)) return std::nullopt;
  double t = std::trunc(stamp);
  // 2^63 is exactly representable; anything at or beyond it does not convert.
  if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(t);
}

std::optional<int64_t> DayCount(TDateStamp now, TDateStamp stamp) {
  auto a = TruncDays(now);
  auto b = TruncDays(stamp);
  if (!a || !b) return std::nullopt;
  int64_t d;
  // Both truncated days can lie near the int64 limits, so the subtraction is checked: 9e18 minus
  // -9e18 overflows and gives nullopt.
  if (__builtin_sub_overflow(*a, *b, &d)) return std::nullopt;
  return d;
}

}  // namespace zun
