// kelvash-rank's web page and export options.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "character_db_writer.h"
#include "cli/run_kelvash_rank.h"
#include "export/json_reader.h"
#include "support/db_image.h"
#include "support/page_rows.h"
#include "support/temp_dir.h"

namespace kelvash::cli {
namespace {

class ExportCommandTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string db = dir.File("Qel.DB");
  std::string web = dir.File("web");
  std::ostringstream out, err;

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    const RankEnvironment env{platform::NativeFileSystem(), platform::NativeClock(), false, dir.File("VurIzavu.ini")};
    return RunKelvashRank(args, out, err, env);
  }
  void WriteDb(const std::vector<std::string>& names) {
    std::vector<tools::CharacterSpec> people;
    std::uint16_t level = 90;
    for (const std::string& name : names) people.push_back(testing::Character(name, 0, level--));
    tools::WriteCharacterDb(db, people);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(std::filesystem::u8path(web + "/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ExportCommandTest, ExportWritesBothFilesAndTheNextRunMeasuresMovement) {
  WriteDb({"Alpha", "Beta"});
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  EXPECT_EQ(out.str(), "Wrote " + web + "/index.html and " + web + "/rankings.json\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(testing::PageNames(Read("rankings-data.js"), 0), (std::vector<std::string>{"Alpha", "Beta"}));

  // The page written to standard output in the same run is the exported one.
  WriteDb({"Beta", "Alpha"});
  ASSERT_EQ(Run({"--db", db, "--export", web, "--format", "html"}), 0) << err.str();
  EXPECT_EQ(out.str(), Read("index.html"));
  const auto rows = testing::PageRows(Read("rankings-data.js"));
  ASSERT_EQ(rows.size(), 14u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][0][1], "Beta");
  EXPECT_EQ(rows[0][0][5], "\xE2\x96\xB2" "1");
  EXPECT_EQ(rows[0][1][5], "\xE2\x96\xBC" "1");
  const auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("rankings")->items.at(0).Member("entries")->items.at(1).Member("movement")->text, "down");
}

TEST_F(ExportCommandTest, HtmlToAFileWritesThePageAndItsDataBesideIt) {
  WriteDb({"Alpha"});
  const std::string file = dir.File("page.html");
  ASSERT_EQ(Run({"--db", db, "--format", "html", "--out", file}), 0) << err.str();
  std::ifstream in(std::filesystem::u8path(file), std::ios::binary);
  const std::string page(std::istreambuf_iterator<char>(in), {});
  // The page alone: the default ranking's first rows in its own HTML.
  const auto rows = testing::PageHtmlRows(page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Alpha");
  EXPECT_EQ(rows[0][5], "");  // no earlier computation to measure against
  EXPECT_EQ(out.str(), "");
  // Every ranking's rows, which the page loads from beside it.
  std::ifstream dataIn(std::filesystem::u8path(dir.File("rankings-data.js")), std::ios::binary);
  const std::string data(std::istreambuf_iterator<char>(dataIn), {});
  EXPECT_EQ(testing::PageNames(data, 0), (std::vector<std::string>{"Alpha"}));
}

TEST_F(ExportCommandTest, AnExportThatCannotBeWrittenIsAFileError) {
  WriteDb({"Alpha"});
  { std::ofstream(std::filesystem::u8path(web)) << "a file where the folder should be"; }
  EXPECT_EQ(Run({"--db", db, "--export", web + "/inner"}), 1);
  EXPECT_NE(err.str().find("kelvash-rank: Cannot write file"), std::string::npos) << err.str();
  EXPECT_EQ(Run({"--db", db, "--export", ""}), 2);
  EXPECT_NE(err.str().find("--export needs a folder"), std::string::npos);
  EXPECT_EQ(Run({"--db", db, "--format", "htm"}), 2);
  EXPECT_NE(err.str().find("table, json, blocks or html"), std::string::npos);
}


std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().generic_string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST_F(ExportCommandTest, TimeRecordsTheComputationThenAndRefusesToGoBack) {
  WriteDb({"Alpha", "Beta"});
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2025-03-01 08:00"}), 0) << err.str();
  WriteDb({"Beta", "Alpha"});
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time=2025-03-02 09:00"}), 0) << err.str();
  auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAtLocal")->text, "2025-03-02 09:00:00");
  EXPECT_EQ(json->Member("defaultBaseline")->text, "oneDay");
  EXPECT_EQ(json->Member("baselines")->Member("oneDay")->text.substr(0, 19), "2025-03-01T08:00:00");
  const auto& entries = json->Member("rankings")->items.at(0).Member("entries")->items;
  EXPECT_EQ(entries.at(0).Member("name")->text + " " + entries.at(0).Member("movement")->text, "Beta up");

  const auto before = FolderContents(web);
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2025-03-02 08:59"}), 2);
  EXPECT_NE(err.str().find("2025-03-02 08:59"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("2025-03-02 09:00"), std::string::npos) << err.str();
  const std::string message = err.str();
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(FolderContents(web), before);

  // The same minute again is accepted, as is any later one.
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2025-03-02 09:00"}), 0) << err.str();
}

TEST_F(ExportCommandTest, AMalformedTimeIsAUsageError) {
  WriteDb({"Alpha"});
  for (const std::string time : {"2025-3-01 08:00", "2025-02-29 08:00", "2025-03-01 24:00", "2025-03-01 08:60",
                                 "2025-03-01T08:00", "2025-03-01 08:00:00", "", " 2025-03-01 08:00", "yesterday"}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(Run({"--db", db, "--export", web, "--time", time}), 2);
    EXPECT_NE(err.str().find("--time"), std::string::npos) << err.str();
  }
  EXPECT_EQ(Run({"--db", db, "--time", "2025-03-01 08:00"}), 2);
  EXPECT_FALSE(std::filesystem::exists(web));
}

TEST_F(ExportCommandTest, TheTitleComesFromTheSettingsFile) {
  WriteDb({"Alpha"});
  std::ofstream(std::filesystem::u8path(dir.File("VurIzavu.ini")), std::ios::binary)
      << "[Export]\r\nTitle=\xc1\xfa\xb3\xc7\r\n";  // 龙城
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  const auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("title")->text, "龙城");
}

}  // namespace
}  // namespace kelvash::cli
