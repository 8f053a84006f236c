/*
 * Serialises one ranked list into a single byte buffer that is sized up front and then filled from
 * front to back.
 */
#include "serverlink/ranking_block.h"

#include <algorithm>
#include <stdexcept>

namespace kelvash::serverlink {

std::vector<std::byte> BuildRankingBlock(ranking::RankingCategory category,
                                         const ranking::TQuickPointList& list) {
  const std::int32_t count = list.Count();
  // The count field is 16 bits; the list-size setting keeps lists far below that.
  if (count > 0xFFFF) throw std::length_error("a ranking of more than 65535 entries cannot be sent");
  // Three entries take 3 + 3 * 21 = 66 bytes; an empty list gives the header alone.
  std::vector<std::byte> block(kRankingBlockHeaderSize +
                               sizeof(ranking::RankEntry) * static_cast<std::size_t>(count));
  block[0] = static_cast<std::byte>(ranking::Index(category));
  // Low byte first: a count of 300 (0x012C) is stored as 2C 01.
  block[1] = static_cast<std::byte>(count & 0xFF);
  block[2] = static_cast<std::byte>((count >> 8) & 0xFF);
  auto out = block.begin() + kRankingBlockHeaderSize;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto bytes = ranking::EntryBytes(*list.GetData(i));
    out = std::copy(bytes.begin(), bytes.end(), out);
  }
  return block;
}

}  // namespace kelvash::serverlink
