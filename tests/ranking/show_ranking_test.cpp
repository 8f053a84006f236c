/*
 * Fills ranking lists, renders one tab into an in-memory grid and compares the cells as UTF-8
 * text. Entries go in through Add, ShowRanking picks the list by tab index and writes the grid,
 * and Row reads a line back. Row 0 holds the headers and entries start at row 1, so the expected
 * row count is the number of entries plus one, except that an empty list still gets two rows.
 */
#include "ranking/show_ranking.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/text_codec.h"

namespace kelvash::ranking {
namespace {

// Keeps every cell ever written, as a real grid does, so stale rows would show.
class FakeGrid final : public IStringGrid {
 public:
  std::map<std::pair<int, int>, std::string> cells;
  // Starts at a count that no test expects, so a ShowRanking that never set the row count would
  // fail.
  int rowCount = 50;
  void SetCellText(int column, int row, std::string_view text) override { cells[{row, column}] = std::string(text); }
  void SetRowCount(int rows) override { rowCount = rows; }

  // A cell that was never written reads as "<unset>", which keeps it apart from a cell written as
  // empty text; the blank-row check depends on that difference.
  std::vector<std::string> Row(int row) const {
    std::vector<std::string> out;
    for (int col = 0; col < kGridColumnCount; ++col) {
      const auto it = cells.find({row, col});
      out.push_back(it == cells.end() ? "<unset>" : platform::GbkToUtf8(it->second));
    }
    return out;
  }
};

using Row = std::vector<std::string>;

void Add(RankingLists& lists, RankingCategory c, const char* name, std::uint8_t job, std::uint8_t gender,
         std::uint32_t value, std::uint32_t key) {
  lists.InsertAndTrim(c, key, MakeRankEntry(name, job, gender, value), 2000);
}

TEST(ShowRanking, EmptyListShowsHeadersAndOneBlankRow) {
  RankingLists lists;
  FakeGrid grid;
  ShowRanking(lists, 0, grid);
  EXPECT_EQ(grid.rowCount, 2);
  EXPECT_EQ(grid.Row(0), (Row{"排名", "人物名称", "职业", "性别", "等级"}));
  EXPECT_EQ(grid.Row(1), (Row{"", "", "", "", ""}));
}

TEST(ShowRanking, ShowsRanksNamesJobsGendersAndUnsignedValues) {
  RankingLists lists;
  const RankingCategory c = RankingCategory::WarriorAttack;
  Add(lists, c, "\xd5\xc5\xc8\xfd", 0, 0, 300, 30000045);  // 张三
  // The keys, not the values, set the order: 30000045 comes first, Bo and Cy tie at 2 and keep
  // their insertion order, and Odd follows with 1. The value 0xFFFFFFFF would show as -1 if it
  // were formatted as signed.
  Add(lists, c, "Bo", 1, 1, 0xFFFFFFFFu, 2);
  Add(lists, c, "Cy", 2, 1, 7, 2);
  Add(lists, c, "Odd", 7, 200, 7, 1);
  FakeGrid grid;
  ShowRanking(lists, Index(c), grid);
  EXPECT_EQ(grid.rowCount, 5);
  EXPECT_EQ(grid.Row(0)[4], "攻击");
  EXPECT_EQ(grid.Row(1), (Row{"1", "张三", "战士", "男", "300"}));
  EXPECT_EQ(grid.Row(2), (Row{"2", "Bo", "魔法师", "女", "4294967295"}));
  EXPECT_EQ(grid.Row(3), (Row{"3", "Cy", "道士", "女", "7"}));
  // Codes the tables cannot name show as numbers.
  EXPECT_EQ(grid.Row(4), (Row{"4", "Odd", "7", "200", "7"}));
}

TEST(ShowRanking, ALongerListLeavesNothingBehindWhenTheTabChanges) {
  RankingLists lists;
  for (std::uint32_t i = 0; i < 100; ++i) Add(lists, RankingCategory::Overall, "x", 0, 0, i, i);
  for (std::uint32_t i = 0; i < 3; ++i) Add(lists, RankingCategory::Escort, "y", 0, 0, i + 1, i);
  FakeGrid grid;
  ShowRanking(lists, 0, grid);
  EXPECT_EQ(grid.rowCount, 101);
  ShowRanking(lists, Index(RankingCategory::Escort), grid);
  EXPECT_EQ(grid.rowCount, 4);
  EXPECT_EQ(grid.Row(0)[4], "完成次数");
  // The entry with i = 2 has the highest key and the value i + 1 = 3; a row left from the first
  // tab would show "x" here.
  EXPECT_EQ(grid.Row(1), (Row{"1", "y", "战士", "男", "3"}));
}

TEST(ShowRanking, RejectsATabOutsideTheFourteen) {
  RankingLists lists;
  FakeGrid grid;
  EXPECT_THROW(ShowRanking(lists, 14, grid), std::out_of_range);
  EXPECT_THROW(ShowRanking(lists, -1, grid), std::out_of_range);
}

}  // namespace
}  // namespace kelvash::ranking
