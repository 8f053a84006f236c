#pragma once
// Decides on each timer tick whether an automatic computation is due: daily at a set hour and
// minute of the local clock, or every so many hours and minutes of the tick counter.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"

namespace kelvash::serverlink {

// The longest interval the controls allow: 100 hours 59 minutes.
inline constexpr std::uint32_t kLongestIntervalMs = (100u * 60u + 59u) * 60u * 1000u;

struct ScheduleSettings {
  bool automatic;
  bool daily;  // otherwise the interval schedule
  std::int32_t hour1, minute1;  // daily time
  std::int32_t hour2, minute2;  // interval
};

// The deadline is on the 64-bit tick counter, which does not wrap in any machine's lifetime: a
// deadline that passed, however long ago, compares as passed.
struct ScheduleState {
  bool DailyFired;
  std::uint64_t NextIntervalTick;
};

std::uint32_t IntervalMs(std::int32_t hours, std::int32_t minutes);

// One tick of the schedule. Updates the state and returns whether to compute now. `readTick`
// is called for each reading of the tick counter (the deadline is reset from a fresh one).
bool ScheduleStep(const ScheduleSettings& settings, int localHour, int localMinute,
                  const std::function<std::uint64_t()>& readTick, ScheduleState& state);

// When the schedule computes next, seen at `now` (local time, tick counter `nowTick`) with the
// state the last step left: nullopt when automatic computation is off.
//  - Daily: the set time today when it is still to come, or in this very minute before the step
//    has fired for it; else the set time tomorrow.
//  - Interval: when the deadline passes, by the clock at the same pace as the ticks; now when it
//    has passed already (the next step fires). The step itself comes up to a tick later.
// Wall-clock arithmetic: the offset from UTC of the result is left to the caller.
std::optional<platform::LocalDateTime> NextScheduledComputation(const ScheduleSettings& settings,
                                                                const ScheduleState& state,
                                                                const platform::LocalDateTime& now,
                                                                std::uint64_t nowTick);

}  // namespace kelvash::serverlink
