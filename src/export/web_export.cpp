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
  {
    const std::string page = RenderRankingPage(snapshot);
    files.WriteFileAtomically(written.PagePath, page);
    written.PageBytes = page.size();
  }
  const std::string json = WriteRankingsJson(snapshot);
  files.WriteFileAtomically(written.JsonPath, json);
  written.JsonBytes = json.size();
  return written;
}

}  // namespace kelvash::web
