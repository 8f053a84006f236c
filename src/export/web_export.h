#pragma once
// The web export: after a computation, index.html and rankings.json in the operator's folder,
// each row's movement measured against the rankings.json already there.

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
//   {"format":"kelvash-history","ranking":<index>,
//    "times":["YYYY-MM-DD HH:MM", ...],                    oldest first, the current one last
//    "rows":{"<name, UTF-8>":[[rank, ...], ...], ...}}
// Each name holds one array per row that bears it in the current ranking, in rank order (the k-th
// row with a name is the k-th array), each aligned with "times": the competition rank at that
// computation, 0 where the character was not listed. Only characters listed now appear.
inline constexpr std::string_view kHistoryFolderName = "history";

struct ExportedFiles {
  std::string PagePath;
  std::string JsonPath;
  std::size_t PageBytes = 0;
  std::size_t JsonBytes = 0;
};

// `folder` is UTF-8, absolute or relative to the current folder; it is created when missing.
// Each file is replaced whole or not at all. The page goes first: rankings.json, the base of the
// next movement, then always describes a page that players have been able to see.
// Throws platform::FileError when the folder cannot be created or a file cannot be written.
ExportedFiles ExportRankings(const ranking::RankingLists& lists, const ExportInfo& info,
                             platform::IFileSystem& files, const std::string& folder);

// The previous export's ranks in `folder`; none when it has no readable rankings.json of ours.
PreviousRanks ReadPreviousExport(platform::IFileSystem& files, const std::string& folder);

std::string JoinPath(const std::string& folder, std::string_view name);

}  // namespace kelvash::web
