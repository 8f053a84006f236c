#include "ranking/ranking_lists.h"

#include <memory>

namespace kelvash::ranking {

void RankingLists::FreeAll() {
  for (TQuickPointList& list : lists_) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      delete list.GetData(i);
      --liveEntries_;
    }
    list.Clear();
  }
}

void RankingLists::InsertAndTrim(RankingCategory c, std::uint32_t key, const RankEntry& entry,
                                 std::int32_t maxCount) {
  auto owned = std::make_unique<RankEntry>(entry);
  (*this)[c].InsertSorted(key, owned.get(), true);
  owned.release();
  ++liveEntries_;
  Trim(c, maxCount);
}

void RankingLists::Trim(RankingCategory c, std::int32_t maxCount) {
  TQuickPointList& list = (*this)[c];
  if (list.Count() > maxCount && list.Count() > 0) {
    const std::int32_t last = list.Count() - 1;
    delete list.GetData(last);
    --liveEntries_;
    list.DeleteAt(last);
  }
}

}  // namespace kelvash::ranking
