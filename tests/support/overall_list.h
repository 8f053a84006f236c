#pragma once
// The export tests' common fixture: a computation time and names ranked in the Overall list.

#include <cstdint>
#include <string>
#include <vector>

#include "export/ranking_snapshot.h"
#include "ranking/ranking_lists.h"

namespace kelvash::testing {

inline const web::ExportInfo kExportInfo{{2026, 12, 15, 9, 8, 7, 480}, 1, 150, 100};

// Names ranked by value, best first, in the Overall list.
inline void FillOverall(ranking::RankingLists& lists, const std::vector<std::string>& names) {
  std::uint32_t value = 1000;
  for (const std::string& name : names) {
    lists.InsertAndTrim(ranking::RankingCategory::Overall, value, ranking::MakeRankEntry(name, 0, 1, value), 2000);
    --value;
  }
}

}  // namespace kelvash::testing
