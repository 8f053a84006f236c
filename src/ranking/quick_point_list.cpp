#include "ranking/quick_point_list.h"

#include <string>

namespace kelvash::ranking {

ListIndexError::ListIndexError(std::int32_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void TQuickPointList::InsertAt(std::int32_t position, std::uint32_t key, RankEntry* data) {
  if (key >= 0x80000000u) wideKeySeen_ = true;
  keys_.insert(keys_.begin() + position, key);
  DataList.insert(DataList.begin() + position, data);
}

// The binary search of InsertSorted, without inserting: where Key goes, and the position of
// the equal key that the search met (-1 when none).
TQuickPointList::SearchResult TQuickPointList::Search(std::uint32_t key) const {
  const std::int32_t count = Count();
  if (count == 0) return {0, -1};
  if (count == 1) {
    const int order = CompareKeys(keys_[0], key);
    if (order > 0) return {1, -1};
    if (order < 0) return {0, -1};
    return {1, 0};
  }

  std::int32_t low = 0;
  std::int32_t high = count - 1;
  std::int32_t mid = low + (high - low) / 2;
  for (;;) {
    if (high - low == 1) {
      // The final pair: High is compared before Low.
      const int highOrder = CompareKeys(keys_[high], key);
      if (highOrder > 0) return {high + 1, -1};
      if (highOrder == 0) return {high + 1, high};
      const int lowOrder = CompareKeys(keys_[low], key);
      if (lowOrder > 0) return {low + 1, -1};
      if (lowOrder < 0) return {low, -1};
      return {low + 1, low};
    }
    const int midOrder = CompareKeys(keys_[mid], key);
    if (midOrder == 0) return {mid + 1, mid};
    if (midOrder > 0) {
      low = mid;
    } else {
      high = mid;
    }
    mid = low + (high - low) / 2;
  }
}

RankEntry* TQuickPointList::InsertSorted(std::uint32_t key, RankEntry* data,
                                         bool allowDuplicates) {
  const SearchResult found = Search(key);
  RankEntry* const met = found.equalAt >= 0 ? DataList[static_cast<std::size_t>(found.equalAt)] : nullptr;
  if (met == nullptr || allowDuplicates) InsertAt(found.position, key, data);
  return met;
}

std::int32_t TQuickPointList::InsertPosition(std::uint32_t key) const { return Search(key).position; }

bool TQuickPointList::GoesLast(std::uint32_t key) const {
  // Keys closer than 2^31 compare numerically; with a wide key about, only the search can tell.
  if (!wideKeySeen_ && key < 0x80000000u && !keys_.empty() && keys_.back() > key) return true;
  return Search(key).position == Count();
}

void TQuickPointList::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
}

void TQuickPointList::DeleteAt(std::int32_t index) {
  CheckIndex(index);
  keys_.erase(keys_.begin() + index);
  DataList.erase(DataList.begin() + index);
}

RankEntry* TQuickPointList::GetData(std::int32_t index) const {
  CheckIndex(index);
  return DataList[static_cast<std::size_t>(index)];
}

std::uint32_t TQuickPointList::GetKey(std::int32_t index) const {
  CheckIndex(index);
  return keys_[static_cast<std::size_t>(index)];
}

void TQuickPointList::Clear() {
  std::vector<std::uint32_t>().swap(keys_);
  wideKeySeen_ = false;
  std::vector<RankEntry*>().swap(DataList);
}

}  // namespace kelvash::ranking
