#include "ranking/ranking_category.h"

namespace kelvash::ranking {

namespace {

constexpr std::array<std::string_view, kRankingCategoryCount> kNames = {
    "Overall", "Warrior", "Wizard",   "Taoist", "WarriorAttack", "WizardMagic", "TaoistTaoism",
    "Wealth",  "Mentor",  "Literary", "Escort", "Robber",        "Reputation",  "Villain",
};

// GBK bytes; the UTF-8 text is in the comment.
constexpr std::array<std::string_view, kRankingCategoryCount> kTabCaptions = {
    "\xc8\xab\xb7\xfe\xc5\xc5\xd0\xd0",  // 全服排行
    "\xd5\xbd\xca\xbf\xc5\xc5\xd0\xd0",  // 战士排行
    "\xb7\xa8\xca\xa6\xc5\xc5\xd0\xd0",  // 法师排行
    "\xb5\xc0\xca\xbf\xc5\xc5\xd0\xd0",  // 道士排行
    "\xd5\xbd\xc9\xf1\xc5\xc5\xd0\xd0",  // 战神排行
    "\xb7\xa8\xc9\xf1\xc5\xc5\xd0\xd0",  // 法神排行
    "\xb5\xc0\xc9\xf1\xc5\xc5\xd0\xd0",  // 道神排行
    "\xb8\xbb\xba\xc0\xc5\xc5\xd0\xd0",  // 富豪排行
    "\xc3\xfb\xca\xa6\xc5\xc5\xd0\xd0",  // 名师排行
    "\xd7\xb4\xd4\xaa\xc5\xc5\xd0\xd0",  // 状元排行
    "\xef\xda\xca\xa6\xc5\xc5\xd0\xd0",  // 镖师排行
    "\xbd\xd9\xb7\xcb\xc5\xc5\xd0\xd0",  // 劫匪排行
    "\xc9\xf9\xcd\xfb\xc5\xc5\xd0\xd0",  // 声望排行
    "\xb6\xf1\xc8\xcb\xc5\xc5\xd0\xd0",  // 恶人排行
};

}  // namespace

std::string_view CategoryName(RankingCategory c) { return kNames.at(static_cast<std::size_t>(Index(c))); }

std::string_view TabCaption(RankingCategory c) {
  return kTabCaptions.at(static_cast<std::size_t>(Index(c)));
}

}  // namespace kelvash::ranking
