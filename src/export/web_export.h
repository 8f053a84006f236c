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
