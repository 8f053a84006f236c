/*
 * Builds a fixed-size entry from its parts, cutting a name that is too long.
 */
#include "ranking/rank_entry.h"

#include <algorithm>

namespace kelvash::ranking {

RankEntry MakeRankEntry(std::string_view name, std::uint8_t job, std::uint8_t gender,
                        std::uint32_t value) {
  // Value-initialising zeroes the name bytes that the copy below does not reach.
  RankEntry entry{};
  const std::size_t n = std::min(name.size(), kRankEntryNameCapacity);
  entry.NameLength = static_cast<std::uint8_t>(n);
  std::copy_n(name.data(), n, entry.NameText);
  entry.Job = job;
  entry.Gender = gender;
  entry.Value = value;
  return entry;
}

}  // namespace kelvash::ranking
