/*
 * Turns a character record into the value and sort key of a ranking, and takes the tie-breaker
 * back out of such a key. ScoreFor picks the rule that filters the record and packs value times
 * step plus tie-breaker. TieBreakerOf subtracts the same product, so both must use the same step
 * for a category.
 */
#include "ranking/category_rules.h"

namespace kelvash::ranking {

namespace {

constexpr std::uint8_t kJobWarrior = 0;
constexpr std::uint8_t kJobWizard = 1;
constexpr std::uint8_t kJobTaoist = 2;

// What each kind of key multiplies its value by, above the tie-breaker.
constexpr std::uint32_t kLevelStep = 60000u;
// Products up to 42949 * 100000 fit in 32 bits; 42950 * 100000 wraps to 32704.
constexpr std::uint32_t kPowerStep = 100000u;
constexpr std::uint32_t kWealthStep = 1000u;  // per whole 10000 gold
constexpr std::uint32_t kCountStep = 10000u;

CategoryScore LevelScore(const CharacterDbRecord& r) {
  const std::uint32_t level = r.Level();
  // Level 40 with a counter of 2500000 gives 40 * 60000 + 25 = 2400025. A 32-bit counter adds at
  // most 42949, less than one level step.
  return {level, level * kLevelStep + r.LevelProgress() / 100000u};
}

std::optional<CategoryScore> ProfessionLevelScore(const CharacterDbRecord& r, std::uint8_t job) {
  if (r.Job() != job) return std::nullopt;
  return LevelScore(r);
}

// Unlike CountScore, this lists a zero value as long as the profession matches.
std::optional<CategoryScore> PowerScore(const CharacterDbRecord& r, std::uint8_t job,
                                        std::uint32_t value) {
  if (r.Job() != job) return std::nullopt;
  return CategoryScore{value, value * kPowerStep + r.Level()};
}

// Categories 8 to 13: a zero value is not listed.
std::optional<CategoryScore> CountScore(const CharacterDbRecord& r, std::uint32_t value) {
  if (value == 0) return std::nullopt;
  return CategoryScore{value, value * kCountStep + r.Level()};
}

}  // namespace

std::optional<CategoryScore> ScoreFor(RankingCategory c, const CharacterDbRecord& r) {
  switch (c) {
    case RankingCategory::Overall:
      return LevelScore(r);
    case RankingCategory::Warrior:
      return ProfessionLevelScore(r, kJobWarrior);
    case RankingCategory::Wizard:
      return ProfessionLevelScore(r, kJobWizard);
    case RankingCategory::Taoist:
      return ProfessionLevelScore(r, kJobTaoist);
    case RankingCategory::WarriorAttack:
      return PowerScore(r, kJobWarrior, r.AttackValue());
    case RankingCategory::WizardMagic:
      return PowerScore(r, kJobWizard, r.MagicValue());
    case RankingCategory::TaoistTaoism:
      return PowerScore(r, kJobTaoist, r.TaoismValue());
    case RankingCategory::Wealth: {
      // Whole steps of 10000 gold; the sum of the two amounts wraps like every other sum.
      const std::uint32_t value = (r.Gold() + r.GoldExtra()) / 10000u * 10000u;
      if (value == 0) return std::nullopt;
      // A sum of 25000 gold at level 45 gives the value 20000 and the key 2 * 1000 + 45 = 2045.
      return CategoryScore{value, value / 10000u * kWealthStep + r.Level()};
    }
    case RankingCategory::Mentor:
      return CountScore(r, r.ApprenticeCount());
    case RankingCategory::Literary:
      return CountScore(r, r.LiteraryMerit());
    case RankingCategory::Escort:
      return CountScore(r, r.EscortCount());
    case RankingCategory::Robber:
      return CountScore(r, r.RobberyCount());
    case RankingCategory::Reputation:
      return CountScore(r, r.Reputation());
    case RankingCategory::Villain:
      return CountScore(r, r.PkValue());
  }
  return std::nullopt;
}

// Depends on the order behind Index: the level rankings must stay first, with Taoist the last of
// them.
bool TiesByProgress(RankingCategory c) { return Index(c) <= Index(RankingCategory::Taoist); }

std::uint32_t TieBreakerOf(RankingCategory c, std::uint32_t value, std::uint32_t key) {
  // Gives the counter in units of 100000, as it was packed: 2400025 - 40 * 60000 = 25.
  if (TiesByProgress(c)) return key - value * kLevelStep;
  switch (c) {
    case RankingCategory::WarriorAttack:
    case RankingCategory::WizardMagic:
    case RankingCategory::TaoistTaoism:
      // Unsigned subtraction undoes the wrap: for 42950 at level 40 the key is 32744, and 32744 -
      // 32704 = 40.
      return key - value * kPowerStep;
    case RankingCategory::Wealth:
      return key - value / 10000u * kWealthStep;
    default:
      // Mentor to Villain, the categories that CountScore packs.
      return key - value * kCountStep;
  }
}

}  // namespace kelvash::ranking
