#pragma once
// The web export: after a computation, the players' page and its files in the operator's folder,
// each row's movement measured against the history kept there.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/ranking_snapshot.h"
#include "platform/file_system.h"
#include "ranking/ranking_lists.h"

namespace kelvash::web {

inline constexpr std::string_view kPageFileName = "index.html";
inline constexpr std::string_view kJsonFileName = "rankings.json";
// history/<index>.json, one per ranking (index 0 to 13), for the page's rank chart, fetched only
// when a player asks for a character's history:
//   {"format":"kelvash-history","ranking":<index>,"digest":"<16 hex digits>",
//    "times":["YYYY-MM-DD HH:MM", ...],                    oldest first
//    "rows":{"<name, UTF-8>":[[rank, ...], ...], ...}}
// "times" are the last computation of each of the last 90 local days before the newest
// computation's day: the page adds that one itself, from its data. Each name (as the page shows
// it) holds one array per character that bore it on one of those days, the k-th row with the
// name's bytes the k-th array, each aligned with "times": the competition rank at that
// computation, 0 where the character was not listed; [] for a k-th row never listed then. Where
// names of different bytes read the same, the page's data says which array is each row's. The
// digest is of everything after it: a file whose head and size match is not written again.
inline constexpr std::string_view kHistoryFolderName = "history";

// A previous file larger than this was never written by the export: it counts as foreign and
// is not read. The history store is kept below it (EncodeHistoryWithin).
inline constexpr std::size_t kMostBytesRead = 64u << 20;

struct ExportedFiles {
  std::string PagePath;
  std::string JsonPath;
  std::size_t PageBytes = 0;
  std::size_t JsonBytes = 0;
  ExportSnapshot Snapshot;  // what the files show
  // False when the computation was published but held back from the history: its time was
  // before the history's newest ones (see RecordComputation).
  bool Recorded = true;
  platform::LocalDateTime NewestInHistory;  // the history's newest computation after the export
};

// What to do with a computation older than the newest one in the history.
enum class OlderComputation {
  FollowClock,   // the clock's own time: the history tells a wrong clock as RecordComputation says
  Refuse,        // a time typed by an operator filling the history by hand, who goes oldest first
  DiscardNewer,  // a typed time whose newer computations the operator lets go (a mistyped one)
};
// A typed time (to the minute) in the newest computation's own minute counts as after it.

class ComputationOlderThanHistory : public std::runtime_error {
 public:
  ComputationOlderThanHistory(const platform::LocalDateTime& computation, const platform::LocalDateTime& newest,
                              std::size_t newer);
  platform::LocalDateTime Computation;
  platform::LocalDateTime Newest;
  std::size_t Newer = 0;  // the computations after it
};

// `folder` is UTF-8, absolute or relative to the current folder; it is created when missing.
// Writes the history store, the page's data file, index.html, the history files and rankings.json;
// each is replaced whole or not at all, and the movement is measured against the history, which
// ends with the rankings the page last showed (unless that computation was held back).
// Throws platform::FileError when the folder cannot be created or a file cannot be written, and
// ComputationOlderThanHistory, before writing anything, when `older` says Refuse.
ExportedFiles ExportRankings(const ranking::RankingLists& lists, const ExportInfo& info,
                             platform::IFileSystem& files, const std::string& folder,
                             OlderComputation older = OlderComputation::FollowClock);

// The whole file; nullopt when it does not exist or holds more than `limit` bytes, which are then
// not read. Throws platform::FileError when it cannot be read.
std::optional<std::string> ReadFileUpTo(platform::IFileSystem& files, const std::string& path, std::size_t limit);

std::string JoinPath(const std::string& folder, std::string_view name);

}  // namespace kelvash::web
