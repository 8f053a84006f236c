/*
 * Hands out entry slots, taking the most recently freed one first and otherwise the next in the
 * newest chunk, which is added when needed.
 */
#include "ranking/entry_pool.h"

namespace kelvash::ranking {

RankEntry* EntryPool::Make(const RankEntry& value) {
  RankEntry* slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    const std::size_t index = handedOut_ % kChunkEntries;
    if (index == 0) chunks_.push_back(std::make_unique<RankEntry[]>(kChunkEntries));
    slot = &chunks_.back()[index];
    ++handedOut_;
  }
  *slot = value;
  return slot;
}

}  // namespace kelvash::ranking
