// TDateStamp: an IEEE-754 double counting days since 1899-12-30 00:00 local time; the fraction
// is the time of day.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun {

using TDateStamp = double;

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
int64_t DaysSince18991230(int year, int month, int day);

// The stamp of a local date and time: days + (milliseconds of the day) / 86400000.0, computed in
// exactly that order so that two implementations agree to the bit.
TDateStamp EncodeDateStamp(int year, int month, int day, int hour, int minute, int second,
                           int millisecond);

// Parses "YYYY-MM-DD HH:MM:SS" into a stamp; nullopt when the text is not such a time.
std::optional<TDateStamp> ParseDateStamp(std::string_view text);

// Trunc(stamp) as a signed 64-bit day number; nullopt when the stamp is not a number that
// converts (NaN, infinite, or out of the 64-bit range).
std::optional<int64_t> TruncDays(TDateStamp stamp);

// Trunc(now) - Trunc(stamp) on signed 64-bit integers; nullopt when either does not convert or
// the difference overflows.
std::optional<int64_t> DayCount(TDateStamp now, TDateStamp stamp);

}  // namespace zun
