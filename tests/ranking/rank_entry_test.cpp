/*
 * Checks the byte layout of RankEntry: a length byte, fourteen name bytes, two single-byte fields
 * and a four-byte value. MakeRankEntry builds the entries, and Bytes turns their raw form into
 * plain integers that can be compared with literals.
 */
#include "ranking/rank_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvash::ranking {
namespace {

std::vector<std::uint8_t> Bytes(const RankEntry& entry) {
  const auto bytes = EntryBytes(entry);
  std::vector<std::uint8_t> out;
  for (const std::byte b : bytes) out.push_back(std::to_integer<std::uint8_t>(b));
  return out;
}

TEST(RankEntry, LaysOutTwentyOneWireBytes) {
  const RankEntry entry = MakeRankEntry("abc", 2, 1, 300);
  // 300 is 0x12C, so its low byte 2C comes first, then 01 and two zeros.
  EXPECT_EQ(Bytes(entry), (std::vector<std::uint8_t>{3, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     2, 1, 0x2C, 0x01, 0x00, 0x00}));
}

TEST(RankEntry, CutsNamesToFourteenBytesAndZeroFillsTheRest) {
  struct Case {
    std::string name;
    std::string stored;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"0123456789abcdef", "0123456789abcd"},
      {"0123456789abcd", "0123456789abcd"},
      // Seven GBK characters and one more: the cut is by bytes.
      {"\xd5\xc5\xc8\xfd\xd5\xc5\xc8\xfd\xd5\xc5\xc8\xfd\xd5\xc5\xc8", "\xd5\xc5\xc8\xfd\xd5\xc5\xc8\xfd\xd5\xc5\xc8\xfd\xd5\xc5"},
      // A two-byte character across the 14th byte keeps only its lead byte.
      {"0123456789abc\xd5\xc5", "0123456789abc\xd5"},
  };
  for (const Case& c : cases) {
    const RankEntry entry = MakeRankEntry(c.name, 0, 0, 0);
    EXPECT_EQ(EntryName(entry), c.stored) << c.name;
    const auto bytes = Bytes(entry);
    EXPECT_EQ(bytes[0], c.stored.size());
    // Name bytes take positions 1 to 14, so for "" all fourteen must be zero, and for a full name
    // the loop has nothing to check.
    for (std::size_t i = 1 + c.stored.size(); i < 15; ++i) EXPECT_EQ(bytes[i], 0) << c.name << " byte " << i;
  }
}

TEST(RankEntry, ValueIsUnsignedLittleEndian) {
  const auto bytes = Bytes(MakeRankEntry("x", 0, 0, 0xFFFFFFFEu));
  // The value starts at 17, after 1 + 14 + 1 + 1 bytes.
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 17, bytes.end())),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace kelvash::ranking
