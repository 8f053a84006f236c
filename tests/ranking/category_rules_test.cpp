/*
 * Checks the arithmetic that places a character in a ranking category. A CharacterSpec is
 * adjusted, encoded into record bytes and scored through a view of them, so the field decoding is
 * exercised as well. ScoreFor gives nothing when the character isn't listed, or else a value and a
 * 32-bit key that combines the value with a tie breaker. The later tests take the tie breaker back
 * out and check which categories an unknown profession can enter.
 */
#include "ranking/category_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/db_image.h"
#include "support/record_view.h"

namespace kelvash::ranking {
namespace {

using testing::EncodedRecord;
using tools::CharacterSpec;
using C = RankingCategory;

struct ScoreCase {
  const char* what;
  std::function<void(CharacterSpec&)> setUp;
  RankingCategory category;
  std::optional<std::uint32_t> value;  // nullopt: not listed
  // Left at 0 when value is nullopt, as it isn't compared then.
  std::uint32_t key;
};

TEST(CategoryRules, ValuesKeysAndZeroRules) {
  // Keys are the value times a step, plus a tie breaker. Levels: 40 * 60000 + 1234567 / 100000 =
  // 2400012. Attack: 300 * 100000 + level 45 = 30000045. Wealth: 123456 + 7000 holds 13 steps of
  // 10000, so the value is 130000 and the key 13 * 1000 + 45. Counts use 10000 and may wrap:
  // 500000 * 10000 + 1 - 2^32 = 705032705. Zero is listed for level and attack, but not for PK
  // value or apprentices.
  const std::vector<ScoreCase> cases = {
      {"level key packs the progress quotient", [](CharacterSpec& c) { c.Level = 40; c.LevelProgress = 1234567; }, C::Overall, 40, 2400012},
      {"profession level ranking", [](CharacterSpec& c) { c.Job = 1; c.Level = 40; c.LevelProgress = 1234567; }, C::Wizard, 40, 2400012},
      {"level zero is still listed", [](CharacterSpec& c) { c.Level = 0; }, C::Overall, 0, 0},
      {"wrong profession", [](CharacterSpec& c) { c.Job = 1; }, C::Warrior, std::nullopt, 0},
      {"attack value 300", [](CharacterSpec& c) { c.Level = 45; c.Attack = 300; }, C::WarriorAttack, 300, 30000045},
      {"attack zero is listed", [](CharacterSpec& c) { c.Level = 45; }, C::WarriorAttack, 0, 45},
      {"magic needs a wizard", [](CharacterSpec& c) { c.Job = 0; c.Magic = 9; }, C::WizardMagic, std::nullopt, 0},
      {"taoism", [](CharacterSpec& c) { c.Job = 2; c.Level = 7; c.Taoism = 21474; }, C::TaoistTaoism, 21474, 2147400007},
      {"wealth in whole steps", [](CharacterSpec& c) { c.Level = 45; c.Gold = 123456; c.GoldExtra = 7000; }, C::Wealth, 130000, 13045},
      {"wealth below one step", [](CharacterSpec& c) { c.Gold = 9000; c.GoldExtra = 999; }, C::Wealth, std::nullopt, 0},
      {"wealth exactly one step", [](CharacterSpec& c) { c.Level = 3; c.Gold = 4000; c.GoldExtra = 6000; }, C::Wealth, 10000, 1003},
      {"wealth sum wraps", [](CharacterSpec& c) { c.Level = 1; c.Gold = 0xFFFFFFFFu; c.GoldExtra = 20001; }, C::Wealth, 20000, 2001},
      {"mentor", [](CharacterSpec& c) { c.Level = 50; c.ApprenticeCount = 3; }, C::Mentor, 3, 30050},
      {"no apprentices", [](CharacterSpec& c) { c.Level = 50; }, C::Mentor, std::nullopt, 0},
      {"literary", [](CharacterSpec& c) { c.Level = 2; c.LiteraryMerit = 5; }, C::Literary, 5, 50002},
      {"escort", [](CharacterSpec& c) { c.Level = 2; c.EscortCount = 6; }, C::Escort, 6, 60002},
      {"robbery", [](CharacterSpec& c) { c.Level = 2; c.RobberyCount = 7; }, C::Robber, 7, 70002},
      {"reputation", [](CharacterSpec& c) { c.Level = 2; c.Reputation = 8; }, C::Reputation, 8, 80002},
      {"pk value", [](CharacterSpec& c) { c.Level = 2; c.PkValue = 9; }, C::Villain, 9, 90002},
      {"pk zero", [](CharacterSpec& c) { c.PkValue = 0; }, C::Villain, std::nullopt, 0},
      {"key wraps past 2^32", [](CharacterSpec& c) { c.Level = 1; c.PkValue = 500000; }, C::Villain, 500000, 705032705u},
      {"job 3 has no profession", [](CharacterSpec& c) { c.Job = 3; c.Attack = 5; }, C::WarriorAttack, std::nullopt, 0},
  };
  for (const ScoreCase& c : cases) {
    CharacterSpec person = testing::Character("n", 0, 1);
    c.setUp(person);
    const EncodedRecord record(person);
    const auto score = ScoreFor(c.category, record.View());
    // Stops the test on a mismatch, so that *c.value below is never read from an empty optional.
    ASSERT_EQ(score.has_value(), c.value.has_value()) << c.what;
    if (score) {
      EXPECT_EQ(score->Value, *c.value) << c.what;
      EXPECT_EQ(score->Key, c.key) << c.what;
    }
  }
}

// What orders equal values comes back out of the key, wrapped keys included.
TEST(CategoryRules, TheTieBreakerComesBackOutOfTheKey) {
  // byProgress tells whether the progress quotient orders equal values; otherwise the level does.
  struct TieCase {
    const char* what;
    std::function<void(CharacterSpec&)> setUp;
    RankingCategory category;
    std::uint32_t tieBreaker;
    bool byProgress;
  };
  // The largest progress gives 4294967295 / 100000 = 42949, below the level step of 60000, so it
  // can't spill into the level. Taoism 42949 at level 7 gives 4294900007, just under 2^32.
  const std::vector<TieCase> cases = {
      {"level: the progress quotient", [](CharacterSpec& c) { c.Level = 40; c.LevelProgress = 1234567; }, C::Overall, 12, true},
      {"profession level, largest progress", [](CharacterSpec& c) { c.Job = 2; c.Level = 150; c.LevelProgress = 0xFFFFFFFFu; }, C::Taoist, 42949, true},
      {"attack: the level", [](CharacterSpec& c) { c.Level = 45; c.Attack = 300; }, C::WarriorAttack, 45, false},
      {"taoism near 2^32", [](CharacterSpec& c) { c.Job = 2; c.Level = 7; c.Taoism = 42949; }, C::TaoistTaoism, 7, false},
      {"wealth: the level", [](CharacterSpec& c) { c.Level = 45; c.Gold = 123456; c.GoldExtra = 7000; }, C::Wealth, 45, false},
      {"count: the level", [](CharacterSpec& c) { c.Level = 52; c.EscortCount = 6; }, C::Escort, 52, false},
      {"count key wraps past 2^32", [](CharacterSpec& c) { c.Level = 1; c.PkValue = 500000; }, C::Villain, 1, false},
  };
  for (const TieCase& c : cases) {
    CharacterSpec person = testing::Character("n", 0, 1);
    c.setUp(person);
    const EncodedRecord record(person);
    const auto score = ScoreFor(c.category, record.View());
    ASSERT_TRUE(score.has_value()) << c.what;
    // The value is needed too, because a wrapped key can't be split alone: 705032705 % 10000 is
    // 2705, whereas subtracting 500000 * 10000 modulo 2^32 leaves the level, 1.
    EXPECT_EQ(TieBreakerOf(c.category, score->Value, score->Key), c.tieBreaker) << c.what;
    EXPECT_EQ(TiesByProgress(c.category), c.byProgress) << c.what;
  }
}

TEST(CategoryRules, UnknownProfessionIsListedOnlyWhereProfessionDoesNotMatter) {
  CharacterSpec person = testing::Character("n", 3, 10);
  // These fields get values that would be listed, down to exactly one wealth step of gold, so a
  // missing category can only be due to the profession.
  person.Attack = person.Magic = person.Taoism = 5;
  person.Gold = 10000;
  person.ApprenticeCount = 1;
  person.LiteraryMerit = person.EscortCount = person.RobberyCount = person.Reputation = person.PkValue = 1;
  const EncodedRecord record(person);
  std::vector<int> listed;
  for (const RankingCategory c : kAllCategories) {
    if (ScoreFor(c, record.View())) listed.push_back(Index(c));
  }
  // The gap from 1 to 6 is the level and power rankings of the three professions.
  EXPECT_EQ(listed, (std::vector<int>{0, 7, 8, 9, 10, 11, 12, 13}));
}

}  // namespace
}  // namespace kelvash::ranking
