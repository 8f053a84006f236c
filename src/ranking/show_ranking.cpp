/*
 * Turns one category's ranked list into grid text. ShowRanking writes the headers, sizes the grid,
 * then walks the list once, while the helpers translate category, job and gender codes through
 * constant tables. Nothing is kept between calls, so each call writes its cells afresh.
 */
#include "ranking/show_ranking.h"

#include <array>
#include <string>

namespace kelvash::ranking {

namespace {

// GBK bytes; the UTF-8 text is in the comment.
constexpr std::array<std::string_view, 4> kFixedHeaders = {
    "\xc5\xc5\xc3\xfb",                  // 排名
    "\xc8\xcb\xce\xef\xc3\xfb\xb3\xc6",  // 人物名称
    "\xd6\xb0\xd2\xb5",                  // 职业
    "\xd0\xd4\xb1\xf0",                  // 性别
};

constexpr std::string_view kLevel = "\xb5\xc8\xbc\xb6";          // 等级
constexpr std::string_view kTimes = "\xcd\xea\xb3\xc9\xb4\xce\xca\xfd";  // 完成次数

// Indexed by category number, so the order must follow RankingCategory: entry 4 heads
// WarriorAttack, while 10 and 11, Escort and Robber, share one text. A missing initializer would
// still compile and leave an empty header.
constexpr std::array<std::string_view, kRankingCategoryCount> kValueHeaders = {
    kLevel, kLevel, kLevel, kLevel,
    "\xb9\xa5\xbb\xf7",                  // 攻击
    "\xc4\xa7\xb7\xa8",                  // 魔法
    "\xb5\xc0\xca\xf5",                  // 道术
    "\xbd\xf0\xb1\xd2",                  // 金币
    "\xca\xd5\xcd\xbd\xca\xfd\xc1\xbf",  // 收徒数量
    "\xce\xc4\xb2\xc9",                  // 文采
    kTimes, kTimes,
    "\xc9\xf9\xcd\xfb",  // 声望
    "PK\xd6\xb5",        // PK值
};

constexpr std::array<std::string_view, 3> kJobNames = {
    "\xd5\xbd\xca\xbf",          // 战士
    "\xc4\xa7\xb7\xa8\xca\xa6",  // 魔法师
    "\xb5\xc0\xca\xbf",          // 道士
};

constexpr std::array<std::string_view, 2> kGenderNames = {
    "\xc4\xd0",  // 男
    "\xc5\xae",  // 女
};

}  // namespace

std::string_view ValueColumnHeader(RankingCategory c) {
  return kValueHeaders.at(static_cast<std::size_t>(Index(c)));
}

// The size check guards the unchecked index: 2 gives the third name, 3 gives "3".
std::string JobText(std::uint8_t job) {
  return job < kJobNames.size() ? std::string(kJobNames[job]) : std::to_string(job);
}

std::string GenderText(std::uint8_t gender) {
  return gender < kGenderNames.size() ? std::string(kGenderNames[gender]) : std::to_string(gender);
}

void ShowRanking(const RankingLists& lists, int selectedTab, IStringGrid& grid) {
  for (int column = 0; column < 4; ++column) {
    grid.SetCellText(column, 0, kFixedHeaders[static_cast<std::size_t>(column)]);
  }
  const RankingCategory category = CategoryAt(selectedTab);
  // The lookup behind this header is range-checked and throws for a tab such as 14, before the
  // unchecked lists[category] is reached.
  grid.SetCellText(4, 0, ValueColumnHeader(category));

  const TQuickPointList& list = lists[category];
  const std::int32_t count = list.Count();
  if (count == 0) {
    grid.SetRowCount(2);
    // An empty list still keeps one data row, blanked so that no entry from an earlier call stays
    // in it.
    for (int column = 0; column < kGridColumnCount; ++column) grid.SetCellText(column, 1, "");
    return;
  }
  grid.SetRowCount(count + 1);
  for (std::int32_t position = 0; position < count; ++position) {
    const RankEntry& entry = *list.GetData(position);
    // Row 0 holds the headers, so the row number doubles as the rank: position 0 shows as 1.
    const int row = position + 1;
    const std::uint32_t value = entry.Value;
    grid.SetCellText(0, row, std::to_string(row));
    grid.SetCellText(1, row, EntryName(entry));
    grid.SetCellText(2, row, JobText(entry.Job));
    grid.SetCellText(3, row, GenderText(entry.Gender));
    grid.SetCellText(4, row, std::to_string(value));
  }
}

}  // namespace kelvash::ranking
