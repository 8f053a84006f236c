#pragma once
// The ranks that earlier computations gave, kept in the export folder so that movement can be
// measured since yesterday and last week and each character's rank drawn over the last 90 days.
//
// What is kept: the newest computation and the one before it; the last computation of each hour
// of the last 7 days and 1 hour (the 1天 and 7天 baselines, now and as time moves on, are taken
// from these); the baselines the newest computation uses; and the last computation of each of the
// last 90 local days. Whatever the schedule, that is at most some 265 computations, each holding
// at most one rank per listed character. What the computation before the newest kept is kept as
// well, so that one computation at a wrong time cannot cut the history short.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/ranking_snapshot.h"
#include "platform/clock.h"
#include "ranking/ranking_lists.h"

namespace kelvash::web {

inline constexpr std::string_view kHistoryStoreFileName = "rankings-history.dat";
inline constexpr int kHistoryDays = 90;
// How far either side of exactly 1 or 7 days before the newest a baseline may lie: a daily
// schedule drifts by seconds, a clock change makes a day of 23 or 25 hours.
inline constexpr std::int64_t kBaselineToleranceSeconds = 60 * 60;

struct HistoryStamp {
  platform::LocalDateTime Time;
};

// A character as the movement matches it: the k-th row (from 0) bearing these name bytes.
struct RankedCharacter {
  std::string NameGbk;
  std::uint32_t Occurrence = 0;
  bool operator==(const RankedCharacter&) const = default;
};

struct RankingHistory {
  std::vector<RankedCharacter> Characters;
  // Per computation, each character's competition rank then; 0 where it was not listed.
  std::vector<std::vector<std::uint32_t>> Ranks;  // [computation][character]
};

struct RankHistory {
  std::vector<HistoryStamp> Computations;  // oldest first
  std::array<RankingHistory, ranking::kRankingCategoryCount> Rankings;
  // The fingerprint of the page data that the export which wrote this store went on to publish,
  // and whether that export added the newest computation: when the data in the folder is not
  // that one, the export was cut short, and a computation it added was never shown.
  std::uint64_t PublishedFingerprint = 0;
  bool NewestAddedByLastExport = false;
  // The first of the computations in a row, since the last one recorded, that came with a time
  // before the history's newest ones; see RecordComputation.
  std::optional<platform::LocalDateTime> HeldBackSince;
};

// One computation's rows per ranking, in list order: name bytes and competition rank.
using ComputedRanks = std::array<std::vector<std::pair<std::string, std::uint32_t>>, ranking::kRankingCategoryCount>;

ComputedRanks RanksOf(const ExportSnapshot& snapshot);

// The store's bytes: a little-endian file of this program's own layout, checked on reading.
std::string EncodeHistory(const RankHistory& history);
// The same, first letting go of the oldest computations while the bytes would exceed `limit`: the
// store never grows past what the next export reads back. The two newest are always kept.
std::string EncodeHistoryWithin(RankHistory& history, std::size_t limit);
// nullopt for anything that is not a whole, consistent store of ours.
std::optional<RankHistory> DecodeHistory(std::string_view bytes);

// Records a computation made at the clock's time, unless the clock looks wrong. Returns whether it
// was recorded.
//  - A time at or after the newest one's: recorded.
//  - A time before only the newest one's: that one ran ahead (a clock or a --time set forward by
//    mistake) and is dropped; this one is recorded.
//  - A time before two or more: the clock may be the one that is wrong (set back, or not yet
//    synchronized), so the computation is held back and the history stays as it is. Once the
//    computations have kept to the earlier time for an hour (its own clock's hour), the clock is
//    believed: the computations after it were recorded ahead of time and go.
bool RecordComputation(RankHistory& history, const platform::LocalDateTime& time, const ComputedRanks& ranks);
// Adds the computation as the newest, whatever its time, after letting go of those after it.
void AddComputation(RankHistory& history, const platform::LocalDateTime& time, const ComputedRanks& ranks);
// How many computations are later than `time`.
std::size_t CountAfter(const RankHistory& history, const platform::LocalDateTime& time);
void DiscardAfter(RankHistory& history, const platform::LocalDateTime& time);
void DropNewest(RankHistory& history);

// The computation that a baseline of the newest one stands for; nullopt when the history does not
// reach back that far.
//  - 1天: the computation nearest to 24 hours before, within the tolerance either side; without
//    one there, the newest at least 24 hours older.
//  - 7天: the computation nearest to 7 × 24 hours before, within the tolerance; without one there,
//    the one nearest to that time on its local day (a schedule less often than hourly keeps one a
//    day); without one either, the newest at least 7 days older.
std::optional<std::size_t> BaselineComputation(const RankHistory& history, Baseline baseline);
// The ranks of one computation, as the movement reads them.
PreviousRanks RanksAt(const RankHistory& history, std::size_t computation);
// The computations a rank chart shows: the last of each local day, the newest last.
std::vector<std::size_t> ChartComputations(const RankHistory& history);

std::uint64_t Fingerprint(std::string_view bytes);

}  // namespace kelvash::web
