#include "export/web_export.h"

#include <array>
#include <cstddef>
#include <span>

#include "export/history_files.h"
#include "export/history_time.h"
#include "export/rank_history.h"
#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

namespace {

// The history as the last export left it. The store names the page data that export went on to
// publish; when the folder holds other data, the export was cut short before the data was
// replaced, and a computation it added was never shown: it is forgotten. The check looks only
// at a file that nobody but the export writes, so an operator's edit of index.html costs nothing.
RankHistory LoadHistory(platform::IFileSystem& files, const std::string& folder) {
  std::optional<std::string> store;
  try {
    store = ReadFileUpTo(files, JoinPath(folder, kHistoryStoreFileName), kMostBytesRead);
  } catch (const platform::FileError&) {
    // An unreadable store only costs the history: the export starts a new one.
  }
  std::optional<RankHistory> history = store ? DecodeHistory(*store) : std::nullopt;
  if (!history) return RankHistory{};
  try {
    const std::optional<std::string> data = ReadFileUpTo(files, JoinPath(folder, kPageDataFileName), kMostBytesRead);
    if (Fingerprint(data.value_or(std::string())) != history->PublishedFingerprint &&
        history->NewestAddedByLastExport) {
      DropNewest(*history);
    }
  } catch (const platform::FileError&) {
    // Data that cannot be read cannot be checked; the store is taken as it is.
  }
  return std::move(*history);
}

// Whether the file holds these bytes already, as its head (with the digest of the rest) and its
// size tell: a file of an older layout, or one that a power cut left short or empty, is replaced.
bool HoldsAlready(platform::IFileSystem& files, const std::string& path, std::string_view bytes) {
  const std::string_view head = HistoryFileHead(bytes);
  if (head.empty()) return false;
  try {
    if (!files.FileExists(path)) return false;
    const auto file = files.OpenReadShared(path);
    std::string start(head.size(), '\0');
    if (file->ReadAt(0, std::as_writable_bytes(std::span(start))) != head.size() || start != head) return false;
    std::array<std::byte, 2> end{};
    return file->ReadAt(bytes.size() - 1, end) == 1 && end[0] == static_cast<std::byte>(bytes.back());
  } catch (const platform::FileError&) {
    return false;  // written anew
  }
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
                                                         const platform::LocalDateTime& newest, std::size_t newer)
    : std::runtime_error("the computation of " + FormatLocalMinute(computation) +
                         " is older than the newest one in the history, " + FormatLocalMinute(newest)),
      Computation(computation),
      Newest(newest),
      Newer(newer) {}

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

ExportedFiles ExportRankings(const ranking::RankingLists& lists, const ExportInfo& info,
                             platform::IFileSystem& files, const std::string& folder, OlderComputation older) {
  RankHistory history = LoadHistory(files, folder);
  platform::LocalDateTime computedAt = info.ComputedAt;
  if (older != OlderComputation::FollowClock && !history.Computations.empty()) {
    const platform::LocalDateTime& newest = history.Computations.back().Time;
    // A time typed to the minute, in the newest computation's own minute, comes after it.
    if (UtcSeconds(computedAt) / 60 == UtcSeconds(newest) / 60 && UtcSeconds(computedAt) < UtcSeconds(newest)) {
      computedAt.second = newest.second;
    }
    const std::size_t newer = CountAfter(history, computedAt);
    if (newer > 0 && older == OlderComputation::Refuse) throw ComputationOlderThanHistory(computedAt, newest, newer);
    DiscardAfter(history, computedAt);
  }
  const std::string historyFolder = JoinPath(folder, kHistoryFolderName);
  files.CreateFolders(folder);
  files.CreateFolders(historyFolder);

  ExportedFiles written;
  written.Snapshot = BuildSnapshotAgainst(lists, info, {});
  ExportSnapshot& snapshot = written.Snapshot;
  const ComputedRanks ranks = RanksOf(snapshot);
  written.Recorded = RecordComputation(history, computedAt, ranks);
  // A computation held back is still published, measured against the history before its time;
  // only the store does not take it.
  std::optional<RankHistory> measured;
  if (!written.Recorded) {
    measured = history;
    AddComputation(*measured, computedAt, ranks);
  }
  const RankHistory& shown = measured ? *measured : history;
  MeasureMovement(snapshot, BasesOf(shown));

  // Only the store is flushed to the disk: every other file is made anew from it by the next
  // computation, so a power cut that leaves one of them cut short costs one computation's page.
  // The store goes first and names the data that this export publishes: until the data is
  // replaced, the next export forgets what this one added, whether it failed or was killed.
  // index.html follows the data (a page beside newer data shows the newer rows), then the
  // history files for the chart and rankings.json for the operator's own scripts.
  for (ExportRanking& ranking : snapshot.Rankings) ranking.HistoryArrays = HistoryArraysOfRows(shown, ranking);
  std::string data;
  RenderRankingData(snapshot, data);
  written.NewestInHistory = history.Computations.back().Time;
  history.PublishedFingerprint = Fingerprint(data);
  history.NewestAddedByLastExport = written.Recorded;
  files.WriteFileAtomically(JoinPath(folder, kHistoryStoreFileName), EncodeHistoryWithin(history, kMostBytesRead));
  files.WriteFileWithoutFlush(JoinPath(folder, kPageDataFileName), data);
  written.PagePath = JoinPath(folder, kPageFileName);
  written.JsonPath = JoinPath(folder, kJsonFileName);
  // One buffer for the other files: each reuses the memory the one before already touched.
  std::string& buffer = data;
  RenderRankingPage(snapshot, buffer);
  files.WriteFileWithoutFlush(written.PagePath, buffer);
  written.PageBytes = buffer.size();
  // The history files hold the days before today's: each is replaced only on the first export of
  // a day, or when it does not hold what it should.
  for (const ExportRanking& ranking : snapshot.Rankings) {
    WriteHistoryJson(shown, ranking.Index, buffer);
    const std::string path = JoinPath(historyFolder, std::to_string(ranking.Index) + ".json");
    if (!HoldsAlready(files, path, buffer)) files.WriteFileWithoutFlush(path, buffer);
  }
  WriteRankingsJson(snapshot, buffer);
  files.WriteFileWithoutFlush(written.JsonPath, buffer);
  written.JsonBytes = buffer.size();
  return written;
}

}  // namespace kelvash::web
