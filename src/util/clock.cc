#include "util/clock.h"

#include "util/error.h"
#include "util/os.h"

namespace zun {

TDateStamp SystemClock::Now() const {
  os::LocalTime t = os::LocalNow();
  return EncodeDateStamp(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

std::unique_ptr<Clock> OperatorClock(const std::optional<std::string>& text,
                                     TDateStamp system_now) {
  if (!text) return std::make_unique<SystemClock>();
  const std::optional<TDateStamp> now = ParseDateStamp(*text);
  if (!now) {
    throw Error("--clock 需要 \"YYYY-MM-DD HH:MM:SS\" 格式的时间, 而不是 \"" + *text + "\"");
  }
  const TDateStamp earliest = EncodeDateStamp(1990, 1, 1, 0, 0, 0, 0);
  if (*now < earliest) throw Error("--clock 的时间不能早于 1990-01-01: \"" + *text + "\"");
  if (*now > system_now + 1.0) {
    throw Error("--clock 的时间不能晚于系统时钟一天以上: \"" + *text + "\"");
  }
  return std::make_unique<FixedClock>(*now);
}

}  // namespace zun
