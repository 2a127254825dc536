#include "util/clock.h"

#include "util/os.h"

namespace zun {

TDateStamp SystemClock::Now() const {
  os::LocalTime t = os::LocalNow();
  return EncodeDateStamp(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace zun
