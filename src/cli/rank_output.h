#pragma once
// The three output forms of kelvash-rank.

#include <optional>
#include <ostream>

#include "platform/ui_locale.h"
#include "ranking/compute_rankings.h"
#include "ranking/ranking_lists.h"

namespace kelvash::cli {

// An aligned table per ranking, as the plug-in's grid shows it, with names in UTF-8.
// `category` nullopt: all fourteen. Each table's heading is in `language`.
void WriteTable(const ranking::RankingLists& lists, std::optional<int> category, platform::UiLanguage language,
                std::ostream& out);

// All fourteen lists as JSON: names in UTF-8 and as their raw GBK bytes in hex.
void WriteJson(const ranking::RankingLists& lists, const ranking::ComputationSummary& summary,
               std::ostream& out);

// The exact bytes the game server receives: each non-empty list's block, in category order.
void WriteBlocks(const ranking::RankingLists& lists, std::ostream& out);

}  // namespace kelvash::cli
