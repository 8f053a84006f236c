/*
 * Builds the byte block for one ranking category and checks it at fixed offsets. A block is one
 * category byte, a two-byte count with the low byte first, then 21 bytes per entry in the list's
 * order, highest key first. The size is therefore 3 + 21 * n, and entry i starts at 3 + 21 * i.
 */
#include "serverlink/ranking_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "ranking/ranking_lists.h"

namespace kelvash::serverlink {
namespace {

using ranking::RankingCategory;

TEST(RankingBlock, CategoryCountThenEntriesInListOrder) {
  ranking::RankingLists lists;
  lists.InsertAndTrim(RankingCategory::Villain, 10, ranking::MakeRankEntry("lo", 1, 0, 1), 2000);
  lists.InsertAndTrim(RankingCategory::Villain, 20, ranking::MakeRankEntry("hi", 2, 1, 300), 2000);
  const std::vector<std::byte> block = BuildRankingBlock(RankingCategory::Villain, lists[RankingCategory::Villain]);

  ASSERT_EQ(block.size(), 3u + 2 * 21);
  EXPECT_EQ(block[0], std::byte{13});
  EXPECT_EQ(block[1], std::byte{2});
  EXPECT_EQ(block[2], std::byte{0});
  // One length byte, 14 name bytes padded with zeros, job, gender, then the value at offset 17 in
  // four bytes, low byte first: 300 = 0x012C gives 2C 01 00 00.
  const std::uint8_t first[21] = {2, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0x2C, 1, 0, 0};
  EXPECT_EQ(std::memcmp(block.data() + 3, first, 21), 0);
  EXPECT_EQ(block[3 + 21 + 1], std::byte{'l'});
}

TEST(RankingBlock, TwoThousandEntriesMakeA42003ByteBlock) {
  ranking::RankingLists lists;
  for (std::uint32_t i = 0; i < 2000; ++i) {
    lists.InsertAndTrim(RankingCategory::Overall, i, ranking::MakeRankEntry("n", 0, 0, i), 2000);
  }
  const auto block = BuildRankingBlock(RankingCategory::Overall, lists[RankingCategory::Overall]);
  EXPECT_EQ(block.size(), 42003u);
  // 2000 = 0x07D0, so the low byte D0 comes before 07.
  EXPECT_EQ(block[1], std::byte{0xD0});
  EXPECT_EQ(block[2], std::byte{0x07});
  // The last entry is the lowest key: value 0.
  EXPECT_EQ(block[3 + 21 * 1999 + 17], std::byte{0});
  EXPECT_EQ(block[3 + 17], std::byte{0xCF});  // 1999 = 0x07CF
}

}  // namespace
}  // namespace kelvash::serverlink
