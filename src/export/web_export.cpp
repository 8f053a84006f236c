#include "export/web_export.h"

#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path.push_back('/');
  path += name;
  return path;
}

PreviousRanks ReadPreviousExport(platform::IFileSystem& files, const std::string& folder) {
  try {
    const std::optional<std::string> text = files.ReadWholeFile(JoinPath(folder, kJsonFileName));
    if (text) return ReadPreviousRanks(*text);
  } catch (const platform::FileError&) {
    // An unreadable previous file only costs the movement: every row shows as new.
  }
  return {};
}

ExportedFiles ExportRankings(const ranking::RankingLists& lists, const ExportInfo& info,
                             platform::IFileSystem& files, const std::string& folder) {
  files.CreateFolders(folder);
  const ExportSnapshot snapshot = BuildSnapshot(lists, info, ReadPreviousExport(files, folder));
  ExportedFiles written;
  written.PagePath = JoinPath(folder, kPageFileName);
  written.JsonPath = JoinPath(folder, kJsonFileName);
  // One buffer for both files: the second reuses the memory the first already touched.
  std::string buffer;
  // The page's data before the page that loads it.
  RenderRankingData(snapshot, buffer);
  files.WriteFileAtomically(JoinPath(folder, kPageDataFileName), buffer);
  RenderRankingPage(snapshot, buffer);
  files.WriteFileAtomically(written.PagePath, buffer);
  written.PageBytes = buffer.size();
  WriteRankingsJson(snapshot, buffer);
  files.WriteFileAtomically(written.JsonPath, buffer);
  written.JsonBytes = buffer.size();
  return written;
}

}  // namespace kelvash::web
