// The run's notion of "now": the real local time, or one fixed instant for reproducible runs.
#pragma once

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

}  // namespace zun
