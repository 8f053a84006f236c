#include "export/web_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/json_reader.h"
#include "platform/temporary_file_name.h"
#include "support/memory_file_system.h"
#include "support/page_rows.h"
#include "support/temp_dir.h"

namespace kelvash::web {
namespace {

using ranking::RankingCategory;

const ExportInfo kWebInfo{{2026, 12, 15, 9, 8, 7, 60}, 1, 150, 100};

void FillWealth(ranking::RankingLists& lists, const std::vector<std::string>& names) {
  lists.FreeAll();
  std::uint32_t value = 1000;
  for (const std::string& name : names) {
    lists.InsertAndTrim(RankingCategory::Wealth, value, ranking::MakeRankEntry(name, 1, 0, value), 2000);
    --value;
  }
}

// Binary mode keeps line ends as they are on the disk. A file that cannot be opened reads as an
// empty string, so a missing file shows up as a failed comparison and not as an error here.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExportRankings, CreatesTheFolderAndMeasuresMovementAgainstItsLastExport) {
  testing::TempDir dir;
  const std::string folder = dir.File("www/rankings");
  ranking::RankingLists lists;
  FillWealth(lists, {"A", "B"});
  const ExportedFiles first = ExportRankings(lists, kWebInfo, platform::NativeFileSystem(), folder);
  EXPECT_EQ(first.PagePath, folder + "/index.html");
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "www/rankings/index.html"), first.PageBytes);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "www/rankings/rankings.json"), first.JsonBytes);

  FillWealth(lists, {"B", "A"});
  ExportRankings(lists, kWebInfo, platform::NativeFileSystem(), folder + "/");
  const auto json = ParseJson(ReadFile(dir.path() / "www/rankings/rankings.json"));
  ASSERT_TRUE(json.has_value());
  const auto& entries = json->Member("rankings")->items.at(7).Member("entries")->items;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Member("movement")->text, "up");
  EXPECT_EQ(entries[1].Member("movement")->text, "down");
  const auto pageRows = testing::PageRows(ReadFile(dir.path() / "www/rankings/rankings-data.js"));
  ASSERT_EQ(pageRows.size(), 14u);
  EXPECT_EQ(pageRows[7], (std::vector<testing::PageRow>{{"1", "B", "魔法师", "男", "1000", "\xE2\x96\xB2" "1"},
                                                         {"2", "A", "魔法师", "男", "999", "\xE2\x96\xBC" "1"}}));
  // Nothing but the page, its data, rankings.json, the history store and the history files.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "www/rankings")) {
    names.push_back(entry.path().lexically_relative(dir.path() / "www/rankings").generic_string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"history", "history/0.json", "history/1.json", "history/10.json",
                                             "history/11.json", "history/12.json", "history/13.json",
                                             "history/2.json", "history/3.json", "history/4.json", "history/5.json",
                                             "history/6.json", "history/7.json", "history/8.json", "history/9.json",
                                             "index.html", "rankings-data.js", "rankings-history.dat",
                                             "rankings.json"}));
}

// A process killed in the middle of an export: its temporary file is on the disk and the file it
// was meant to replace is not replaced yet.
struct Killed {};

// Passes calls through to a real file system until the given number of writes is used up. The next
// write leaves half its bytes under a temporary name, does not touch the target file and throws
// Killed. Killed derives from nothing, so a handler for FileError or std::exception does not catch
// it and it reaches the test.
class KilledFileSystem final : public platform::IFileSystem {
 public:
  KilledFileSystem(platform::IFileSystem& real, int writesBeforeKill) : real_(real), left_(writesBeforeKill) {}
  bool FileExists(const std::string& p) override { return real_.FileExists(p); }
  std::unique_ptr<platform::IReadOnlyFile> OpenReadShared(const std::string& p) override { return real_.OpenReadShared(p); }
  std::optional<std::string> ReadWholeFile(const std::string& p) override { return real_.ReadWholeFile(p); }
  void CreateFolders(const std::string& p) override { real_.CreateFolders(p); }
  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    // With a start value of 0 the very first write is cut off. The count goes on falling below
    // zero, so any write tried after the kill throws as well.
    if (left_-- > 0) return real_.WriteFileAtomically(path, bytes);
    // Named as this program names its temporary files, by a writer that no longer runs: this
    // process's id with another start time.
    const std::size_t name = path.find_last_of('/') + 1;
    const platform::ProcessStamp self = platform::CurrentProcessStamp();
    const std::string leftover =
        path.substr(0, name) + platform::TemporaryFileName(path.substr(name), {self.pid, self.started + 1}, 0);
    // The stream is a temporary that closes at the end of this statement, so the half file is on
    // the disk before the throw.
    std::ofstream(std::filesystem::u8path(leftover), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    throw Killed{};
  }

