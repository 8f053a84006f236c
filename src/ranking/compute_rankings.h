#pragma once
// Rebuilds the fourteen rankings from the character database in one forward pass.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "ranking/character_db.h"
#include "ranking/ranking_lists.h"

namespace kelvash::ranking {

struct RankingFilter {
  std::int32_t MaxCount = 1000;  // most entries a list keeps
  std::int32_t MinLevel = 1;     // inclusive
  std::int32_t MaxLevel = 150;   // inclusive
  // True when the whole stored name (GBK bytes, not cut) is excluded. May be empty.
  std::function<bool(std::string_view name)> IsExcluded;
};

// Where a run reports to: the progress bar and the status line in the window, a terminal line
// in the command-line tool.
class IComputationObserver {
 public:
  virtual ~IComputationObserver() = default;
  virtual void SetProgress(int percent) = 0;
  virtual void SetStatusText(std::string_view gbkText) = 0;
};

struct ComputationSummary {
  bool FileFound = false;
  bool HeaderRead = false;            // the file held its whole 124-byte header
  std::int32_t RecordCount = 0;       // the header's count (0 without a header)
  std::int32_t RecordsRead = 0;       // records read in full
  std::int32_t RecordsQualified = 0;  // live, not excluded, within the level range
  platform::LocalDateTime CompletedAt;  // the time the status text shows
};

// GBK status texts.
inline constexpr std::string_view kStatusComputing =
    "\xd5\xfd\xd4\xda\xbc\xc6\xcb\xe3\xc5\xc5\xd0\xd0\xb0\xf1...";  // 正在计算排行榜...
inline constexpr std::string_view kStatusLastComputedPrefix =
    "\xc9\xcf\xb4\xce\xbc\xc6\xcb\xe3\xca\xb1\xbc\xe4: ";  // 上次计算时间:

// Progress after record i of n (counted from 0): i / n * 100 rounded to the nearest integer,
// an exact half to the even neighbour.
int ProgressPercent(std::int64_t i, std::int64_t n);

// Empties `lists` (freeing their entries) and refills them from the file at dbPath. A missing
// file gives fourteen empty lists. Ends with the completion time in the status text.
//
// Throws platform::FileError when the file exists but cannot be opened or read; the lists are
// then left empty, so a half-read database is never taken for a result, and no completion
// time is reported.
ComputationSummary ComputeRankings(RankingLists& lists, const RankingFilter& filter,
                                   platform::IFileSystem& files, const std::string& dbPath,
                                   platform::IClock& clock, IComputationObserver& observer);

// The record-by-record work, for callers that walk a reader themselves.
bool Qualifies(const CharacterDbRecord& record, const RankingFilter& filter);
void FileCharacter(RankingLists& lists, const CharacterDbRecord& record, std::int32_t maxCount);

}  // namespace kelvash::ranking
