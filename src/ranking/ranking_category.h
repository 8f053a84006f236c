#pragma once
// The fourteen rankings. A category's index is at once its list, its tab and the category byte
// that the game server receives, so the numbering is fixed.

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvash::ranking {

enum class RankingCategory : std::uint8_t {
  Overall = 0,
  Warrior = 1,
  Wizard = 2,
  Taoist = 3,
  WarriorAttack = 4,
  WizardMagic = 5,
  TaoistTaoism = 6,
  Wealth = 7,
  Mentor = 8,
  Literary = 9,
  Escort = 10,
  Robber = 11,
  Reputation = 12,
  Villain = 13,
};

inline constexpr int kRankingCategoryCount = 14;

inline constexpr int Index(RankingCategory c) { return static_cast<int>(c); }
inline constexpr RankingCategory CategoryAt(int index) { return static_cast<RankingCategory>(index); }

inline constexpr std::array<RankingCategory, kRankingCategoryCount> kAllCategories = {
    RankingCategory::Overall,       RankingCategory::Warrior,     RankingCategory::Wizard,
    RankingCategory::Taoist,        RankingCategory::WarriorAttack, RankingCategory::WizardMagic,
    RankingCategory::TaoistTaoism,  RankingCategory::Wealth,      RankingCategory::Mentor,
    RankingCategory::Literary,      RankingCategory::Escort,      RankingCategory::Robber,
    RankingCategory::Reputation,    RankingCategory::Villain,
};

// "Overall", "WarriorAttack", ...: for scripts and logs.
std::string_view CategoryName(RankingCategory c);
// The tab caption, GBK bytes ("全服排行" ...).
std::string_view TabCaption(RankingCategory c);

}  // namespace kelvash::ranking
