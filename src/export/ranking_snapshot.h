#pragma once
// The rankings as the web export shows them: each list's rows with the texts of the window's grid
// in UTF-8, and each row's movement since the previous export.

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
  // Per baseline; nullopt when the history does not reach that baseline.
  std::array<std::optional<Movement>, kBaselineCount> Moves;
};

struct ExportRanking {
  int Index = 0;
  std::string Key;  // "Overall", ...
  std::string Caption;
  std::array<std::string, ranking::kGridColumnCount> Columns;  // the grid's header row
  std::vector<ExportRow> Rows;
};

struct ExportSnapshot {
  ExportInfo Info;
  std::array<ExportRanking, ranking::kRankingCategoryCount> Rankings;
  // When each baseline was computed; nullopt when the history does not reach it.
  std::array<std::optional<platform::LocalDateTime>, kBaselineCount> BaselineTimes;
  Baseline DefaultBaseline = Baseline::Previous;
};

// Per ranking, the best rank that each name's bytes held in the previous export.
using PreviousRanks = std::array<std::unordered_map<std::string, int>, ranking::kRankingCategoryCount>;

ExportSnapshot BuildSnapshot(const ranking::RankingLists& lists, const ExportInfo& info,
                             const PreviousRanks& previous);

Movement MovementSince(std::optional<int> previousRank, int rank);

}  // namespace kelvash::web
