/*
 * Works out the interval length and runs one schedule step; what is remembered between ticks lives
 * in the caller's ScheduleState.
 */
#include "serverlink/refresh_scheduler.h"

namespace kelvash::serverlink {

std::uint32_t IntervalMs(std::int32_t hours, std::int32_t minutes) {
  // 1 hour 30 minutes gives 90 * 60 * 1000 = 5,400,000.
  return (static_cast<std::uint32_t>(hours) * 60u + static_cast<std::uint32_t>(minutes)) * 60u * 1000u;
}

bool ScheduleStep(const ScheduleSettings& settings, int localHour, int localMinute,
                  const std::function<std::uint64_t()>& readTick, ScheduleState& state) {
  if (!settings.automatic) return false;
  if (settings.daily) {
    if (localHour == settings.hour1 && localMinute == settings.minute1) {
      if (state.DailyFired) return false;
      state.DailyFired = true;
      return true;
    }
    // Cleared by a tick outside the set minute, so repeated ticks within it fire once and the next
    // day can fire again.
    state.DailyFired = false;
    return false;
  }
  if (readTick() <= state.NextIntervalTick) return false;
  state.NextIntervalTick = IntervalMs(settings.hour2, settings.minute2) + readTick();
  return true;
}

}  // namespace kelvash::serverlink
