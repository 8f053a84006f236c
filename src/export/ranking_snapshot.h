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
};

enum class MoveKind { New, Same, Up, Down };

struct Movement {
  MoveKind Kind = MoveKind::New;
  int Places = 0;  // how far up or down; 0 for New and Same
};

struct ExportRow {
  int Rank = 0;
  std::string NameGbk;  // the entry's bytes: what the next export matches by
  std::string Name;     // UTF-8
  std::string Profession;
  std::string Gender;
  std::uint32_t Value = 0;
  Movement Move;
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
};

// Per ranking, the best rank that each name's bytes held in the previous export.
using PreviousRanks = std::array<std::unordered_map<std::string, int>, ranking::kRankingCategoryCount>;

ExportSnapshot BuildSnapshot(const ranking::RankingLists& lists, const ExportInfo& info,
                             const PreviousRanks& previous);

Movement MovementSince(std::optional<int> previousRank, int rank);

}  // namespace kelvash::web
