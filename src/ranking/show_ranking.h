#pragma once
// Fills the ranking grid for the selected tab: a header row, then one row per entry in list
// order. The grid is only ever written; nothing reads it back.

#include <string_view>

#include "ranking/ranking_lists.h"

namespace kelvash::ranking {

// The grid as the display needs it. Texts are GBK bytes.
class IStringGrid {
 public:
  virtual ~IStringGrid() = default;
  virtual void SetCellText(int column, int row, std::string_view gbkText) = 0;
  // Rows including the header row.
  virtual void SetRowCount(int rows) = 0;
};

inline constexpr int kGridColumnCount = 5;

// The value column's header for a category ("等级", "攻击", ...), GBK.
std::string_view ValueColumnHeader(RankingCategory c);
// "战士", "魔法师", "道士" for 0..2; any other code shows as its decimal number.
std::string JobText(std::uint8_t job);
// "男", "女" for 0..1; any other code shows as its decimal number.
std::string GenderText(std::uint8_t gender);

// selectedTab is the tab control's index, 0..13.
void ShowRanking(const RankingLists& lists, int selectedTab, IStringGrid& grid);

}  // namespace kelvash::ranking
