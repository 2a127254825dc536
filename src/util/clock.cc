/*
 * Supplies the run's clock. SystemClock encodes the local time from os as a TDateStamp.
 * OperatorClock turns an operator's text into a FixedClock, but only after ParseDateStamp accepts
 * the text and the instant lies between 1990-01-01 and one day past the system time.
 */
#include "util/clock.h"

#include "util/error.h"
#include "util/os.h"

namespace zun {

TDateStamp SystemClock::Now() const {
  os::LocalTime t = os::LocalNow();
  return EncodeDateStamp(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

namespace {

// "YYYY-MM-DD HH:MM:SS" with digits where digits go, whatever their values.
bool HasClockShape(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00 00:00:00";
  if (text.size() != kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A '0' in the shape accepts any digit and every other position must match exactly, so
    // "2026-13-01 00:00:00" has the shape even though the month does not exist.
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Clock> OperatorClock(const std::optional<std::string>& text,
                                     TDateStamp system_now) {
  if (!text) return std::make_unique<SystemClock>();
  const std::optional<TDateStamp> now = ParseDateStamp(*text);
  if (!now) {
    // A text with the right shape that still fails to parse names a date or time that does not
    // exist, and it gets that message instead of the format one.
    if (HasClockShape(*text)) {
      throw Error(
          "--clock 的日期或时间不存在 (月份 01-12, 日期不超过当月天数, 时间 00:00:00 到 "
          "23:59:59): \"" +
          *text + "\"");
    }
    throw Error("--clock 需要 \"YYYY-MM-DD HH:MM:SS\" 格式的时间, 而不是 \"" + *text + "\"");
  }
  const TDateStamp earliest = EncodeDateStamp(1990, 1, 1, 0, 0, 0, 0);
  if (*now < earliest) throw Error("--clock 的时间不能早于 1990-01-01: \"" + *text + "\"");
  // Stamps count days, so adding 1.0 allows one day ahead: a clock a time zone ahead still passes.
  if (*now > system_now + 1.0) {
    throw Error("--clock 的时间不能晚于系统时钟一天以上: \"" + *text + "\"");
  }
  return std::make_unique<FixedClock>(*now);
}

}  // namespace zun
