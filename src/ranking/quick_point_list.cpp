/*
 * Keeps keys and entry pointers in step in two buffers, ordered by a binary search whose exact
 * steps decide where equal keys land. InsertSorted gets a position from Search and passes it to
 * InsertAt, which has Reserve make room and then shifts the shorter side; DeleteAt closes the gap
 * the same way. Every access by position adds begin_, which moves as the front grows or shrinks.
 */
#include "ranking/quick_point_list.h"

#include <algorithm>
#include <string>

namespace kelvash::ranking {

ListIndexError::ListIndexError(std::int32_t index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"),
      index_(index) {}

// Makes room at the front or the back, re-centring the pairs in a buffer twice their number.
void TQuickPointList::Reserve(bool needFront, bool needBack) {
  const bool roomFront = begin_ > 0;
  const bool roomBack = begin_ + count_ < keys_.size();
  if ((!needFront || roomFront) && (!needBack || roomBack)) return;
  // The capacity exceeds the count by at least two, so centring leaves a free slot at both ends:
  // 16 pairs get 34 slots and start at 9, with 9 free behind them.
  const std::size_t capacity = std::max<std::size_t>(16, 2 * count_ + 2);
  const std::size_t start = (capacity - count_) / 2;
  std::vector<std::uint32_t> keys(capacity);
  std::vector<RankEntry*> data(capacity);
  std::copy_n(keys_.begin() + static_cast<std::ptrdiff_t>(begin_), count_, keys.begin() + static_cast<std::ptrdiff_t>(start));
  std::copy_n(DataList.begin() + static_cast<std::ptrdiff_t>(begin_), count_, data.begin() + static_cast<std::ptrdiff_t>(start));
  keys_.swap(keys);
  DataList.swap(data);
  begin_ = start;
}

void TQuickPointList::InsertAt(std::int32_t position, std::uint32_t key, RankEntry* data) {
  if (key >= 0x80000000u) wideKeySeen_ = true;
  const auto p = static_cast<std::size_t>(position);
  // With 10 pairs, position 3 moves the 3 before it, while position 5 is a tie and moves the 5
  // behind it.
  const bool moveFront = p < count_ - p;
  Reserve(moveFront, !moveFront);
  // These pointers are taken only after Reserve, which may replace both buffers and change begin_.
  auto* k = keys_.data() + begin_;
  auto* d = DataList.data() + begin_;
  if (moveFront) {
    // The pairs before the position step one place towards the front.
    std::copy(k, k + p, k - 1);
    std::copy(d, d + p, d - 1);
    --begin_;
  } else {
    std::copy_backward(k + p, k + count_, k + count_ + 1);
    std::copy_backward(d + p, d + count_, d + count_ + 1);
  }
  keys_[begin_ + p] = key;
  DataList[begin_ + p] = data;
  ++count_;
}

// The binary search of InsertSorted, without inserting: where Key goes, and the position of
// the equal key that the search met (-1 when none).
TQuickPointList::SearchResult TQuickPointList::Search(std::uint32_t key) const {
  const std::int32_t count = Count();
  const std::uint32_t* const keys = keys_.data() + begin_;
  if (count == 0) return {0, -1};
  if (count == 1) {
    const int order = CompareKeys(keys[0], key);
    if (order > 0) return {1, -1};
    if (order < 0) return {0, -1};
    return {1, 0};
  }

  std::int32_t low = 0;
  std::int32_t high = count - 1;
  std::int32_t mid = low + (high - low) / 2;
  // Low and High stay at least one apart, and Mid lies strictly between them until they are
  // neighbours, so the loop ends. For key 7 in 9 7 7 5, Mid starts at 1 and meets an equal key,
  // giving position 2, between the two sevens.
  for (;;) {
    if (high - low == 1) {
      // The final pair: High is compared before Low.
      const int highOrder = CompareKeys(keys[high], key);
      if (highOrder > 0) return {high + 1, -1};
      if (highOrder == 0) return {high + 1, high};
      const int lowOrder = CompareKeys(keys[low], key);
      if (lowOrder > 0) return {low + 1, -1};
      if (lowOrder < 0) return {low, -1};
      return {low + 1, low};
    }
    const int midOrder = CompareKeys(keys[mid], key);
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
  // The met entry is fetched before InsertAt, which may shift the pairs so that equalAt no longer
  // finds it.
  RankEntry* const met = found.equalAt >= 0 ? DataList[begin_ + static_cast<std::size_t>(found.equalAt)] : nullptr;
  if (met == nullptr || allowDuplicates) InsertAt(found.position, key, data);
  return met;
}

// An equal last key does not suffice for the shortcut: for key 7 in 9 7 7 the search stops at
// position 1 and answers 2, not the end. An empty list gives true.
bool TQuickPointList::GoesLast(std::uint32_t key) const {
  // Keys closer than 2^31 compare numerically; with a wide key about, only the search can tell.
  if (!wideKeySeen_ && key < 0x80000000u && count_ > 0 && keys_[begin_ + count_ - 1] > key) return true;
  return Search(key).position == Count();
}

void TQuickPointList::CheckIndex(std::int32_t index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
}

void TQuickPointList::DeleteAt(std::int32_t index) {
  CheckIndex(index);
  const auto p = static_cast<std::size_t>(index);
  auto* k = keys_.data() + begin_;
  auto* d = DataList.data() + begin_;
  // Removing the first of several pairs copies nothing and only advances begin_, which leaves a
  // free slot for a later insertion at the front.
  if (p < count_ - 1 - p) {
    std::copy_backward(k, k + p, k + p + 1);
    std::copy_backward(d, d + p, d + p + 1);
    ++begin_;
  } else {
    std::copy(k + p + 1, k + count_, k + p);
    std::copy(d + p + 1, d + count_, d + p);
  }
  --count_;
}

RankEntry* TQuickPointList::GetData(std::int32_t index) const {
  CheckIndex(index);
  return DataList[begin_ + static_cast<std::size_t>(index)];
}

std::uint32_t TQuickPointList::GetKey(std::int32_t index) const {
  CheckIndex(index);
  return keys_[begin_ + static_cast<std::size_t>(index)];
}

void TQuickPointList::Clear() {
  // Swapping with an empty temporary gives the memory back, which clear() alone would not
  // guarantee.
  std::vector<std::uint32_t>().swap(keys_);
  std::vector<RankEntry*>().swap(DataList);
  begin_ = 0;
  count_ = 0;
  wideKeySeen_ = false;
}

}  // namespace kelvash::ranking
