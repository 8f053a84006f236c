/*
 * Compares the name, tab caption and value column header of every ranking category with a table of
 * readable texts, converting the stored GBK bytes to UTF-8 first.
 */
#include "ranking/ranking_category.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "ranking/show_ranking.h"

namespace kelvash::ranking {
namespace {

// The GBK bytes in the code are checked against the texts as an operator reads them.
TEST(RankingCategory, CaptionsAndValueHeadersReadAsTheirChineseTexts) {
  struct Expected {
    const char* name;
    const char* caption;
    const char* header;
  };
  // Rows stand in the order of kAllCategories, because the loop pairs the two by position.
  const Expected expected[kRankingCategoryCount] = {
      {"Overall", "全服排行", "等级"},        {"Warrior", "战士排行", "等级"},
      {"Wizard", "法师排行", "等级"},         {"Taoist", "道士排行", "等级"},
      {"WarriorAttack", "战神排行", "攻击"},  {"WizardMagic", "法神排行", "魔法"},
      {"TaoistTaoism", "道神排行", "道术"},   {"Wealth", "富豪排行", "金币"},
      {"Mentor", "名师排行", "收徒数量"},     {"Literary", "状元排行", "文采"},
      {"Escort", "镖师排行", "完成次数"},     {"Robber", "劫匪排行", "完成次数"},
      {"Reputation", "声望排行", "声望"},     {"Villain", "恶人排行", "PK值"},
  };
  for (int i = 0; i < kRankingCategoryCount; ++i) {
    const RankingCategory c = kAllCategories[static_cast<std::size_t>(i)];
    // Index must give the category's own place in kAllCategories, so reordering one without the
    // other fails here.
    EXPECT_EQ(Index(c), i);
    EXPECT_EQ(CategoryName(c), expected[i].name);
    EXPECT_EQ(platform::GbkToUtf8(TabCaption(c)), expected[i].caption) << i;
    EXPECT_EQ(platform::GbkToUtf8(ValueColumnHeader(c)), expected[i].header) << i;
  }
}

}  // namespace
}  // namespace kelvash::ranking
