#pragma once
// What each ranking admits, the value it ranks and the 32-bit key that orders it. Values and keys
// are unsigned 32-bit and wrap; the key packs the value above a tie-breaker (the level, or for
// the level rankings the level-progress counter).

#include <cstdint>
#include <optional>

#include "ranking/character_db.h"
#include "ranking/ranking_category.h"

namespace kelvash::ranking {

struct CategoryScore {
  std::uint32_t Value;
  std::uint32_t Key;
};

// The record's value and key in category c, or nothing when c does not list it (wrong
// profession, or a zero value where a zero is not listed).
std::optional<CategoryScore> ScoreFor(RankingCategory c, const CharacterDbRecord& record);

}  // namespace kelvash::ranking
