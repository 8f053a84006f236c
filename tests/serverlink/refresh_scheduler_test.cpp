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

TEST(RefreshScheduler, SaysWhenItComputesNext) {
  using platform::LocalDateTime;
  const auto at = [](int year, int month, int day, int hour, int minute, int second) {
    return LocalDateTime{year, month, day, hour, minute, second, 480};
  };
  ScheduleSettings off = Daily(6, 0);
  off.automatic = false;
  struct Case {
    ScheduleSettings settings;
    ScheduleState state;
    LocalDateTime now;
    Tick tick;
    std::optional<LocalDateTime> next;
  };
  const Case cases[] = {
      {off, {false, 0}, at(2026, 12, 15, 5, 0, 0), 0, std::nullopt},
      {Daily(6, 0), {false, 0}, at(2026, 12, 15, 5, 59, 59), 0, at(2026, 12, 15, 6, 0, 0)},
      // In the set minute: still to come until the step has fired for it.
      {Daily(6, 0), {false, 0}, at(2026, 12, 15, 6, 0, 30), 0, at(2026, 12, 15, 6, 0, 0)},
      {Daily(6, 0), {true, 0}, at(2026, 12, 15, 6, 0, 30), 0, at(2026, 12, 16, 6, 0, 0)},
      {Daily(6, 0), {false, 0}, at(2026, 12, 15, 6, 1, 0), 0, at(2026, 12, 16, 6, 0, 0)},
      // Across the end of a month, of a year, and of February in a leap year.
      {Daily(6, 0), {true, 0}, at(2026, 11, 30, 23, 0, 0), 0, at(2026, 12, 1, 6, 0, 0)},
      {Daily(0, 0), {true, 0}, at(2026, 12, 31, 0, 0, 5), 0, at(2027, 1, 1, 0, 0, 0)},
      {Daily(6, 0), {true, 0}, at(2028, 2, 28, 7, 0, 0), 0, at(2028, 2, 29, 6, 0, 0)},
      // The interval: when the deadline passes, by the clock; now once it has passed.
      {Interval(1, 0), {false, 3600000 + 5000}, at(2026, 12, 15, 9, 0, 0), 5000, at(2026, 12, 15, 10, 0, 0)},
      {Interval(2, 30), {false, 9000000}, at(2026, 12, 31, 23, 30, 0), 1800000, at(2027, 1, 1, 1, 30, 0)},
      {Interval(1, 0), {false, 5000}, at(2026, 12, 15, 9, 0, 0), 7000, at(2026, 12, 15, 9, 0, 0)},
      {Interval(100, 59), {false, 1000 + kLongestIntervalMs}, at(2026, 12, 15, 9, 8, 7), 1000, at(2026, 12, 19, 14, 7, 7)},
  };
  for (const Case& c : cases) {
    const auto next = NextScheduledComputation(c.settings, c.state, c.now, c.tick);
    EXPECT_EQ(next ? platform::FormatDateTime(*next) : "none", c.next ? platform::FormatDateTime(*c.next) : "none")
        << platform::FormatDateTime(c.now) << (c.settings.daily ? " daily" : " interval");
  }
}

}  // namespace
}  // namespace kelvash::serverlink
