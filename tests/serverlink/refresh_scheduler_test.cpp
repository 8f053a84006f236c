#include "serverlink/refresh_scheduler.h"

#include <gtest/gtest.h>

#include <functional>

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

using Tick = std::uint64_t;

// The tick counter moves on by a millisecond at every reading, as the real one may between two
// readings within a step.
struct CountingTicks {
  Tick next;
  std::function<Tick()> Reader() {
    return [this] { return next++; };
  }
};

TEST(RefreshScheduler, IntervalFiresStrictlyAfterTheDeadlineAndRestartsFromAFreshReading) {
  constexpr Tick kDeadline = 1000 + 3600000;
  CountingTicks ticks{kDeadline};
  ScheduleState state{false, kDeadline};
  EXPECT_FALSE(ScheduleStep(Interval(1, 0), 0, 0, ticks.Reader(), state)) << "equal to the deadline does not fire";
  // Reads kDeadline + 1, which has passed, then kDeadline + 2 for the new deadline.
  EXPECT_TRUE(ScheduleStep(Interval(1, 0), 0, 0, ticks.Reader(), state));
  EXPECT_EQ(state.NextIntervalTick, kDeadline + 2 + 3600000) << "restarts from a reading of its own";

  // An interval of 0 fires on every tick once the deadline has passed.
  state.NextIntervalTick = ticks.next;
  for (int i = 0; i < 3; ++i) {
    ticks.next += 2000;
    EXPECT_TRUE(ScheduleStep(Interval(0, 0), 0, 0, ticks.Reader(), state));
  }
}

TEST(RefreshScheduler, AStaleDeadlineFiresAtOnceHoweverLongAgoItPassed) {
  constexpr Tick kDay = 24u * 3600 * 1000;
  for (const Tick days : {Tick{30}, Tick{46}, Tick{200}}) {
    // Start-up set the deadline an hour ahead; the daily schedule ran for `days`, then the interval
    // schedule was chosen.
    CountingTicks ticks{1000};
    ScheduleState state{false, ticks.Reader()() + 3600000};
    for (Tick day = 0; day < days; ++day) {
      ticks.next += kDay;
      ScheduleStep(Daily(6, 0), 6, 0, ticks.Reader(), state);
    }
    EXPECT_TRUE(ScheduleStep(Interval(0, 30), 0, 0, ticks.Reader(), state)) << days << " days";
    ticks.next += 29 * 60000;
    EXPECT_FALSE(ScheduleStep(Interval(0, 30), 0, 0, ticks.Reader(), state)) << days << " days";
    ticks.next += 60000;
    EXPECT_TRUE(ScheduleStep(Interval(0, 30), 0, 0, ticks.Reader(), state)) << days << " days";
  }
}

// Past the 32-bit counter's limit (about 49.7 days of running) the deadline neither wraps to a
// small number nor fires early: it waits for the counter.
TEST(RefreshScheduler, ADeadlineBeyondThirtyTwoBitsWaitsForTheCounter) {
  Tick now = 0xFFFF0000u;
  const auto tick = [&now] { return now; };
  ScheduleState state{false, now + 3600000};
  ASSERT_GT(state.NextIntervalTick, Tick{0xFFFFFFFFu});
  for (int i = 0; i < 10; ++i) {
    now += 2000;
    EXPECT_FALSE(ScheduleStep(Interval(1, 0), 0, 0, tick, state)) << "tick " << i;
  }
  now = Tick{0xFFFF0000u} + 3600000;
  EXPECT_FALSE(ScheduleStep(Interval(1, 0), 0, 0, tick, state));
  now += 1;
  EXPECT_TRUE(ScheduleStep(Interval(1, 0), 0, 0, tick, state));
  EXPECT_EQ(state.NextIntervalTick, now + 3600000);
  EXPECT_EQ(IntervalMs(100, 59), kLongestIntervalMs);
}

}  // namespace
}  // namespace kelvash::serverlink
