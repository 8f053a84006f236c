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

// The tie-breaker packed into a key of category c under its value: the level-progress counter for
// the level rankings (0 to 3), the level for the others. Exact for any key ScoreFor made, as the
// packing wraps the same way the unpacking does.
std::uint32_t TieBreakerOf(RankingCategory c, std::uint32_t value, std::uint32_t key);
// Whether category c breaks ties by the level-progress counter (else by the level).
bool TiesByProgress(RankingCategory c);

}  // namespace kelvash::ranking
