#pragma once
// history/<index>.json: each listed character's rank at the last computation of each of the last
// 90 days, for the page's rank chart (layout beside kHistoryFolderName in web_export.h).

#include <string>

#include "export/rank_history.h"
#include "export/ranking_snapshot.h"

namespace kelvash::web {

// `history` holds the current computation as its newest; `current` is its ranking of that index.
void WriteHistoryJson(const RankHistory& history, const ExportRanking& current, std::string& out);

}  // namespace kelvash::web