 private:
  platform::IFileSystem& real_;
  int left_;
};

// Flattens one ranking of rankings.json to text such as "Next up;Old down;", in rank order, so a
// single comparison covers order, names and movement. Text that does not parse gives "not JSON",
// which matches no expectation.
std::string OverallOf(const std::string& json, std::size_t ranking = 7) {
  const auto document = ParseJson(json);
  if (!document) return "not JSON";
  std::string rows;
  for (const auto& e : document->Member("rankings")->items.at(ranking).Member("entries")->items) {
    rows += e.Member("name")->text + " " + e.Member("movement")->text + ";";
  }
  return rows;
}

// The writes in order: the store, the data file, the page, 14 history files (on the day's first
// export), rankings.json.
constexpr int kWritesBeforeData = 1;
// These constants count the writes that come before a file. The file itself is replaced once one
// more write has passed, hence the + 1 where they are compared: the data file needs 2 writes, the
// page 3.
constexpr int kWritesBeforePage = 2;

TEST(ExportRankings, AKillAtAnyPointLeavesWholeFilesAndTheNextMovementMeasuredAgainstThePageShown) {
  // A kill before the first write, before the data, before the page, among the history files and
  // before rankings.json.
  for (const int writesBeforeKill : {0, 1, 2, 3, 10, 17}) {
    SCOPED_TRACE(writesBeforeKill);
    testing::TempDir dir;
    const std::string folder = dir.File("web");
    ranking::RankingLists lists;
    ExportInfo info = kWebInfo;
    // The evening before: the next export is the day's first, and writes the history files.
    info.ComputedAt.day = 14;
    info.ComputedAt.hour = 23;
    FillWealth(lists, {"Old", "Next"});
    ExportRankings(lists, info, platform::NativeFileSystem(), folder);
    const std::string oldPage = ReadFile(dir.path() / "web/index.html");

    FillWealth(lists, {"Next", "Old"});
    info.ComputedAt.day = 15;
    info.ComputedAt.hour = 10;
    KilledFileSystem killed(platform::NativeFileSystem(), writesBeforeKill);
    EXPECT_THROW(ExportRankings(lists, info, killed, folder), Killed);
    const std::string page = ReadFile(dir.path() / "web/index.html");
    // The page shows its rows from the data file beside it, which goes before it.
    const std::vector<std::string> newRows = {"Next", "Old"};
    const bool newDataShown = testing::PageNames(ReadFile(dir.path() / "web/rankings-data.js"), 7) == newRows;
    EXPECT_EQ(newDataShown, writesBeforeKill >= kWritesBeforeData + 1);
    EXPECT_EQ(page != oldPage, writesBeforeKill >= kWritesBeforePage + 1);

    // The next export finishes and clears the leftover; its movement is measured against the
    // rankings that players last saw, whichever they were.
    info.ComputedAt.hour = 11;
    ExportRankings(lists, info, platform::NativeFileSystem(), folder);
    EXPECT_EQ(OverallOf(ReadFile(dir.path() / "web/rankings.json")),
              newDataShown ? "Next same;Old same;" : "Next up;Old down;");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "web"), {}), 5);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "web/history"), {}), 14);
  }
}

TEST(ExportRankings, AFailureBetweenTheWritesKeepsTheBaseThePageShowed) {
  ranking::RankingLists lists;
  ExportInfo info = kWebInfo;
  for (const std::string failing :
       {"web/index.html", "web/rankings.json", "web/rankings-history.dat", "web/rankings-data.js"}) {
    SCOPED_TRACE(failing);
    testing::MemoryFileSystem files;
    FillWealth(lists, {"A", "B"});
    info.ComputedAt.hour = 9;
    ExportRankings(lists, info, files, "web");
    const std::string oldPage = files.Text("web/index.html");

    FillWealth(lists, {"B", "A"});
    info.ComputedAt.hour = 10;
    files.Files[failing].ReadOnly = true;
    EXPECT_THROW(ExportRankings(lists, info, files, "web"), platform::FileError);
    EXPECT_EQ(files.Text("web/index.html") != oldPage, failing == "web/rankings.json");
    const bool newDataShown = failing == "web/rankings.json" || failing == "web/index.html";
    const std::vector<std::string> newRows = {"B", "A"};
    EXPECT_EQ(testing::PageNames(files.Text("web/rankings-data.js"), 7) == newRows, newDataShown);

    files.Files[failing].ReadOnly = false;
    info.ComputedAt.hour = 11;
    ExportRankings(lists, info, files, "web");
    EXPECT_EQ(OverallOf(files.Text("web/rankings.json")), newDataShown ? "B same;A same;" : "B up;A down;");
  }
}

