#pragma once
// Storage for the entries that the lists point at. Entries are made and dropped by the tens of
// thousands in one computation; taking them from fixed chunks instead of the heap keeps that
// cheap, and an entry never moves while it is listed.

#include <cstddef>
#include <memory>
#include <vector>

#include "ranking/rank_entry.h"

namespace kelvash::ranking {

class EntryPool {
 public:
  RankEntry* Make(const RankEntry& value);
  void Free(RankEntry* entry) { free_.push_back(entry); }
  // Entries handed out and not freed.
  std::size_t InUse() const { return handedOut_ - free_.size(); }
  // The most entries that were ever in use at once (freed slots are taken again first).
  std::size_t Peak() const { return handedOut_; }

 private:
  static constexpr std::size_t kChunkEntries = 1024;
  std::vector<std::unique_ptr<RankEntry[]>> chunks_;
  std::vector<RankEntry*> free_;
  std::size_t handedOut_ = 0;  // slots ever taken from the chunks
};

}  // namespace kelvash::ranking
