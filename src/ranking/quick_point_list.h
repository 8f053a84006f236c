#pragma once
// One ranking: 32-bit sort keys, largest first, each paired with a pointer to its entry.
//
// The list never owns, copies or frees an entry; whoever inserts an entry frees it. Where equal
// keys land is decided by the exact steps of the binary search in InsertSorted, and that order
// reaches the game server, so the search must not be "improved" (no std::upper_bound).

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "ranking/rank_entry.h"

namespace kelvash::ranking {

// An index outside 0..Count()-1; the list is left unchanged.
class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(std::int32_t index);
  std::int32_t index() const { return index_; }

 private:
  std::int32_t index_;
};

class TQuickPointList {
 public:
  TQuickPointList() = default;
  TQuickPointList(const TQuickPointList&) = delete;
  TQuickPointList& operator=(const TQuickPointList&) = delete;

  // Inserts the pair and returns the entry of an equal key that the search met (null when it
  // met none). With allowDuplicates false an equal key leaves the list unchanged and the caller
  // keeps ownership of `data`.
  RankEntry* InsertSorted(std::uint32_t key, RankEntry* data, bool allowDuplicates);
  // Whether InsertSorted with allowDuplicates would put `key` after every pair; answered in one
  // comparison in the usual case. The list is not changed.
  bool GoesLast(std::uint32_t key) const;
  // Puts the pair after every pair whatever its key: for copying a list whose order is decided.
  void Append(std::uint32_t key, RankEntry* data) { InsertAt(Count(), key, data); }
  void DeleteAt(std::int32_t index);
  RankEntry* GetData(std::int32_t index) const;
  std::uint32_t GetKey(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(count_); }
  // Empties the list and releases its storage; frees no entry.
  void Clear();

  // Key order: E ranks above K when the 32-bit wrapped difference E - K is positive.
  static int CompareKeys(std::uint32_t existing, std::uint32_t key) {
    const auto difference = static_cast<std::int32_t>(existing - key);
    return (difference > 0) - (difference < 0);
  }

 private:
  struct SearchResult {
    std::int32_t position;
    std::int32_t equalAt;
  };
  SearchResult Search(std::uint32_t key) const;
  void InsertAt(std::int32_t position, std::uint32_t key, RankEntry* data);
  void CheckIndex(std::int32_t index) const;

  // The pairs sit in two parallel buffers with free room at both ends; an insertion or a
  // removal moves whichever side of the position is shorter. Positions are unaffected: the
  // search sees the same sequence as with plain arrays, at half the copying.
  void Reserve(bool needFront, bool needBack);
  std::vector<std::uint32_t> keys_;
  std::vector<RankEntry*> DataList;
  std::size_t begin_ = 0;  // buffer index of position 0
  std::size_t count_ = 0;
  // Whether a key of 2^31 or more was inserted since the last Clear. Until then every comparison
  // was plain numeric order, so the keys are sorted and a key below the last one goes last.
  bool wideKeySeen_ = false;
};

}  // namespace kelvash::ranking