TEST(ExportRankings, TheHistoryStoreIsTheOnlyBase) {
  // A rankings.json without a store (the operator's copy, say) is no base: every row is new.
  ranking::RankingLists lists;
  FillWealth(lists, {"A", "B"});
  testing::MemoryFileSystem files;
  ExportRankings(lists, kWebInfo, files, "web");
  files.Files.erase("web/rankings-history.dat");
  FillWealth(lists, {"B", "A"});
  ExportInfo later = kWebInfo;
  later.ComputedAt.hour = 10;
  ExportRankings(lists, later, files, "web");
  EXPECT_EQ(OverallOf(files.Text("web/rankings.json")), "B new;A new;");
}

TEST(ExportRankings, AnEditedPageDoesNotFreezeTheHistory) {
  // An operator adds a snippet to index.html after every export (or a sync tool rewrites its line
  // ends): the history still grows, and each export measures against the one before.
  ranking::RankingLists lists;
  testing::MemoryFileSystem files;
  ExportInfo info = kWebInfo;
  const std::vector<std::vector<std::string>> computations = {{"A", "B", "C"}, {"B", "A", "C"}, {"C", "B", "A"}};
  for (std::size_t i = 0; i < computations.size(); ++i) {
    FillWealth(lists, computations[i]);
    info.ComputedAt.hour = 9 + static_cast<int>(i);
    ExportRankings(lists, info, files, "web");
    std::string page = files.Text("web/index.html");
    page.insert(page.find("</body>"), "<script src=\"https://stats.example/a.js\"></script>\r\n");
    files.Files["web/index.html"].Bytes.assign(page.begin(), page.end());
  }
  EXPECT_EQ(OverallOf(files.Text("web/rankings.json")), "C up;B down;A down;");
  const auto json = ParseJson(files.Text("web/rankings.json"));
  ASSERT_TRUE(json.has_value());
  const auto* previous = json->Member("baselines")->Member("previous");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->text, "2026-12-15T10:08:07+01:00");
  const auto chart = testing::PageChart(files.Text("web/rankings-data.js"), files.Text("web/history/7.json"), 7, 0);
  ASSERT_TRUE(chart.has_value());
  EXPECT_EQ(chart->Times, std::vector<std::string>{"2026-12-15 11:08"});
}

TEST(ExportRankings, ADamagedOrForeignHistoryStoreCountsAsNoHistory) {
  ranking::RankingLists lists;
  FillWealth(lists, {"A"});
  for (const std::string& store : {std::string("KVRH"), std::string("garbage"), std::string(),
                                   std::string("KVRH\x01\x00\xff\xff", 8) + std::string(100, '\xff')}) {
    testing::MemoryFileSystem files;
    files.Files["web/rankings-history.dat"].Bytes.assign(store.begin(), store.end());
    EXPECT_NO_THROW(ExportRankings(lists, kWebInfo, files, "web"));
    EXPECT_EQ(OverallOf(files.Text("web/rankings.json")), "A new;");
    EXPECT_NE(files.Text("web/rankings-history.dat"), store);
  }
}

// A history file without its digest, which depends on all the rest.
std::string WithoutDigest(std::string file) {
  const std::size_t at = file.find("\"digest\":\"");
  if (at != std::string::npos) file.erase(at + 10, 16);
  return file;
}

