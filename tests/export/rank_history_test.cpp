/*
 * Feeds made-up local times into a ranking history and checks what is kept, which computations the
 * chart and the baselines pick, and what survives the stored form. Each test records computations
 * one by one, in the order the plug-in would make them, because every recording can thin out, hold
 * back or drop others. The baselines are then chosen relative to the newest computation kept.
 * Short helpers build the times and turn the chosen computations back into text, so that
 * expectations read as dates. The last tests encode the history, decode it again and damage it on
 * the way.
 */
#include "export/rank_history.h"

#include <gtest/gtest.h>

#include "export/history_time.h"

namespace kelvash::web {
namespace {

// The month is fixed to December 2026; a test that needs another one changes the field afterwards.
// An offset of 480 minutes is UTC+8.
platform::LocalDateTime At(int day, int hour, int minute = 0, int offset = 480) {
  return {2026, 12, day, hour, minute, 0, offset};
}

// For cases where a few seconds decide which computation is chosen.
platform::LocalDateTime AtSecond(int day, int hour, int minute, int second, int offset = 480) {
  return {2026, 12, day, hour, minute, second, offset};
}

// `t` moved by whole seconds, at its own offset.
platform::LocalDateTime Plus(platform::LocalDateTime t, std::int64_t seconds) {
  // Adding the offset turns UTC seconds into seconds of local time, so the days below are split at
  // local midnight.
  const std::int64_t local = UtcSeconds(t) + t.utcOffsetMinutes * 60 + seconds;
  // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
  // gives day -1, which leaves 86399 seconds, or 23:59:59.
  const std::int64_t days = (local >= 0 ? local : local - 86399) / 86400;
  const std::int64_t rest = local - days * 86400;
  // Back from a day number to the date: civil-from-days.
  const std::int64_t z = days + 719468;
  // Days are counted in eras of 400 years, 146097 days each, from a 1 March, so that a leap day
  // falls at the end of its year. The division again rounds down for negative values.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0. For 1 January the day of the year is 306, and (5 * 306 + 2) /
  // 153 gives 10; the next line then gives day 306 - 306 + 1 = 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // 0 to 9 are March to December, 10 and 11 January and February.
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the year that began in March, so they belong to the next calendar
  // year: a day after 31 December 2026 is in 2027.
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// The time of the baseline chosen for the newest computation, to the second, or "none" when the
// history offers none.
std::string TimeOf(const RankHistory& history, Baseline b) {
  const auto at = BaselineComputation(history, b);
  return at ? platform::FormatDateTime(history.Computations[*at].Time) : "none";
}

// One listed character, "A", at the given rank in the first ranking.
ComputedRanks OneRow(std::uint32_t rank, const std::string& name = "A") {
  // A rank that varies between calls makes the rankings differ from one computation to the next; a
  // constant one leaves them unchanged.
  ComputedRanks ranks;
  ranks[0].emplace_back(name, rank);
  return ranks;
}

// Gives times to the minute, so differences in seconds do not show here.
std::vector<std::string> Times(const RankHistory& history, const std::vector<std::size_t>& which) {
  std::vector<std::string> times;
  for (const std::size_t i : which) times.push_back(FormatLocalMinute(history.Computations[i].Time));
  return times;
}

std::vector<std::size_t> All(const RankHistory& history) {
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < history.Computations.size(); ++i) all.push_back(i);
  return all;
}

TEST(RankHistory, TheChartTakesTheLastComputationOfEachLocalDay) {
  struct Case {
    const char* what;
    std::vector<platform::LocalDateTime> computations;
    std::vector<std::string> chart;
  };
  const std::vector<Case> cases = {
      {"a minute either side of midnight", {At(1, 23, 59), At(2, 0, 1)}, {"2026-12-01 23:59", "2026-12-02 00:01"}},
      {"the day's last one only", {At(1, 8), At(1, 20), At(2, 9), At(2, 9, 30)},
       {"2026-12-01 20:00", "2026-12-02 09:30"}},
      // 23:30 at UTC+9 and 00:10 the next day at UTC+8 are 100 minutes apart: two local days.
      {"the local day, whatever the offset", {At(1, 23, 30, 540), At(2, 0, 10, 480)},
       {"2026-12-01 23:30", "2026-12-02 00:10"}},
      {"the same local day at two offsets", {At(1, 20, 0, 540), At(1, 21, 0, 480)}, {"2026-12-01 21:00"}},
      {"one computation", {At(3, 3)}, {"2026-12-03 03:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RankHistory history;
    // The ranks never change here, so the choice rests on the times alone.
    for (const auto& t : c.computations) RecordComputation(history, t, OneRow(1));
    EXPECT_EQ(Times(history, ChartComputations(history)), c.chart);
  }
}

TEST(RankHistory, TheChartShowsNinetyLocalDaysAndTheStoreOneMore) {
  // Daily at 06:00 for 100 days: the chart holds the 90 days up to today, the 91st day back is
  // gone from it; the store keeps that day too, which the computation before the newest kept.
  RankHistory history;
  // The run starts on 1 September and its hundredth day is 9 December. The chart then begins on 11
  // September, 89 days before the newest, and the store on 10 September.
  platform::LocalDateTime t = AtSecond(1, 6, 0, 12);
  t.month = 9;
  for (int day = 0; day < 100; ++day) {
    RecordComputation(history, t, OneRow(static_cast<std::uint32_t>(1 + day % 7)));
    t = Plus(t, kDay);
  }
  // Refers into the history itself, so nothing may be recorded while it is in use.
  const platform::LocalDateTime& newest = history.Computations.back().Time;
  const std::vector<std::size_t> chart = ChartComputations(history);
  ASSERT_EQ(chart.size(), 90u);
  EXPECT_EQ(LocalDay(history.Computations[chart.front()].Time), LocalDay(newest) - 89);
  ASSERT_EQ(history.Computations.size(), 91u);
  EXPECT_EQ(LocalDay(history.Computations.front().Time), LocalDay(newest) - 90);
}

TEST(RankHistory, StaysBoundedHowEverLongItRuns) {
  RankHistory history;
  // Every 30 minutes for 200 days, the rank changing each time.
  platform::LocalDateTime t{2026, 1, 1, 0, 0, 0, 480};
  // 9600 computations in all, of which between 251 and 257 may remain.
  for (int i = 0; i < 200 * 48; ++i) {
    RecordComputation(history, t, OneRow(static_cast<std::uint32_t>(1 + i % 50)));
    t = Plus(t, 30 * 60);
  }
  const std::vector<std::size_t> chart = ChartComputations(history);
  ASSERT_EQ(chart.size(), 90u);
  // The newest computation is always the last of its day so far, so it must close the chart.
  EXPECT_EQ(chart.back(), history.Computations.size() - 1);
  // The last of each hour of 7 days and an hour, the last of each day before that back to 90
  // days, and the few that the computation before the newest kept besides.
  EXPECT_LE(history.Computations.size(), 7u * 24 + 2 + 83 + 4);
  EXPECT_GE(history.Computations.size(), 7u * 24 + 83);
}

// Each case: the computations before the newest, the newest, and the baselines expected.
struct BaselineCase {
  const char* what;
  std::vector<platform::LocalDateTime> earlier;
  platform::LocalDateTime newest;
  // A time to the second, or "none" where no baseline is expected.
  std::string oneDay;
  std::string sevenDays;
};

// Each case gets a history of its own. The earlier computations are recorded in the order listed,
// then the newest, so the baselines are asked for from the newest one's point of view.
void CheckBaselines(const std::vector<BaselineCase>& cases) {
  for (const BaselineCase& c : cases) {
    SCOPED_TRACE(c.what);
    RankHistory history;
    for (const auto& t : c.earlier) RecordComputation(history, t, OneRow(1));
    RecordComputation(history, c.newest, OneRow(1));
    EXPECT_EQ(TimeOf(history, Baseline::OneDay), c.oneDay);
    EXPECT_EQ(TimeOf(history, Baseline::SevenDays), c.sevenDays);
  }
}

TEST(RankHistory, OneDayIsTheComputationNearestTwentyFourHoursBackWithinAnHour) {
  // Looking back from 06:00 on the 12th, the target is 06:00 on the 11th and the window runs from
  // 05:00 to 07:00, both ends included.
  const platform::LocalDateTime now = AtSecond(12, 6, 0, 0);
  // The daily case shows why age alone is not enough: 06:00:43 is three seconds short of a day
  // before 06:00:40, and demanding a full 24 hours would go back to the 10th. At the near end,
  // 07:00:00 is taken, but 07:00:01 is outside, and the choice falls back to the newest that is at
  // least a day old, 04:00.
  CheckBaselines({
      {"a daily schedule a few seconds late or early",
       {AtSecond(10, 6, 0, 41), AtSecond(11, 6, 0, 43)}, AtSecond(12, 6, 0, 40),
       "2026-12-11 06:00:43", "none"},
      {"exactly 24 hours", {Plus(now, -25 * kHour), Plus(now, -24 * kHour), Plus(now, -23 * kHour - 1800)}, now,
       "2026-12-11 06:00:00", "none"},
      // The spring clock change: 06:00 to 06:00 local is 23 hours.
      {"a day of 23 hours", {AtSecond(10, 6, 0, 0, 60), AtSecond(11, 6, 0, 0, 60)}, AtSecond(12, 6, 0, 0, 120),
       "2026-12-11 06:00:00", "none"},
      {"a day of 25 hours", {AtSecond(10, 6, 0, 0, 120), AtSecond(11, 6, 0, 0, 120)}, AtSecond(12, 6, 0, 0, 60),
       "2026-12-11 06:00:00", "none"},
      {"an extra refresh later that day", {AtSecond(11, 6, 0, 41), AtSecond(11, 14, 3, 5)}, AtSecond(12, 6, 0, 40),
       "2026-12-11 06:00:41", "none"},
      {"the window's near end, 23 hours", {Plus(now, -26 * kHour), Plus(now, -23 * kHour)}, now,
       "2026-12-11 07:00:00", "none"},
      {"a second short of it", {Plus(now, -26 * kHour), Plus(now, -23 * kHour + 1)}, now, "2026-12-11 04:00:00",
       "none"},
      {"the window's far end, 25 hours", {Plus(now, -25 * kHour), Plus(now, -22 * kHour)}, now,
       "2026-12-11 05:00:00", "none"},
      {"equally near either side: the older", {Plus(now, -24 * kHour - 1800), Plus(now, -23 * kHour - 1800)}, now,
       "2026-12-11 05:30:00", "none"},
      {"none in the window: the newest a day old or more", {Plus(now, -30 * kHour), Plus(now, -27 * kHour)}, now,
       "2026-12-11 03:00:00", "none"},
      {"none a day old", {Plus(now, -22 * kHour)}, now, "none", "none"},
  });
}

// The choice has three steps: the nearest within an hour of the time a week back, then the nearest
// on that local day, then the newest that is a week old or more. The one-day baseline has no
// middle step.
TEST(RankHistory, SevenDaysIsWithinAnHourOfAWeekBackOrOnThatDay) {
  const platform::LocalDateTime now = AtSecond(12, 6, 0, 0);
  // The target is 06:00 on the 5th. Among 01:00, 10:00 and 23:00 of that day, 10:00 wins, being
  // four hours away against five and seventeen. A second past the window's near end, 07:00:01
  // loses to 05:00:00, which is exactly at the far end.
  CheckBaselines({
      {"exactly 7 days", {Plus(now, -8 * kDay), Plus(now, -7 * kDay), Plus(now, -7 * kDay + 1800)}, now,
       "2026-12-05 06:30:00",
       "2026-12-05 06:00:00"},
      {"the window's near end", {Plus(now, -8 * kDay), Plus(now, -7 * kDay + kHour)}, now, "2026-12-05 07:00:00",
       "2026-12-05 07:00:00"},
      {"the window's far end", {Plus(now, -7 * kDay - kHour), Plus(now, -7 * kDay + kHour + 1)}, now,
       "2026-12-05 07:00:01",
       "2026-12-05 05:00:00"},
      // Nothing within the hour: the computation of that day nearest to the time, even a later one.
      {"that day's computation", {Plus(now, -8 * kDay), AtSecond(5, 22, 0, 0)}, now, "2026-12-05 22:00:00",
       "2026-12-05 22:00:00"},
      {"that day's nearest one", {AtSecond(5, 1, 0, 0), AtSecond(5, 10, 0, 0), AtSecond(5, 23, 0, 0)}, now,
       "2026-12-05 23:00:00",
       "2026-12-05 10:00:00"},
      {"not that day: the newest a week old or more", {AtSecond(3, 6, 0, 0), AtSecond(4, 20, 0, 0)}, now,
       "2026-12-04 20:00:00",
       "2026-12-04 20:00:00"},
  });
}

TEST(RankHistory, HourlyAndDailySchedulesKeepTheirBaselinesAsTheWeeksGoBy) {
  struct Case {
    const char* what;
    std::int64_t every;
    std::vector<int> jitter;  // seconds after the hour, in turn
    std::string oneDay;
    std::string sevenDays;
  };
  // 21 days of computations up to 2026-12-16 16:00 and a few seconds.
  const std::vector<Case> cases = {
      {"hourly", kHour, {41, 43, 40, 45, 39}, "2026-12-15 16:00:41", "2026-12-09 16:00:43"},
      // Past the newest two, the last of each hour is kept: 20 minutes from the time.
      {"every 20 minutes", kHour / 3, {5}, "2026-12-15 15:40:05", "2026-12-09 15:40:05"},
      {"daily", kDay, {41, 43, 40, 45, 39}, "2026-12-15 16:00:41", "2026-12-09 16:00:39"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RankHistory history;
    const platform::LocalDateTime end = AtSecond(16, 16, 0, 0);
    std::size_t n = 0;
    // n counts computations and picks the jitter. In the daily case the run ends with n = 21; a
    // day back is n = 20, which has jitter 41, and a week back is n = 14, which has 39. These are
    // the seconds expected above.
    for (std::int64_t at = -21 * kDay; at <= 0; at += c.every, ++n) {
      RecordComputation(history, Plus(end, at + c.jitter[n % c.jitter.size()]), OneRow(1));
    }
    EXPECT_EQ(TimeOf(history, Baseline::OneDay), c.oneDay);
    EXPECT_EQ(TimeOf(history, Baseline::SevenDays), c.sevenDays);
  }
}

TEST(RankHistory, TheBaselinesOfAYoungHistory) {
  RankHistory young;
  RecordComputation(young, At(1, 10), OneRow(1));
  EXPECT_FALSE(BaselineComputation(young, Baseline::Previous));
  // An hour after the first: enough for a previous computation, too little for one a day or a week
  // back.
  RecordComputation(young, At(1, 11), OneRow(1));
  EXPECT_EQ(BaselineComputation(young, Baseline::Previous), 0u);
  EXPECT_FALSE(BaselineComputation(young, Baseline::OneDay));
  EXPECT_FALSE(BaselineComputation(young, Baseline::SevenDays));
}

// The history after a run of computations, each at its time: the times kept, and the newest
// computation's 1天 and 7天.
struct ClockRun {
  std::vector<std::string> times;
  std::string oneDay;
  std::string sevenDays;
  // What each call returned, one flag for each time given. A computation may be recorded and
  // dropped later, so a true flag does not promise that its time is among the times kept.
  std::vector<bool> recorded;
};

ClockRun RunClock(const std::vector<platform::LocalDateTime>& times) {
  RankHistory history;
  ClockRun run;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // A different rank for each computation, so no two in the run are alike.
    run.recorded.push_back(RecordComputation(history, times[i], OneRow(static_cast<std::uint32_t>(1 + i))));
  }
  run.times = Times(history, All(history));
  run.oneDay = TimeOf(history, Baseline::OneDay);
  run.sevenDays = TimeOf(history, Baseline::SevenDays);
  return run;
}

// Both ends are included, at 06:00 in December.
std::vector<platform::LocalDateTime> Daily(int from, int to) {
  std::vector<platform::LocalDateTime> days;
  for (int day = from; day <= to; ++day) days.push_back(At(day, 6));
  return days;
}

TEST(RankHistory, OneComputationAtAWrongTimeLosesNothingButItself) {
  // The same days without any wrong reading: the yardstick for the two runs that follow.
  const ClockRun right = RunClock([] {
    auto t = Daily(1, 10);
    t.push_back(At(11, 6));
    return t;
  }());
  {
    SCOPED_TRACE("a clock set back to 2000, then right again");
    auto times = Daily(1, 10);
    times.push_back({2000, 1, 1, 0, 0, 30, 480});
    times.push_back(At(11, 6));
    const ClockRun run = RunClock(times);
    EXPECT_EQ(run.times, right.times);
    EXPECT_EQ(run.oneDay, "2026-12-10 06:00:00");
    EXPECT_EQ(run.sevenDays, "2026-12-04 06:00:00");
    // Index 10 is the reading from 2000, after the ten daily ones; it is held back instead of
    // stored.
    EXPECT_FALSE(run.recorded[10]);
  }
  {
    SCOPED_TRACE("a time a year ahead, then right again");
    auto times = Daily(1, 10);
    // This time lies ahead, so it becomes the newest, and seen from it the ten real days are far
    // older than the chart's 90. They must still be there when the right time returns.
    times.push_back({2027, 11, 21, 12, 0, 0, 480});
    times.push_back(At(11, 6));
    const ClockRun run = RunClock(times);
    EXPECT_EQ(run.times, right.times);
    EXPECT_EQ(run.oneDay, "2026-12-10 06:00:00");
    EXPECT_EQ(run.sevenDays, "2026-12-04 06:00:00");
  }
  {
    SCOPED_TRACE("95 days, a time a year ahead, then right again");
    RankHistory history;
    platform::LocalDateTime t = At(1, 6);
    t.month = 9;
    // Ends with t one day past the last computation: that one is on 4 December and t on the 5th.
    for (int day = 0; day < 95; ++day, t = Plus(t, kDay)) RecordComputation(history, t, OneRow(1));
    const std::vector<std::string> before = Times(history, ChartComputations(history));
    RecordComputation(history, {2027, 11, 21, 12, 0, 0, 480}, OneRow(1));
    // 07:00 on 4 December, an hour after the last right computation, so it takes that day's place
    // in the chart.
    RecordComputation(history, Plus(t, -kDay + kHour), OneRow(2));
    std::vector<std::string> after = Times(history, ChartComputations(history));
    after.pop_back();  // the one at the right time again, on the same day as the last before
    // 90 days less the one just removed. The remaining 89 must be the chart's earlier days, none
    // lost to the reading from 2027.
    ASSERT_EQ(after.size(), 89u);
    EXPECT_EQ(after, std::vector<std::string>(before.begin(), before.end() - 1));
  }
}

TEST(RankHistory, AClockSetBackIsBelievedOnceItKeepsToItsTimeForAnHour) {
  // Recorded ahead of time: a clock that ran some hours fast, then put right at 08:10.
  const ClockRun run = RunClock({At(5, 8), At(5, 9), At(5, 10), At(5, 11), At(5, 8, 10), At(5, 8, 40), At(5, 9, 10)});
  // 08:10 and 08:40 are held back, as several recorded computations lie ahead of them. 09:10 is a
  // full hour after the first one held back, so the new time is accepted.
  EXPECT_EQ(run.recorded, (std::vector<bool>{true, true, true, true, false, false, true}));
  // Accepting 09:10 drops 10:00 and 11:00, which now lie in the future. The two held back are not
  // added afterwards.
  EXPECT_EQ(run.times, (std::vector<std::string>{"2026-12-05 08:00", "2026-12-05 09:00", "2026-12-05 09:10"}));
  // Only the newest ahead: dropped at once. The same time again is one more computation.
  EXPECT_EQ(RunClock({At(5, 8), At(5, 11), At(5, 9), At(5, 9)}).times,
            (std::vector<std::string>{"2026-12-05 08:00", "2026-12-05 09:00", "2026-12-05 09:00"}));
  // Held back, then the clock is right again: nothing held back is left to confirm it later.
  EXPECT_EQ(RunClock({At(5, 8), At(5, 9), At(5, 10), At(4, 1), At(5, 11), At(4, 2)}).recorded,
            (std::vector<bool>{true, true, true, false, true, false}));
}

TEST(RankHistory, SharedNamesAreKeptApartByTheirPlaceAmongThem) {
  RankHistory history;
  ComputedRanks first;
  // DUP stands twice in one ranking, with the ranks 1 and 3; nothing but the order tells the two
  // rows apart.
  first[3] = {{"DUP", 1}, {"X", 2}, {"DUP", 3}};
  RecordComputation(history, At(1, 1), first);
  ComputedRanks second;
  second[3] = {{"X", 1}, {"DUP", 2}};
  RecordComputation(history, At(1, 2), second);
  // Ranks come back grouped by name, in the order of the rows, so the k-th rank belongs to the
  // k-th row of that name.
  EXPECT_EQ(RanksAt(history, 0)[3].at("DUP"), (std::vector<int>{1, 3}));
  EXPECT_EQ(RanksAt(history, 1)[3].at("DUP"), (std::vector<int>{2}));
  // A name that was not listed has no entry, so it has to be looked up with count, not at.
  EXPECT_EQ(RanksAt(history, 1)[3].count("Y"), 0u);
}

TEST(RankHistory, EncodesAndDecodesAndTakesAnyDamageForNoHistory) {
  RankHistory history;
  ComputedRanks ranks;
  ranks[0] = {{"\xd5\xc5\xc8\xfd", 1}, {"B", 2}, {"B", 2}};
  // 40000 is above 32767, so a rank squeezed into a signed 16-bit field would come back wrong.
  ranks[13] = {{"Z", 40000}};
  // A negative offset has to keep its sign through the store.
  RecordComputation(history, At(1, 1, 0, -300), ranks);
  ranks[0] = {{"B", 1}};
  RecordComputation(history, At(2, 1), ranks);
  RecordComputation(history, At(2, 2), ranks);
  RecordComputation(history, At(2, 3), ranks);
  // Earlier than all four recorded computations, so it fills HeldBackSince and adds no fifth.
  RecordComputation(history, At(1, 5), ranks);  // held back
  // Eight different bytes with the top bit set, so a lost byte, a changed order or a narrower
  // field would show.
  history.PublishedFingerprint = 0xFEDCBA9876543210ull;
  history.NewestAddedByLastExport = true;
  const std::string bytes = EncodeHistory(history);
  ASSERT_EQ(bytes.substr(0, 4), "KVRH");

  const std::optional<RankHistory> decoded = DecodeHistory(bytes);
  ASSERT_TRUE(decoded.has_value());
  // Encoding the decoded history again gives the same bytes, which covers the fields not checked
  // one by one below.
  EXPECT_EQ(EncodeHistory(*decoded), bytes);
  EXPECT_EQ(decoded->Computations[0].Time.utcOffsetMinutes, -300);
  EXPECT_EQ(decoded->PublishedFingerprint, 0xFEDCBA9876543210ull);
  EXPECT_TRUE(decoded->NewestAddedByLastExport);
  ASSERT_TRUE(decoded->HeldBackSince.has_value());
  EXPECT_EQ(FormatLocalMinute(*decoded->HeldBackSince), "2026-12-01 05:00");
  EXPECT_EQ(RanksAt(*decoded, 0)[0].at("B"), (std::vector<int>{2, 2}));
  // Unchanged over several computations: one run in the store.
  EXPECT_EQ(RanksAt(*decoded, 3)[0].at("B"), (std::vector<int>{1}));
  // This ranking was the same in all four computations and must be found at the second and at the
  // last alike.
  EXPECT_EQ(RanksAt(*decoded, 1)[13].at("Z"), std::vector<int>{40000});
  EXPECT_EQ(RanksAt(*decoded, 3)[13].at("Z"), std::vector<int>{40000});

  // Each shorter piece is refused, from nothing at all up to one byte missing.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeHistory(bytes.substr(0, cut))) << cut;
  // One bit is flipped in each byte in turn. Damage inside a name, a rank or the fingerprint would
  // still look well formed, so the format has to notice it by more than its structure.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeHistory(damaged)) << at;
  }
  EXPECT_FALSE(DecodeHistory(bytes + "x"));
  EXPECT_FALSE(DecodeHistory("{\"format\":\"kelvash-rankings\"}"));
  // An empty history is a valid one and differs from having no history: it decodes to a value.
  EXPECT_TRUE(DecodeHistory(EncodeHistory(RankHistory{})).has_value());
}

TEST(RankHistory, TheStoreNeverGrowsPastWhatIsReadBack) {
  RankHistory history;
  for (int day = 1; day <= 30; ++day) {
    ComputedRanks ranks;
    // 7 has no common factor with 300, so the 200 names of a day are distinct. Each day shifts
    // them by one, from N1 at the top on day 1 to N2 on day 2, so the rankings change daily and
    // the store grows with every computation.
    for (std::uint32_t i = 0; i < 200; ++i) ranks[0].emplace_back("N" + std::to_string((i * 7 + day) % 300), i + 1);
    RecordComputation(history, At(day, 6), ranks);
  }
  const std::size_t whole = EncodeHistory(history).size();
  const std::size_t limit = whole / 3;
  // A copy, because EncodeHistoryWithin removes computations from the history it is given.
  RankHistory bounded = history;
  const std::string bytes = EncodeHistoryWithin(bounded, limit);
  EXPECT_LE(bytes.size(), limit);
  EXPECT_EQ(DecodeHistory(bytes).has_value(), true);
  // The oldest went; the newest are all there.
  ASSERT_LT(bounded.Computations.size(), history.Computations.size());
  // Fitting the limit by throwing nearly everything away would not do.
  EXPECT_GT(bounded.Computations.size(), 2u);
  const std::vector<std::string> all = Times(history, All(history));
  EXPECT_EQ(Times(bounded, All(bounded)),
            std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(bounded.Computations.size()), all.end()));
  // Within the limit, nothing goes.
  RankHistory whole_ = history;
  EXPECT_EQ(EncodeHistoryWithin(whole_, whole).size(), whole);
}

}  // namespace
}  // namespace kelvash::web
