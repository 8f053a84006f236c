#include "export/rank_history.h"

#include <gtest/gtest.h>

#include "export/history_time.h"

namespace kelvash::web {
namespace {

platform::LocalDateTime At(int day, int hour, int minute = 0, int offset = 480) {
  return {2026, 12, day, hour, minute, 0, offset};
}

// One listed character, "A", at the given rank in the first ranking.
ComputedRanks OneRow(std::uint32_t rank, const std::string& name = "A") {
  ComputedRanks ranks;
  ranks[0].emplace_back(name, rank);
  return ranks;
}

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
    for (const auto& t : c.computations) RecordComputation(history, {t, 0}, OneRow(1));
    EXPECT_EQ(Times(history, ChartComputations(history)), c.chart);
  }
}

TEST(RankHistory, KeepsNinetyDaysAndStaysBoundedHowEverLongItRuns) {
  RankHistory history;
  // Hourly for 200 days, the rank changing each time.
  platform::LocalDateTime t{2026, 1, 1, 0, 0, 0, 480};
  for (int day = 0; day < 200; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      t.hour = hour;
      RecordComputation(history, {t, 0}, OneRow(static_cast<std::uint32_t>(1 + (day * 24 + hour) % 50)));
    }
    if (!IsValidDate(t.year, t.month, ++t.day)) {
      t.day = 1;
      ++t.month;
    }
  }
  const std::vector<std::size_t> chart = ChartComputations(history);
  ASSERT_EQ(chart.size(), 90u);
  EXPECT_EQ(LocalDay(history.Computations[chart.front()].Time), LocalDay(history.Computations.back().Time) - 89);
  EXPECT_EQ(chart.back(), history.Computations.size() - 1);
  // 90 days, the last 24 hours, the previous one and the two baselines at most.
  EXPECT_LE(history.Computations.size(), 90u + 25u + 3u);
  EXPECT_GE(history.Computations.size(), 90u + 23u);
}

TEST(RankHistory, BaselinesAreTheNewestComputationsOldEnough) {
  RankHistory history;
  for (int day = 1; day <= 10; ++day) {
    for (int hour = 0; hour < 24; ++hour) RecordComputation(history, {At(day, hour), 0}, OneRow(1));
  }
  RecordComputation(history, {At(11, 10, 30), 0}, OneRow(1));
  auto time = [&](Baseline b) {
    const auto at = BaselineComputation(history, b);
    return at ? FormatLocalMinute(history.Computations[*at].Time) : "none";
  };
  EXPECT_EQ(time(Baseline::Previous), "2026-12-10 23:00");
  EXPECT_EQ(time(Baseline::OneDay), "2026-12-10 10:00");
  // Older than a day only the last of each day is kept: the newest at least 7 days old.
  EXPECT_EQ(time(Baseline::SevenDays), "2026-12-03 23:00");

  RankHistory young;
  RecordComputation(young, {At(1, 10), 0}, OneRow(1));
  EXPECT_FALSE(BaselineComputation(young, Baseline::Previous));
  RecordComputation(young, {At(1, 11), 0}, OneRow(1));
  EXPECT_EQ(BaselineComputation(young, Baseline::Previous), 0u);
  EXPECT_FALSE(BaselineComputation(young, Baseline::OneDay));
  EXPECT_FALSE(BaselineComputation(young, Baseline::SevenDays));
}

TEST(RankHistory, AClockSetBackDropsWhatItHadRecordedAhead) {
  RankHistory history;
  RecordComputation(history, {At(5, 8), 0}, OneRow(3));
  RecordComputation(history, {At(5, 10), 0}, OneRow(2));
  RecordComputation(history, {At(5, 11), 0}, OneRow(1));
  // The clock is put back to 09:00: 10:00 and 11:00 were the future.
  RecordComputation(history, {At(5, 9), 0}, OneRow(4));
  EXPECT_EQ(Times(history, All(history)), (std::vector<std::string>{"2026-12-05 08:00", "2026-12-05 09:00"}));
  EXPECT_EQ(RanksAt(history, 0)[0].at("A"), std::vector<int>{3});
  // The same time again is one more computation of that minute.
  RecordComputation(history, {At(5, 9), 0}, OneRow(5));
  EXPECT_EQ(history.Computations.size(), 3u);
  EXPECT_EQ(RanksAt(history, 2)[0].at("A"), std::vector<int>{5});
}

TEST(RankHistory, SharedNamesAreKeptApartByTheirPlaceAmongThem) {
  RankHistory history;
  ComputedRanks first;
  first[3] = {{"DUP", 1}, {"X", 2}, {"DUP", 3}};
  RecordComputation(history, {At(1, 1), 0}, first);
  ComputedRanks second;
  second[3] = {{"X", 1}, {"DUP", 2}};
  RecordComputation(history, {At(1, 2), 0}, second);
  EXPECT_EQ(RanksAt(history, 0)[3].at("DUP"), (std::vector<int>{1, 3}));
  EXPECT_EQ(RanksAt(history, 1)[3].at("DUP"), (std::vector<int>{2}));
  EXPECT_EQ(RanksAt(history, 1)[3].count("Y"), 0u);
}

TEST(RankHistory, EncodesAndDecodesAndTakesAnyDamageForNoHistory) {
  RankHistory history;
  ComputedRanks ranks;
  ranks[0] = {{"\xd5\xc5\xc8\xfd", 1}, {"B", 2}, {"B", 2}};
  ranks[13] = {{"Z", 40000}};
  RecordComputation(history, {At(1, 1, 0, -300), 77}, ranks);
  ranks[0] = {{"B", 1}};
  RecordComputation(history, {At(2, 1), 0xFEDCBA9876543210ull}, ranks);
  const std::string bytes = EncodeHistory(history);
  ASSERT_EQ(bytes.substr(0, 4), "KVRH");

  const std::optional<RankHistory> decoded = DecodeHistory(bytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(EncodeHistory(*decoded), bytes);
  EXPECT_EQ(decoded->Computations[0].Time.utcOffsetMinutes, -300);
  EXPECT_EQ(decoded->Computations[1].PageFingerprint, 0xFEDCBA9876543210ull);
  EXPECT_EQ(RanksAt(*decoded, 0)[0].at("B"), (std::vector<int>{2, 2}));
  EXPECT_EQ(RanksAt(*decoded, 1)[13].at("Z"), std::vector<int>{40000});

  for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeHistory(bytes.substr(0, cut))) << cut;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    EXPECT_FALSE(DecodeHistory(damaged)) << at;
  }
  EXPECT_FALSE(DecodeHistory(bytes + "x"));
  EXPECT_FALSE(DecodeHistory("{\"format\":\"kelvash-rankings\"}"));
  EXPECT_TRUE(DecodeHistory(EncodeHistory(RankHistory{})).has_value());
}

}  // namespace
}  // namespace kelvash::web
