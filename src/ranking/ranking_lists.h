#pragma once
// The fourteen lists, indexed by RankingCategory, together with the ownership of the entries
// they point at: whoever holds a RankingLists frees every listed entry by emptying it or by
// letting it go out of scope. The lists themselves stay non-owning.

#include <array>
#include <cstdint>

#include "ranking/entry_pool.h"
#include "ranking/quick_point_list.h"
#include "ranking/ranking_category.h"

namespace kelvash::ranking {

class RankingLists {
 public:
  RankingLists() = default;
  ~RankingLists() { FreeAll(); }
  RankingLists(const RankingLists&) = delete;
  RankingLists& operator=(const RankingLists&) = delete;

  TQuickPointList& operator[](RankingCategory c) { return lists_[static_cast<std::size_t>(Index(c))]; }
  const TQuickPointList& operator[](RankingCategory c) const {
    return lists_[static_cast<std::size_t>(Index(c))];
  }

  // Frees every entry still listed, then clears each list, in category order.
  void FreeAll();
  // Frees every entry, then lists copies of `other`'s entries, pair for pair in the same order.
  void CopyFrom(const RankingLists& other);

  // Lists a freshly made entry (ownership passes to these lists), then trims the list back to
  // maxCount by freeing its last entry, which may be the one just listed.
  void InsertAndTrim(RankingCategory c, std::uint32_t key, const RankEntry& entry,
                     std::int32_t maxCount);
  // The trim alone, for a category that received no entry in this step.
  void Trim(RankingCategory c, std::int32_t maxCount);

  // Entries made and not yet freed (for tests of ownership).
  std::int64_t LiveEntries() const { return static_cast<std::int64_t>(pool_.InUse()); }
  std::int64_t PeakEntries() const { return static_cast<std::int64_t>(pool_.Peak()); }

 private:
  // Declared first so that it outlives the lists that point into it.
  EntryPool pool_;
  std::array<TQuickPointList, kRankingCategoryCount> lists_;
};

}  // namespace kelvash::ranking
