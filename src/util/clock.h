// The run's notion of "now": the real local time, or one fixed instant for reproducible runs.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/date_stamp.h"

namespace zun {

class Clock {
 public:
  virtual ~Clock() = default;
  // The current local date and time as a TDateStamp.
  virtual TDateStamp Now() const = 0;
};

// Local wall-clock time with millisecond resolution.
class SystemClock : public Clock {
 public:
  TDateStamp Now() const override;
};

// Every call answers the same instant.
class FixedClock : public Clock {
 public:
  explicit FixedClock(TDateStamp now) : now_(now) {}
  TDateStamp Now() const override { return now_; }

 private:
  TDateStamp now_;
};

// The clock an operator asked for with a "YYYY-MM-DD HH:MM:SS" text (nullopt: not asked, the
// system clock). An instant that cannot be meant is refused with zun::Error: an empty or
// malformed text, a time before 1990-01-01, or more than one day after `system_now` (such a
// clock would drop every account by login age).
std::unique_ptr<Clock> OperatorClock(const std::optional<std::string>& text, TDateStamp system_now);

}  // namespace zun
