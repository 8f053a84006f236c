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

std::optional<platform::LocalDateTime> NextScheduledComputation(const ScheduleSettings& settings,
                                                                const ScheduleState& state,
                                                                const platform::LocalDateTime& now,
                                                                std::uint64_t nowTick) {
  if (!settings.automatic) return std::nullopt;
  if (settings.daily) {
    platform::LocalDateTime at = now;
    at.hour = settings.hour1;
    at.minute = settings.minute1;
    at.second = 0;
    const int nowMinutes = now.hour * 60 + now.minute, setMinutes = settings.hour1 * 60 + settings.minute1;
    const bool today = setMinutes > nowMinutes || (setMinutes == nowMinutes && !state.DailyFired);
    return today ? at : platform::AddSeconds(at, 24 * 60 * 60);
  }
  const std::uint64_t left = state.NextIntervalTick > nowTick ? state.NextIntervalTick - nowTick : 0;
  return platform::AddSeconds(now, static_cast<long long>(left / 1000));
}

}  // namespace kelvash::serverlink
