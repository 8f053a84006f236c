#pragma once
// The ranks that earlier computations gave, kept in the export folder so that movement can be
// measured since yesterday and last week and each character's rank drawn over the last 90 days.
//
// What is kept: the newest computation and the one before it; within the last 24 hours the last
// computation of each local hour, plus the newest one at least 24 hours and at least 7 days old;
// and the last computation of each of the last 90 local days. However long the program runs,
// that is at most some 120 computations, each holding at most one rank per listed character.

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

struct HistoryStamp {
  platform::LocalDateTime Time;
  // What index.html held once this computation was published; an export cut short before the
  // page was replaced leaves a newest computation that players never saw.
  std::uint64_t PageFingerprint = 0;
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
};

// One computation's rows per ranking, in list order: name bytes and competition rank.
using ComputedRanks = std::array<std::vector<std::pair<std::string, std::uint32_t>>, ranking::kRankingCategoryCount>;

ComputedRanks RanksOf(const ExportSnapshot& snapshot);

// The store's bytes: a little-endian file of this program's own layout, checked on reading.
std::string EncodeHistory(const RankHistory& history);
// nullopt for anything that is not a whole, consistent store of ours.
std::optional<RankHistory> DecodeHistory(std::string_view bytes);

// Adds the computation as the newest, then lets go of what is no longer kept. Computations after
// its time are dropped first: the clock was set back, and what it recorded ahead of the real time
// is taken for the future. One of the same time is an earlier computation of that second.
void RecordComputation(RankHistory& history, const HistoryStamp& stamp, const ComputedRanks& ranks);
void DropNewest(RankHistory& history);

// The computation that a baseline of the newest one stands for; nullopt when the history does not
// reach back that far.
std::optional<std::size_t> BaselineComputation(const RankHistory& history, Baseline baseline);
// The ranks of one computation, as the movement reads them.
PreviousRanks RanksAt(const RankHistory& history, std::size_t computation);
// The computations a rank chart shows: the last of each local day, the newest last.
std::vector<std::size_t> ChartComputations(const RankHistory& history);

std::uint64_t Fingerprint(std::string_view bytes);

}  // namespace kelvash::web
