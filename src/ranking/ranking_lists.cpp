#include "ranking/ranking_lists.h"


namespace kelvash::ranking {

void RankingLists::FreeAll() {
  for (TQuickPointList& list : lists_) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      pool_.Free(list.GetData(i));
    }
    list.Clear();
  }
}

void RankingLists::CopyFrom(const RankingLists& other) {
  FreeAll();
  for (std::size_t c = 0; c < lists_.size(); ++c) {
    const TQuickPointList& from = other.lists_[c];
    for (std::int32_t i = 0; i < from.Count(); ++i) lists_[c].Append(from.GetKey(i), pool_.Make(*from.GetData(i)));
  }
}

void RankingLists::InsertAndTrim(RankingCategory c, std::uint32_t key, const RankEntry& entry,
                                 std::int32_t maxCount) {
  TQuickPointList& list = (*this)[c];
  // A full list whose search would put the entry last would drop it again at once: same
  // result without making and freeing it. This is the common case once the lists are full.
  if (list.Count() >= maxCount && list.GoesLast(key)) return;
  list.InsertSorted(key, pool_.Make(entry), true);
  Trim(c, maxCount);
}

void RankingLists::Trim(RankingCategory c, std::int32_t maxCount) {
  TQuickPointList& list = (*this)[c];
  if (list.Count() > maxCount && list.Count() > 0) {
    const std::int32_t last = list.Count() - 1;
    pool_.Free(list.GetData(last));
    list.DeleteAt(last);
  }
}

}  // namespace kelvash::ranking
