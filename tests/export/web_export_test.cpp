#include "export/web_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/json_reader.h"
#include "platform/temporary_file_name.h"
#include "support/memory_file_system.h"
#include "support/page_rows.h"
#include "support/temp_dir.h"

namespace kelvash::web {
namespace {

using ranking::RankingCategory;

const ExportInfo kInfo{{2026, 12, 15, 9, 8, 7, 60}, 1, 150, 100};

void Fill(ranking::RankingLists& lists, const std::vector<std::string>& names) {
  lists.FreeAll();
  std::uint32_t value = 1000;
  for (const std::string& name : names) {
    lists.InsertAndTrim(RankingCategory::Wealth, value, ranking::MakeRankEntry(name, 1, 0, value), 2000);
    --value;
  }
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExportRankings, CreatesTheFolderAndMeasuresMovementAgainstItsLastExport) {
  testing::TempDir dir;
  const std::string folder = dir.File("www/rankings");
  ranking::RankingLists lists;
  Fill(lists, {"A", "B"});
  const ExportedFiles first = ExportRankings(lists, kInfo, platform::NativeFileSystem(), folder);
  EXPECT_EQ(first.PagePath, folder + "/index.html");
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "www/rankings/index.html"), first.PageBytes);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "www/rankings/rankings.json"), first.JsonBytes);

  Fill(lists, {"B", "A"});
  ExportRankings(lists, kInfo, platform::NativeFileSystem(), folder + "/");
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
  // Nothing but the three files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "www/rankings"), {}), 3);
}

// A process killed in the middle of an export: its temporary file is on the disk and the file it
// was meant to replace is not replaced yet.
struct Killed {};

class KilledFileSystem final : public platform::IFileSystem {
 public:
  KilledFileSystem(platform::IFileSystem& real, int writesBeforeKill) : real_(real), left_(writesBeforeKill) {}
  bool FileExists(const std::string& p) override { return real_.FileExists(p); }
  std::unique_ptr<platform::IReadOnlyFile> OpenReadShared(const std::string& p) override { return real_.OpenReadShared(p); }
  std::optional<std::string> ReadWholeFile(const std::string& p) override { return real_.ReadWholeFile(p); }
  void CreateFolders(const std::string& p) override { real_.CreateFolders(p); }
  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    if (left_-- > 0) return real_.WriteFileAtomically(path, bytes);
    // Named as this program names its temporary files, by a writer that no longer runs: this
    // process's id with another start time.
    const std::size_t name = path.find_last_of('/') + 1;
    const platform::ProcessStamp self = platform::CurrentProcessStamp();
    const std::string leftover =
        path.substr(0, name) + platform::TemporaryFileName(path.substr(name), {self.pid, self.started + 1}, 0);
    std::ofstream(std::filesystem::u8path(leftover), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    throw Killed{};
  }

 private:
  platform::IFileSystem& real_;
  int left_;
};

TEST(ExportRankings, AKillAtAnyPointLeavesEachFileWholeOldOrWholeNew) {
  for (int writesBeforeKill = 0; writesBeforeKill < 3; ++writesBeforeKill) {
    SCOPED_TRACE(writesBeforeKill);
    testing::TempDir dir;
    const std::string folder = dir.File("web");
    ranking::RankingLists lists;
    Fill(lists, {"Old"});
    ExportRankings(lists, kInfo, platform::NativeFileSystem(), folder);
    const std::string oldData = ReadFile(dir.path() / "web/rankings-data.js");
    const std::string oldPage = ReadFile(dir.path() / "web/index.html");
    const std::string oldJson = ReadFile(dir.path() / "web/rankings.json");

    Fill(lists, {"New", "Old"});
    KilledFileSystem killed(platform::NativeFileSystem(), writesBeforeKill);
    EXPECT_THROW(ExportRankings(lists, kInfo, killed, folder), Killed);
    const std::string data = ReadFile(dir.path() / "web/rankings-data.js");
    const std::string page = ReadFile(dir.path() / "web/index.html");
    const std::string json = ReadFile(dir.path() / "web/rankings.json");
    // The page's data goes first, then the page, so a kill leaves the new data beside the old
    // page (whose script shows the new rows), or the new page and data beside the old JSON.
    if (writesBeforeKill == 0) {
      EXPECT_EQ(data, oldData);
    } else {
      EXPECT_EQ(testing::PageNames(data, 7), (std::vector<std::string>{"New", "Old"}));
      EXPECT_NE(data.find("})();\n"), std::string::npos);
    }
    if (writesBeforeKill < 2) {
      EXPECT_EQ(page, oldPage);
    }
    EXPECT_NE(page.find("</html>\n"), std::string::npos);
    EXPECT_EQ(json, oldJson);

    // The next export reads the surviving JSON, finishes, and clears the leftover.
    ExportRankings(lists, kInfo, platform::NativeFileSystem(), folder);
    const auto after = ParseJson(ReadFile(dir.path() / "web/rankings.json"));
    ASSERT_TRUE(after.has_value());
    const auto& entries = after->Member("rankings")->items.at(7).Member("entries")->items;
    EXPECT_EQ(entries.at(0).Member("movement")->text, "new");
    EXPECT_EQ(entries.at(1).Member("movement")->text, "down");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "web"), {}), 3);
  }
}

TEST(ExportRankings, FailuresAreFileErrorsAndLeaveTheOldFiles) {
  ranking::RankingLists lists;
  Fill(lists, {"A"});
  {
    testing::MemoryFileSystem files;
    files.ReadOnlyFolders.insert("web");
    EXPECT_THROW(ExportRankings(lists, kInfo, files, "web"), platform::FileError);
    EXPECT_TRUE(files.Files.empty());
  }
  {
    testing::MemoryFileSystem files;
    files.Folders.insert("web");
    files.Files["web/index.html"].Bytes = {'o', 'l', 'd'};
    files.Files["web/rankings.json"].Bytes = {'{', '}'};
    files.Files["web/rankings.json"].ReadOnly = true;
    EXPECT_THROW(ExportRankings(lists, kInfo, files, "web"), platform::FileError);
    EXPECT_EQ(files.Text("web/rankings.json"), "{}");
  }
  {
    testing::TempDir dir;
    std::ofstream(dir.path() / "taken") << "a file where the folder should be";
    EXPECT_THROW(ExportRankings(lists, kInfo, platform::NativeFileSystem(), dir.File("taken/web")), platform::FileError);
  }
}

TEST(ExportRankings, AnUnreadablePreviousExportOnlyCostsTheMovement) {
  testing::MemoryFileSystem files;
  files.Files["web/rankings.json"].FailOpen = true;
  files.Files["web/rankings.json"].Bytes = {'x'};
  EXPECT_TRUE(ReadPreviousExport(files, "web")[7].empty());
}

}  // namespace
}  // namespace kelvash::web
