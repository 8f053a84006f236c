#include "serverlink/refresh_scheduler.h"

#include <gtest/gtest.h>

namespace kelvash::serverlink {
namespace {

ScheduleSettings Daily(int hour, int minute) { return {true, true, hour, minute, 1, 0}; }
ScheduleSettings Interval(int hours, int minutes) { return {true, false, 6, 0, hours, minutes}; }

TEST(RefreshScheduler, DailyFiresOncePerSetMinuteAndAgainAfterIt) {
  ScheduleState state{false, 0};
  const auto tick = [] { return 0u; };
  struct Step {
    int hour, minute;
    bool fires;
  };
  const Step day[] = {{5, 59, false}, {6, 0, true}, {6, 0, false}, {6, 0, false}, {6, 1, false},
                      // the next day, and a clock set back across the set time
                      {6, 0, true}, {7, 30, false}, {5, 0, false}, {6, 0, true}};
  for (const Step& s : day) EXPECT_EQ(ScheduleStep(Daily(6, 0), s.hour, s.minute, tick, state), s.fires) << s.hour << ":" << s.minute;

  // Automatic computation off: nothing fires and nothing changes.
  ScheduleSettings off = Daily(6, 0);
  off.automatic = false;
  state = {false, 0};
  EXPECT_FALSE(ScheduleStep(off, 6, 0, tick, state));
  EXPECT_FALSE(state.DailyFired);
}

TEST(RefreshScheduler, IntervalFiresStrictlyAfterTheDeadlineAndRestartsFromAFreshReading) {
  std::uint32_t now = 1000;
  const auto tick = [&now] { return now; };
  ScheduleState state{false, 1000 + 3600000};
  now = 1000 + 3600000;
  EXPECT_FALSE(ScheduleStep(Interval(1, 0), 0, 0, tick, state)) << "equal to the deadline does not fire";
  now += 1;
  EXPECT_TRUE(ScheduleStep(Interval(1, 0), 0, 0, tick, state));
  EXPECT_EQ(state.NextIntervalTick, now + 3600000);

  // An interval of 0 fires on every tick once the deadline has passed.
  state.NextIntervalTick = now;
  for (int i = 0; i < 3; ++i) {
    now += 2000;
    EXPECT_TRUE(ScheduleStep(Interval(0, 0), 0, 0, tick, state));
  }
  // Switched on long after the deadline: fires at once, then one interval later.
  state.NextIntervalTick = now;
  now += 30u * 24 * 3600 * 1000;  // thirty days
  EXPECT_TRUE(ScheduleStep(Interval(0, 30), 0, 0, tick, state));
  now += 29 * 60000;
  EXPECT_FALSE(ScheduleStep(Interval(0, 30), 0, 0, tick, state));
  now += 60001;
  EXPECT_TRUE(ScheduleStep(Interval(0, 30), 0, 0, tick, state));
}

TEST(RefreshScheduler, ADeadlineThatWrappedPastZeroWaitsForTheCounter) {
  std::uint32_t now = 0xFFFF0000u;
  const auto tick = [&now] { return now; };
  ScheduleState state{false, now + 3600000};  // wraps to a small number
  ASSERT_LT(state.NextIntervalTick, now);
  for (int i = 0; i < 10; ++i) {
    now += 2000;
    EXPECT_FALSE(ScheduleStep(Interval(1, 0), 0, 0, tick, state)) << "tick " << i;
  }
  now = 0xFFFF0000u + 3600001;
  EXPECT_TRUE(ScheduleStep(Interval(1, 0), 0, 0, tick, state));
  EXPECT_EQ(IntervalMs(100, 59), kLongestIntervalMs);
}

}  // namespace
}  // namespace kelvash::serverlink