TEST(ExportRankings, HistoryFilesHoldEachListedRowsDailyRanks) {
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  ExportInfo info = kWebInfo;
  info.ComputedAt = {2026, 12, 13, 22, 0, 0, 480};
  FillWealth(lists, {"DUP", "Gone", "DUP"});
  ExportRankings(lists, info, files, "web");
  info.ComputedAt.day = 14;
  FillWealth(lists, {"X", "DUP", "DUP"});
  ExportRankings(lists, info, files, "web");
  info.ComputedAt = {2026, 12, 15, 9, 30, 0, 480};
  FillWealth(lists, {"DUP", "X", "DUP"});
  ExportRankings(lists, info, files, "web");
  // The days before today's, for every character listed on one of them, names in byte order.
  EXPECT_EQ(WithoutDigest(files.Text("web/history/7.json")),
            "{\"format\":\"kelvash-history\",\"ranking\":7,\"digest\":\"\","
            "\"times\":[\"2026-12-13 22:00\",\"2026-12-14 22:00\"],"
            "\"rows\":{\"DUP\":[[1,2],[3,3]],\"Gone\":[[2,0]],\"X\":[[0,1]]}}\n");
  EXPECT_EQ(WithoutDigest(files.Text("web/history/0.json")),
            "{\"format\":\"kelvash-history\",\"ranking\":0,\"digest\":\"\","
            "\"times\":[\"2026-12-13 22:00\",\"2026-12-14 22:00\"],\"rows\":{}}\n");
  // The page adds today's computation from its data.
  const std::vector<std::string> days = {"2026-12-13 22:00", "2026-12-14 22:00", "2026-12-15 09:30"};
  const std::vector<std::vector<std::int64_t>> charts = {{1, 2, 1}, {0, 1, 2}, {3, 3, 3}};
  for (std::size_t row = 0; row < charts.size(); ++row) {
    EXPECT_EQ(testing::PageChart(files.Text("web/rankings-data.js"), files.Text("web/history/7.json"), 7, row),
              (testing::PageChartSeries{days, charts[row]}))
        << row;
  }
  // A day after the first computation, the default baseline is one day.
  const auto json = ParseJson(files.Text("web/rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("defaultBaseline")->text, "oneDay");
  EXPECT_EQ(json->Member("baselines")->Member("previous")->text, "2026-12-14T22:00:00+08:00");
  EXPECT_EQ(json->Member("baselines")->Member("oneDay")->text, "2026-12-13T22:00:00+08:00");
  EXPECT_EQ(json->Member("baselines")->Member("sevenDays"), nullptr);
  const auto& first = json->Member("rankings")->items.at(7).Member("entries")->items.at(0);
  EXPECT_EQ(first.Member("movement")->text, "same");  // against one day
  EXPECT_EQ(first.Member("moves")->Member("previous")->items.at(0).text, "up");
  EXPECT_EQ(first.Member("moves")->Member("previous")->items.at(1).AsInteger(), 1);
  EXPECT_EQ(first.Member("moves")->Member("oneDay")->items.at(0).text, "same");
  EXPECT_EQ(first.Member("moves")->Member("sevenDays"), nullptr);
}

TEST(ExportRankings, ThePageItsDataAndTheHistoryFilesShowANameAlike) {
  // Control and DEL bytes read as U+FFFD everywhere, so the chart finds its row by the name the
  // page shows; an empty name shows as （无名）. Names of different bytes that read the same keep
  // their own charts.
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  ExportInfo info = kWebInfo;
  FillWealth(lists, {"", "A\x01", "A\x7F", "B"});
  ExportRankings(lists, info, files, "web");
  info.ComputedAt.day += 1;
  FillWealth(lists, {"A\x7F", "B", "", "A\x01"});
  ExportRankings(lists, info, files, "web");
  EXPECT_EQ(testing::PageNames(files.Text("web/rankings-data.js"), 7),
            (std::vector<std::string>{"A\uFFFD", "B", "（无名）", "A\uFFFD"}));
  const auto history = ParseJson(files.Text("web/history/7.json"));
  ASSERT_TRUE(history.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, value] : history->Member("rows")->members) keys.push_back(key + ":" + std::to_string(value.items.size()));
  EXPECT_EQ(keys, (std::vector<std::string>{"A\uFFFD:2", "B:1", "（无名）:1"}));
  const std::vector<std::vector<std::int64_t>> charts = {{3, 1}, {4, 2}, {1, 3}, {2, 4}};
  for (std::size_t row = 0; row < charts.size(); ++row) {
    const auto chart = testing::PageChart(files.Text("web/rankings-data.js"), files.Text("web/history/7.json"), 7, row);
    ASSERT_TRUE(chart.has_value());
    EXPECT_EQ(chart->Ranks, charts[row]) << row;
  }
}

TEST(ExportRankings, HistoryFilesAreWrittenOnlyWhenTheirDaysChange) {
  // Hourly computations: the files hold the days before today's, so the day's later computations
  // write none of them, and the chart still ends on the newest rank, from the page's data.
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  ExportInfo info = kWebInfo;
  const auto historyWrites = [&files](std::size_t from) {
    return static_cast<std::size_t>(std::count_if(files.WrittenPaths.begin() + static_cast<std::ptrdiff_t>(from),
                                                  files.WrittenPaths.end(),
                                                  [](const std::string& p) { return p.rfind("web/history/", 0) == 0; }));
  };
  const auto chartOf = [&files](std::size_t row) {
    return testing::PageChart(files.Text("web/rankings-data.js"), files.Text("web/history/7.json"), 7, row);
  };
  struct Step {
    int day, hour;
    std::vector<std::string> names;
    std::size_t historyFilesWritten;
    testing::PageChartSeries firstRowChart;
  };
  const Step steps[] = {
      {15, 9, {"A", "B"}, 14, {{"2026-12-15 09:08"}, {1}}},
      {15, 10, {"B", "A"}, 0, {{"2026-12-15 10:08"}, {1}}},
      {15, 23, {"A", "B"}, 0, {{"2026-12-15 23:08"}, {1}}},
      {16, 0, {"B", "A"}, 14, {{"2026-12-15 23:08", "2026-12-16 00:08"}, {2, 1}}},
      {16, 1, {"C", "B", "A"}, 0, {{"2026-12-15 23:08", "2026-12-16 01:08"}, {0, 1}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.day) + " " + std::to_string(step.hour));
    info.ComputedAt.day = step.day;
    info.ComputedAt.hour = step.hour;
    FillWealth(lists, step.names);
    const std::size_t before = files.WrittenPaths.size();
    ExportRankings(lists, info, files, "web");
    EXPECT_EQ(historyWrites(before), step.historyFilesWritten);
    EXPECT_EQ(chartOf(0), step.firstRowChart);
  }
  // A file that is not what the export would write is written again at the next computation: one
  // that a power cut left short, empty or zeroed, or one of an older layout.
  const std::string whole = files.Text("web/history/7.json");
  const std::vector<std::string> wrong = {whole.substr(0, whole.size() - 1), "", std::string(whole.size(), '\0'),
                                          "{\"format\":\"kelvash-history\",\"ranking\":7,\"times\":[],\"rows\":{}}\n",
                                          WithoutDigest(whole) + std::string(16, ' ')};
  for (std::size_t w = 0; w < wrong.size(); ++w) {
    SCOPED_TRACE(w);
    files.Files["web/history/7.json"].Bytes.assign(wrong[w].begin(), wrong[w].end());
    info.ComputedAt.hour += 1;
    const std::size_t before = files.WrittenPaths.size();
    ExportRankings(lists, info, files, "web");
    EXPECT_EQ(historyWrites(before), 1u);
    EXPECT_EQ(files.Text("web/history/7.json"), whole);
  }
}

TEST(ExportRankings, OnlyTheHistoryStoreIsFlushedToTheDisk) {
  // The other files are made anew from the store by the next computation.
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  FillWealth(lists, {"A", "B"});
  ExportRankings(lists, kWebInfo, files, "web");
  ExportInfo later = kWebInfo;
  later.ComputedAt.hour = 10;
  ExportRankings(lists, later, files, "web");
  EXPECT_EQ(files.FlushedWrites, (std::vector<std::string>{"web/rankings-history.dat", "web/rankings-history.dat"}));
  // The second, on the same day, leaves the 14 history files as they are.
  EXPECT_EQ(files.Writes, 18 + 4);
}

TEST(ExportRankings, FailuresAreFileErrorsAndLeaveTheOldFiles) {
  ranking::RankingLists lists;
  FillWealth(lists, {"A"});
  {
    testing::MemoryFileSystem files;
    files.ReadOnlyFolders.insert("web");
    EXPECT_THROW(ExportRankings(lists, kWebInfo, files, "web"), platform::FileError);
    EXPECT_TRUE(files.Files.empty());
  }
  {
    testing::MemoryFileSystem files;
    files.Folders.insert("web");
    files.Files["web/index.html"].Bytes = {'o', 'l', 'd'};
    files.Files["web/rankings.json"].Bytes = {'{', '}'};
    files.Files["web/rankings.json"].ReadOnly = true;
    EXPECT_THROW(ExportRankings(lists, kWebInfo, files, "web"), platform::FileError);
    EXPECT_EQ(files.Text("web/rankings.json"), "{}");
  }
  {
    testing::TempDir dir;
    std::ofstream(dir.path() / "taken") << "a file where the folder should be";
    EXPECT_THROW(ExportRankings(lists, kWebInfo, platform::NativeFileSystem(), dir.File("taken/web")), platform::FileError);
  }
}

TEST(ExportRankings, AnUnreadableStoreOnlyCostsTheMovement) {
  ranking::RankingLists lists;
  FillWealth(lists, {"A"});
  testing::MemoryFileSystem files;
  ExportRankings(lists, kWebInfo, files, "web");
  files.Files["web/rankings-history.dat"].ReadFails = true;
  ExportInfo later = kWebInfo;
  later.ComputedAt.hour = 10;
  EXPECT_NO_THROW(ExportRankings(lists, later, files, "web"));
  EXPECT_EQ(OverallOf(files.Text("web/rankings.json")), "A new;");
}

}  // namespace
}  // namespace kelvash::web
