#include "ranking/quick_point_list.h"

#include <string>

namespace kelvash::ranking {

ListIndexError::ListIndexError(std::int32_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

void TQuickPointList::InsertAt(std::int32_t position, std::uint32_t key, RankEntry* data) {
  keys_.insert(keys_.begin() + position, key);
  DataList.insert(DataList.begin() + position, data);
}

RankEntry* TQuickPointList::InsertSorted(std::uint32_t key, RankEntry* data,
                                         bool allowDuplicates) {
  const std::int32_t count = Count();
  if (count == 0) {
    InsertAt(0, key, data);
    return nullptr;
  }
  if (count == 1) {
    const int order = CompareKeys(keys_[0], key);
    if (order > 0) {
      InsertAt(1, key, data);
      return nullptr;
    }
    if (order < 0) {
      InsertAt(0, key, data);
      return nullptr;
    }
    RankEntry* const met = DataList[0];
    if (allowDuplicates) InsertAt(1, key, data);
    return met;
  }

  std::int32_t low = 0;
  std::int32_t high = count - 1;
  std::int32_t mid = low + (high - low) / 2;
  for (;;) {
    if (high - low == 1) {
      // The final pair: High is compared before Low.
      const int highOrder = CompareKeys(keys_[high], key);
      if (highOrder > 0) {
        InsertAt(high + 1, key, data);
        return nullptr;
      }
      if (highOrder == 0) {
        RankEntry* const met = DataList[high];
        if (allowDuplicates) InsertAt(high + 1, key, data);
        return met;
      }
      const int lowOrder = CompareKeys(keys_[low], key);
      if (lowOrder > 0) {
        InsertAt(low + 1, key, data);
        return nullptr;
      }
      if (lowOrder < 0) {
        InsertAt(low, key, data);
        return nullptr;
      }
      RankEntry* const met = DataList[low];
      if (allowDuplicates) InsertAt(low + 1, key, data);
      return met;
    }
    const int midOrder = CompareKeys(keys_[mid], key);
    if (midOrder == 0) {
      RankEntry* const met = DataList[mid];
      if (allowDuplicates) InsertAt(mid + 1, key, data);
      return met;
    }
    if (midOrder > 0) {
      low = mid;
    } else {
      high = mid;
    }
    mid = low + (high - low) / 2;
  }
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
  std::vector<RankEntry*>().swap(DataList);
}

}  // namespace kelvash::ranking
