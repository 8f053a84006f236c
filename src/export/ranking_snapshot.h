#pragma once
// The rankings as the web export shows them: each list's rows with the texts of the window's grid
// in UTF-8, and each row's movement against each baseline that the history reaches.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "ranking/ranking_lists.h"
#include "ranking/show_ranking.h"

namespace kelvash::web {

struct ExportInfo {
  platform::LocalDateTime ComputedAt;
  std::int32_t MinLevel = 0;
  std::int32_t MaxLevel = 0;
  std::int32_t MaxCount = 0;
  std::string Title = "\xE6\x8E\x92\xE8\xA1\x8C\xE6\xA6\x9C";  // UTF-8 "排行榜", or [Export] Title=
  // When the plug-in's schedule computes next; nullopt when no schedule is on, or none is known.
  std::optional<platform::LocalDateTime> NextComputation = std::nullopt;
};

// What a row's movement is measured against: the previous computation, the newest computation at
// least 24 hours older than this one, or at least 7 days older.
enum class Baseline { Previous = 0, OneDay = 1, SevenDays = 2 };
inline constexpr std::size_t kBaselineCount = 3;

enum class MoveKind { New, Same, Up, Down };

struct Movement {
  MoveKind Kind = MoveKind::New;
  int Places = 0;  // how far up or down; 0 for New and Same
};

struct ExportRow {
  int Rank = 0;  // competition rank: 1 + the rows of this ranking with a strictly greater key
  std::string NameGbk;  // the entry's bytes: what the next export matches by
  std::string Name;     // UTF-8
  std::string Profession;
  std::string Gender;
  std::uint32_t Value = 0;
  // What decides the order among equal values (the level, or the level-progress counter in the
  // level rankings), set only where a neighbouring row has the same value: there the rank cannot
  // be told from the value alone.
  std::optional<std::uint32_t> TieBreaker;
  // Per baseline; nullopt when the history does not reach that baseline.
  std::array<std::optional<Movement>, kBaselineCount> Moves;
};

struct ExportRanking {
  int Index = 0;
  std::string Key;  // "Overall", ...
  std::string Caption;
  std::array<std::string, ranking::kGridColumnCount> Columns;  // the grid's header row
  bool TiesByProgress = false;  // the tie-breaker is the level-progress counter, else the level
  std::vector<ExportRow> Rows;
  // Per row, which of its shown name's arrays in history/<Index>.json is its own (-1 for none);
  // empty where that is simply the k-th for the k-th row bearing the name (HistoryArraysOfRows).
  std::vector<int> HistoryArrays;
};

struct ExportSnapshot {
  ExportInfo Info;
  std::array<ExportRanking, ranking::kRankingCategoryCount> Rankings;
  // When each baseline was computed; nullopt when the history does not reach it.
  std::array<std::optional<platform::LocalDateTime>, kBaselineCount> BaselineTimes;
  Baseline DefaultBaseline = Baseline::Previous;
};

// Per ranking and name bytes, the ranks of the rows that bore the name at an earlier computation,
// in list order (0 for a row that was not there). The k-th row with a name now is measured
// against the k-th one then: characters sharing a name keep their own movement.
using PreviousRanks =
    std::array<std::unordered_map<std::string, std::vector<int>>, ranking::kRankingCategoryCount>;

// The ranks a baseline stands for, and when they were computed.
struct MovementBase {
  std::optional<platform::LocalDateTime> Time;
  PreviousRanks Ranks;
};
using MovementBases = std::array<std::optional<MovementBase>, kBaselineCount>;

ExportSnapshot BuildSnapshotAgainst(const ranking::RankingLists& lists, const ExportInfo& info,
                                    const MovementBases& bases);
// Fills each row's movement, the baselines' times and the default baseline anew.
void MeasureMovement(ExportSnapshot& snapshot, const MovementBases& bases);
// Movement against one earlier computation of unknown time, as the previous one.
ExportSnapshot BuildSnapshot(const ranking::RankingLists& lists, const ExportInfo& info,
                             const PreviousRanks& previous);

Movement MovementSince(std::optional<int> previousRank, int rank);

}  // namespace kelvash::web
