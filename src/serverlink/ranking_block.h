#pragma once
// The block of one ranking message to the game server: the category byte, the entry count as
// 16-bit little-endian, then the entries' 21 bytes each in list order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ranking/quick_point_list.h"
#include "ranking/ranking_category.h"

namespace kelvash::serverlink {

inline constexpr std::size_t kRankingBlockHeaderSize = 3;

std::vector<std::byte> BuildRankingBlock(ranking::RankingCategory category,
                                         const ranking::TQuickPointList& list);

}  // namespace kelvash::serverlink
