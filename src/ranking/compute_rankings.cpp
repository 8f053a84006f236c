/*
 * Walks the character database once and offers each qualifying record to every category that gives
 * it a score. ComputeRankings drives the reader and reports to the observer, while Qualifies and
 * FileCharacter do the work per record. The lists are emptied before the file is looked for, and
 * again if the reading loop throws, so neither old nor partial results remain.
 */
#include "ranking/compute_rankings.h"

#include <string>

#include "ranking/category_rules.h"

namespace kelvash::ranking {

int ProgressPercent(std::int64_t i, std::int64_t n) {
  // Exact rational rounding: a floating-point i / n can land a hair off an exact half.
  const std::int64_t scaled = i * 100;
  // For i = 1 and n = 8, 100 / 8 gives 12 with remainder 4, an exact half, and the even 12 stays;
  // for i = 3, 300 / 8 gives 37 with remainder 4, and the odd 37 becomes 38.
  std::int64_t quotient = scaled / n;
  const std::int64_t twiceRemainder = 2 * (scaled % n);
  if (twiceRemainder > n || (twiceRemainder == n && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

bool Qualifies(const CharacterDbRecord& record, const RankingFilter& filter) {
  if (!record.IsLive()) return false;
  // The filter's function is tested first because calling an empty std::function throws.
  if (filter.IsExcluded && filter.IsExcluded(record.Name())) return false;
  const std::int32_t level = record.Level();
  return filter.MinLevel <= level && level <= filter.MaxLevel;
}

void FileCharacter(RankingLists& lists, const CharacterDbRecord& record, std::int32_t maxCount) {
  // One entry image per record; each category only sets its value.
  RankEntry entry = MakeRankEntry(record.Name(), record.Job(), record.Gender(), 0);
  for (RankingCategory c : kAllCategories) {
    if (const auto score = ScoreFor(c, record)) {
      entry.Value = score->Value;
      lists.InsertAndTrim(c, score->Key, entry, maxCount);
    } else {
      lists.Trim(c, maxCount);
    }
  }
}

ComputationSummary ComputeRankings(RankingLists& lists, const RankingFilter& filter,
                                   platform::IFileSystem& files, const std::string& dbPath,
                                   platform::IClock& clock, IComputationObserver& observer) {
  ComputationSummary summary;
  observer.SetProgress(0);
  const std::int32_t maxCount = filter.MaxCount;
  observer.SetStatusText(kStatusComputing);
  lists.FreeAll();

  if (files.FileExists(dbPath)) {
    summary.FileFound = true;
    const auto file = files.OpenReadShared(dbPath);
    try {
      CharacterDbReader reader(*file);
      summary.HeaderRead = reader.HasHeader();
      summary.RecordCount = reader.RecordCount();
      while (reader.ReadNext()) {
        const CharacterDbRecord record = reader.Current();
        if (Qualifies(record, filter)) {
          ++summary.RecordsQualified;
          FileCharacter(lists, record, maxCount);
        }
        // RecordsRead already includes this record, hence the minus one; with 4 records the last
        // report is 75. The count is above zero here, since ReadNext succeeds only then.
        observer.SetProgress(ProgressPercent(reader.RecordsRead() - 1, summary.RecordCount));
      }
      summary.RecordsRead = reader.RecordsRead();
    } catch (...) {
      lists.FreeAll();
      throw;
    }
  }

  summary.CompletedAt = clock.LocalNow();
  std::string status(kStatusLastComputedPrefix);
  status += platform::FormatDateTime(summary.CompletedAt);
  observer.SetStatusText(status);
  return summary;
}

}  // namespace kelvash::ranking
