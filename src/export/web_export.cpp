#include "export/web_export.h"

#include <array>
#include <cstddef>

#include "export/history_files.h"
#include "export/history_time.h"
#include "export/rank_history.h"
#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The history as the page left it. A store whose newest computation was never shown (the export
// stopped before the page was replaced) forgets that computation. Without a usable store, the
// rankings.json of an export made before the history existed is the one computation known.
RankHistory LoadHistory(platform::IFileSystem& files, const std::string& folder) {
  std::optional<std::string> store;
  try {
    store = ReadFileUpTo(files, JoinPath(folder, kHistoryStoreFileName), kMostBytesRead);
  } catch (const platform::FileError&) {
    // An unreadable store only costs the history: the export starts a new one.
  }
  if (std::optional<RankHistory> history = store ? DecodeHistory(*store) : std::nullopt) {
    try {
      const std::optional<std::string> page = ReadFileUpTo(files, JoinPath(folder, kPageFileName), kMostBytesRead);
      if (!history->Computations.empty() &&
          history->Computations.back().PageFingerprint != Fingerprint(page.value_or(std::string()))) {
        DropNewest(*history);
      }
    } catch (const platform::FileError&) {
      // A page that cannot be read cannot be checked; the store is taken as it is.
    }
    return std::move(*history);
  }
  RankHistory history;
  std::optional<std::string> json;
  try {
    json = ReadFileUpTo(files, JoinPath(folder, kJsonFileName), kMostBytesRead);
  } catch (const platform::FileError&) {
    return history;
  }
  if (!json) return history;
  std::string_view text = *json;
  if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) text.remove_prefix(kUtf8ByteOrderMark.size());
  const std::optional<platform::LocalDateTime> computedAt = ReadComputedAt(text);
  if (!computedAt) return history;
  const PreviousRanks previous = ReadPreviousRanks(text);
  ComputedRanks ranks;
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    for (const auto& [name, rows] : previous[r]) {
      for (const int rank : rows) ranks[r].emplace_back(name, static_cast<std::uint32_t>(rank));
    }
  }
  RecordComputation(history, {*computedAt, 0}, ranks);
  return history;
}

MovementBases BasesOf(const RankHistory& history) {
  MovementBases bases;
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (const auto at = BaselineComputation(history, static_cast<Baseline>(b))) {
      bases[b] = MovementBase{history.Computations[*at].Time, RanksAt(history, *at)};
    }
  }
  return bases;
}

}  // namespace

ComputationOlderThanHistory::ComputationOlderThanHistory(const platform::LocalDateTime& computation,
                                                         const platform::LocalDateTime& newest)
    : std::runtime_error("the computation of " + FormatLocalMinute(computation) +
                         " is older than the newest one in the history, " + FormatLocalMinute(newest)),
      Computation(computation),
      Newest(newest) {}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (path.back() != '/' && path.back() != '\\') path.push_back('/');
  path += name;
  return path;
}

std::optional<std::string> ReadFileUpTo(platform::IFileSystem& files, const std::string& path, std::size_t limit) {
  if (!files.FileExists(path)) return std::nullopt;
  const auto file = files.OpenReadShared(path);
  std::string contents;
  std::array<std::byte, 65536> chunk{};
  for (;;) {
    const std::size_t n = file->Read(chunk);
    if (contents.size() + n > limit) return std::nullopt;
    contents.append(reinterpret_cast<const char*>(chunk.data()), n);
    if (n < chunk.size()) return contents;
  }
}

PreviousRanks ReadPreviousExport(platform::IFileSystem& files, const std::string& folder) {
  try {
    const std::optional<std::string> text = ReadFileUpTo(files, JoinPath(folder, kJsonFileName), kMostBytesRead);
    if (!text) return {};
    std::string_view json = *text;
    // Notepad saves UTF-8 with a byte-order mark; the text is ours all the same.
    if (json.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) json.remove_prefix(kUtf8ByteOrderMark.size());
    return ReadPreviousRanks(json);
  } catch (const platform::FileError&) {
    // An unreadable previous file only costs the movement: every row shows as new.
  }
  return {};
}

ExportedFiles ExportRankings(const ranking::RankingLists& lists, const ExportInfo& info,
                             platform::IFileSystem& files, const std::string& folder, OlderComputation older) {
  RankHistory history = LoadHistory(files, folder);
  if (older == OlderComputation::Refuse && !history.Computations.empty() &&
      UtcSeconds(info.ComputedAt) < UtcSeconds(history.Computations.back().Time)) {
    throw ComputationOlderThanHistory(info.ComputedAt, history.Computations.back().Time);
  }
  const std::string historyFolder = JoinPath(folder, kHistoryFolderName);
  files.CreateFolders(folder);
  files.CreateFolders(historyFolder);

  ExportedFiles written;
  written.Snapshot = BuildSnapshotAgainst(lists, info, {});
  ExportSnapshot& snapshot = written.Snapshot;
  RecordComputation(history, {info.ComputedAt, 0}, RanksOf(snapshot));
  MeasureMovement(snapshot, BasesOf(history));
  std::string page;
  RenderRankingPage(snapshot, page);
  history.Computations.back().PageFingerprint = Fingerprint(page);

  // The order keeps the movement's base and the page in step. The page's own files and the
  // history store go first, the page last of them: until the page is replaced, the store's newest
  // computation carries the fingerprint of a page that is not there, and the next export forgets
  // it, whether this one failed or was killed. Once the page is replaced, store and page agree;
  // rankings.json, for the operator's own scripts, follows and is no part of the base.
  written.PagePath = JoinPath(folder, kPageFileName);
  written.JsonPath = JoinPath(folder, kJsonFileName);
  // One buffer for the other files: each reuses the memory the one before already touched.
  std::string buffer;
  RenderRankingData(snapshot, buffer);
  files.WriteFileAtomically(JoinPath(folder, kPageDataFileName), buffer);
  for (const ExportRanking& ranking : snapshot.Rankings) {
    WriteHistoryJson(history, ranking, buffer);
    files.WriteFileAtomically(JoinPath(historyFolder, std::to_string(ranking.Index) + ".json"), buffer);
  }
  files.WriteFileAtomically(JoinPath(folder, kHistoryStoreFileName), EncodeHistory(history));
  files.WriteFileAtomically(written.PagePath, page);
  written.PageBytes = page.size();
  WriteRankingsJson(snapshot, buffer);
  files.WriteFileAtomically(written.JsonPath, buffer);
  written.JsonBytes = buffer.size();
  return written;
}

}  // namespace kelvash::web
