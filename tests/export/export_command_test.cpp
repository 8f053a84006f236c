// kelvash-rank's web page and export options.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "character_db_writer.h"
#include "cli/run_kelvash_rank.h"
#include "support/json_reader.h"
#include "support/db_image.h"
#include "support/page_rows.h"
#include "support/temp_dir.h"

namespace kelvash::cli {
namespace {

// A clock at a set time, in a zone at UTC+1 in winter and UTC+2 from April to October.
class SetClock final : public platform::IClock {
 public:
  // The last field is the zone's offset in minutes, so the default reading is 09:00:41 at UTC+1.
  platform::LocalDateTime now{2026, 12, 15, 9, 0, 41, 60};
  platform::LocalDateTime LocalNow() override { return now; }
  // Only the month decides. A date in January gives 60 and one in June gives 120, whatever offset
  // `now` itself carries.
  int UtcOffsetMinutesAt(const platform::LocalDateTime& t) override {
    return t.month >= 4 && t.month <= 10 ? 120 : 60;
  }
};

class ExportCommandTest : public ::testing::Test {
 protected:
  // Declared ahead of `db` and `web`, whose initialisers call dir.File: members are initialised in
  // the order of their declaration.
  testing::TempDir dir;
  std::string db = dir.File("Qel.DB");
  std::string web = dir.File("web");
  std::ostringstream out, err;
  SetClock clock;
  // While this is false, Run uses the machine's own clock. A test that depends on dates must
  // switch it on, or call RunAt, which does so.
  bool useSetClock = false;
  platform::UiLanguage language = platform::UiLanguage::English;

  // Returns the exit code: the tests below expect 0 for success, 1 for a file error and 2 for a
  // usage error. Both streams are emptied first, so `out` and `err` hold the text of the latest
  // run alone.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    // The cast gives the conditional the interface type, so the program reads the fixture's own
    // `clock` and sees the time a test has just set in it.
    RankEnvironment env{platform::NativeFileSystem(), useSetClock ? static_cast<platform::IClock&>(clock) : platform::NativeClock(),
                        false, dir.File("VurIzavu.ini")};
    env.Language = language;
    return RunKelvashRank(args, out, err, env);
  }
  // A run at the clock's time `t`.
  int RunAt(const platform::LocalDateTime& t, std::vector<std::string> args) {
    // Stays on for the rest of the test, so a plain Run after a RunAt still sees the clock at `t`.
    useSetClock = true;
    clock.now = t;
    return Run(std::move(args));
  }
  // The days of the first row's chart, as the page draws it from the history file and its data.
  std::vector<std::string> ChartTimes() {
    // The chart comes from two files together, the page's data and the history file of ranking 0.
    // If it cannot be read the result is an empty list, which fails a test's comparison instead of
    // ending the program.
    const auto chart = testing::PageChart(Read("rankings-data.js"), Read("history/0.json"), 0, 0);
    return chart ? chart->Times : std::vector<std::string>{};
  }
  // Gives the baseline's time to the minute: 16 characters of "2026-12-15T09:00:41+01:00" leave
  // "2026-12-15T09:00". A baseline that is absent reads "none", and a file that does not parse
  // reads "not JSON", so the two failures look different in a test's output.
  std::string BaselineOf(const char* name) {
    const auto json = web::ParseJson(Read("rankings.json"));
    if (!json) return "not JSON";
    const auto* b = json->Member("baselines")->Member(name);
    return b ? b->text.substr(0, 16) : "none";
  }
  // Levels count down from 90 in list order, so the order of the names is the expected order of
  // the ranking. {"Alpha", "Beta"} gives levels 90 and 89; writing {"Beta", "Alpha"} next swaps
  // their places.
  void WriteDb(const std::vector<std::string>& names) {
    std::vector<tools::CharacterSpec> people;
    std::uint16_t level = 90;
    for (const std::string& name : names) people.push_back(testing::Character(name, 0, level--));
    tools::WriteCharacterDb(db, people);
  }
  // Reads bytes without newline translation, so the text can be compared exactly. A file that does
  // not exist reads as an empty string.
  std::string Read(const std::string& name) {
    std::ifstream in(std::filesystem::u8path(web + "/" + name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ExportCommandTest, ExportWritesBothFilesAndTheNextRunMeasuresMovement) {
  // The first run fills the history with Alpha ahead of Beta. The second run has something to
  // measure against only because it exports to the same folder.
  WriteDb({"Alpha", "Beta"});
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  EXPECT_EQ(out.str(), "Wrote " + web + "/index.html and " + web + "/rankings.json\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(testing::PageNames(Read("rankings-data.js"), 0), (std::vector<std::string>{"Alpha", "Beta"}));

  // The page written to standard output in the same run is the exported one.
  WriteDb({"Beta", "Alpha"});
  // With --format html, standard output carries the page itself in place of the "Wrote" line of
  // the run before.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--format", "html"}), 0) << err.str();
  EXPECT_EQ(out.str(), Read("index.html"));
  const auto rows = testing::PageRows(Read("rankings-data.js"));
  // The rows are indexed by ranking, then row, then column. The two size checks are ASSERTs
  // because the lines after them index into the result.
  ASSERT_EQ(rows.size(), 14u);
  ASSERT_EQ(rows[0].size(), 2u);
  EXPECT_EQ(rows[0][0][1], "Beta");
  // Column 5 is the movement, here an upward triangle in UTF-8 and the number of places. The
  // literal is split because a hex escape takes in all the hex digits that follow, so "\xB2" and
  // "1" written together would be read as one escape.
  EXPECT_EQ(rows[0][0][5], "\xE2\x96\xB2" "1");
  EXPECT_EQ(rows[0][1][5], "\xE2\x96\xBC" "1");
  const auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  // The JSON names the direction in a word where the page draws a triangle; entry 1 is Alpha,
  // which fell from first to second.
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
  // The page holds rows for one ranking, and that ranking has one character.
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
  // `web` is now a regular file, so no folder can be made below it. The message names `web`, the
  // level that fails, and not the `inner` folder that was asked for.
  EXPECT_EQ(Run({"--db", db, "--export", web + "/inner"}), 1);
  EXPECT_NE(err.str().find("kelvash-rank: Cannot create folder \"" + web + "\""), std::string::npos) << err.str();
  // An empty folder name is caught as a usage error, hence 2 and not the 1 of a failed write.
  EXPECT_EQ(Run({"--db", db, "--export", ""}), 2);
  EXPECT_NE(err.str().find("--export needs a folder"), std::string::npos);
  // A format must be spelled in full; the start of a valid name is not enough.
  EXPECT_EQ(Run({"--db", db, "--format", "htm"}), 2);
  EXPECT_NE(err.str().find("table, json, blocks or html"), std::string::npos);
}


// Maps the path of each regular file under the folder to its bytes. Two equal maps mean that no
// file was added, removed or changed in between; a new empty folder would not show, since
// directories are skipped.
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
  // 25 hours after the first run, which makes that run the one-day baseline. This call also covers
  // the spelling with an equals sign.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time=2025-03-02 09:00"}), 0) << err.str();
  auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAtLocal")->text, "2025-03-02 09:00:00");
  EXPECT_EQ(json->Member("defaultBaseline")->text, "oneDay");
  EXPECT_EQ(json->Member("baselines")->Member("oneDay")->text.substr(0, 19), "2025-03-01T08:00:00");
  const auto& entries = json->Member("rankings")->items.at(0).Member("entries")->items;
  // Beta was second at 08:00 the day before and now leads, so the movement is measured against the
  // computation recorded by --time and not against the moment the test runs.
  EXPECT_EQ(entries.at(0).Member("name")->text + " " + entries.at(0).Member("movement")->text, "Beta up");

  const auto before = FolderContents(web);
  // One minute before the latest recorded computation. The message has to name both the time that
  // was refused and the time it would precede.
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2025-03-02 08:59"}), 2);
  EXPECT_NE(err.str().find("2025-03-02 08:59"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("2025-03-02 09:00"), std::string::npos) << err.str();
  const std::string message = err.str();
  // Counts line ends: the refusal is a single line on the error stream.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(out.str(), "");
  // A refused run leaves the folder byte for byte as it was, history included.
  EXPECT_EQ(FolderContents(web), before);

  // The same minute again is accepted, as is any later one.
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2025-03-02 09:00"}), 0) << err.str();
}

TEST_F(ExportCommandTest, TimeInTheMinuteOfANormalRunIsAcceptedAndAnHourMayHaveOneDigit) {
  WriteDb({"Alpha", "Beta"});
  ASSERT_EQ(RunAt({2026, 12, 15, 9, 0, 41, 60}, {"--db", db, "--export", web}), 0) << err.str();
  // The run before was recorded with its seconds, at 09:00:41, while --time gives whole minutes.
  // Compared to the second, 09:00 would lie 41 seconds in the past and be refused.
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2026-12-15 09:00"}), 0) << err.str();
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2026-12-15 9:30"}), 0) << err.str();
  const auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAtLocal")->text, "2026-12-15 09:30:00");
  // Three computations fell on one day, and the chart shows that day once, at its latest time. The
  // previous baseline is still the 09:00 computation, so the chart's days are not the list of
  // computations.
  EXPECT_EQ(ChartTimes(), std::vector<std::string>{"2026-12-15 09:30"});
  EXPECT_EQ(BaselineOf("previous"), "2026-12-15T09:00");
}

TEST_F(ExportCommandTest, TimeTakesTheZonesOffsetOnThatDate) {
  // Filled in during the summer from a winter backup: the winter offset.
  WriteDb({"Alpha"});
  // The clock stands in July with an offset of 120 minutes. Had the export used that present
  // offset, the January time would read +02:00.
  clock.now = {2026, 7, 1, 12, 0, 0, 120};
  useSetClock = true;
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2026-01-10 08:00"}), 0) << err.str();
  auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAt")->text, "2026-01-10T08:00:00+01:00");
  // Later than the January computation, so it is accepted in the same folder, and June takes the
  // summer offset.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2026-06-10 08:00"}), 0) << err.str();
  json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAt")->text, "2026-06-10T08:00:00+02:00");
}

TEST_F(ExportCommandTest, AMistypedFutureTimeCostsNothingButItself) {
  // The set clock stays at 15 December 2026 throughout the --time runs, so some of their times lie
  // ahead of it; a --time after the clock's is accepted.
  useSetClock = true;
  WriteDb({"Alpha", "Beta"});
  for (int day = 1; day <= 20; ++day) {
    // Pads the day to two digits, as the date format requires: day 5 becomes "2026-12-05 12:00".
    ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2026-12-" + std::string(day < 10 ? "0" : "") +
                                                              std::to_string(day) + " 12:00"}),
              0)
        << err.str();
  }
  const std::vector<std::string> twenty = ChartTimes();
  ASSERT_EQ(twenty.size(), 20u);
  // 2027 for 2026: the history keeps its 20 days, the chart drawn from that false day on.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2027-12-21 12:00"}), 0) << err.str();
  // The right time is refused, saying how to let the mistyped one go; nothing is written.
  const auto before = FolderContents(web);
  // The right time now lies before the newest computation, the mistaken one of 2027, so it counts
  // as going back.
  EXPECT_EQ(Run({"--db", db, "--export", web, "--time", "2026-12-21 12:00"}), 2);
  EXPECT_NE(err.str().find("--discard-newer"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("the 1 computation(s) after it"), std::string::npos) << err.str();
  EXPECT_EQ(FolderContents(web), before);
  // The option drops what is newer than the given time, here the one computation of 2027, and then
  // records the new one. The twenty earlier days must come through unchanged, which the comparison
  // with `twenty` checks.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2026-12-21 12:00", "--discard-newer"}), 0) << err.str();
  std::vector<std::string> expected = twenty;
  expected.push_back("2026-12-21 12:00");
  EXPECT_EQ(ChartTimes(), expected);
  // Measured from 21 December 12:00, one day back is the 20th and seven days back is the 14th;
  // both would be wrong if the 2027 entry were still in the history.
  EXPECT_EQ(BaselineOf("oneDay"), "2026-12-20T12:00");
  EXPECT_EQ(BaselineOf("sevenDays"), "2026-12-14T12:00");

  // A run on the clock after a mistyped --time needs no option: it lets the one ahead go itself.
  ASSERT_EQ(Run({"--db", db, "--export", web, "--time", "2027-12-22 12:00"}), 0) << err.str();
  ASSERT_EQ(RunAt({2026, 12, 22, 12, 0, 5, 60}, {"--db", db, "--export", web}), 0) << err.str();
  // The twenty days, the 21st and the 22nd make 22; the second mistaken entry, for 22 December
  // 2027, is gone.
  EXPECT_EQ(ChartTimes().size(), 22u);
  EXPECT_EQ(BaselineOf("oneDay"), "2026-12-21T12:00");
  // Without --export and --time there is no history for the option to act on, and that is a usage
  // error.
  EXPECT_EQ(Run({"--db", db, "--discard-newer"}), 2);
}

TEST_F(ExportCommandTest, AClockSetBackOnceCostsNothingButThatComputation) {
  WriteDb({"Alpha", "Beta"});
  for (int day = 1; day <= 10; ++day) {
    ASSERT_EQ(RunAt({2026, 12, day, 6, 0, 41, 60}, {"--db", db, "--export", web}), 0) << err.str();
  }
  // The page is written all the same, without movement; the history does not take it.
  ASSERT_EQ(RunAt({2000, 1, 1, 0, 1, 0, 60}, {"--db", db, "--export", web}), 0) << err.str();
  EXPECT_NE(err.str().find("warning: the clock says 2000-01-01 00:01"), std::string::npos) << err.str();
  // All ten computations lie after the year 2000, so nothing comes before this one that it could
  // be measured against.
  EXPECT_EQ(BaselineOf("previous"), "none");
  // One second short of a full day after the run of the 10th at 06:00:41. The one-day and
  // seven-day baselines must still find the 10th and the 4th, so a daily run that starts a little
  // early keeps its comparison.
  ASSERT_EQ(RunAt({2026, 12, 11, 6, 0, 40, 60}, {"--db", db, "--export", web}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  // Ten days and this one; the reading from 2000 is not among them.
  EXPECT_EQ(ChartTimes().size(), 11u);
  EXPECT_EQ(BaselineOf("previous"), "2026-12-10T06:00");
  EXPECT_EQ(BaselineOf("oneDay"), "2026-12-10T06:00");
  EXPECT_EQ(BaselineOf("sevenDays"), "2026-12-04T06:00");
}

TEST_F(ExportCommandTest, ADatabaseWithFewerRecordsThanItsHeaderPublishesNothing) {
  WriteDb({"Alpha", "Beta"});
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  const auto before = FolderContents(web);
  std::vector<tools::CharacterSpec> people = {testing::Character("Beta", 0, 90), testing::Character("Alpha", 0, 89),
                                              testing::Character("Gamma", 0, 88)};
  // The header promises 300 records, but the third record is cut off after 100 bytes, which leaves
  // two complete ones. Their order differs from the published ranking, so an export that went
  // ahead would change the files.
  tools::WriteCharacterDb(db, people, {.RecordCount = 300, .PartialTailBytes = 100});
  for (const platform::UiLanguage l : {platform::UiLanguage::English, platform::UiLanguage::Chinese}) {
    language = l;
    EXPECT_EQ(Run({"--db", db, "--export", web}), 1);
    EXPECT_NE(err.str().find(db), std::string::npos) << err.str();
    // The counts are looked for as numbers with spaces around them, so one check serves the
    // English and the Chinese message.
    EXPECT_NE(err.str().find(" 2 "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(" 300 "), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(FolderContents(web), before);
  }
  // The other outputs rank what is there, and say so.
  language = platform::UiLanguage::English;
  // Without --export the same database succeeds with 0: the shortfall becomes a warning on the
  // error stream, and standard output still carries the ranking.
  ASSERT_EQ(Run({"--db", db, "--format", "json"}), 0);
  EXPECT_NE(err.str().find("warning: the database \"" + db + "\" holds 2 complete records of the 300"),
            std::string::npos)
      << err.str();
  EXPECT_NE(out.str().find("Beta"), std::string::npos);
}

TEST_F(ExportCommandTest, HelpListsTheTimeOptionsInBothLanguages) {
  for (const platform::UiLanguage l : {platform::UiLanguage::English, platform::UiLanguage::Chinese}) {
    language = l;
    ASSERT_EQ(Run({"--help"}), 0);
    // The options and the time format are spelled the same in both languages; the text around them
    // is not checked here.
    EXPECT_NE(out.str().find("  --time \"YYYY-MM-DD HH:MM\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  --discard-newer"), std::string::npos) << out.str();
  }
}

TEST_F(ExportCommandTest, AMalformedTimeIsAUsageError) {
  WriteDb({"Alpha"});
  // Each entry breaks one rule: a one-digit month, 29 February in a common year, hour 24, minute
  // 60, a T between date and time, seconds, nothing at all, a leading space, and a word. The hour
  // is the part that may have one digit.
  for (const std::string time : {"2025-3-01 08:00", "2025-02-29 08:00", "2025-03-01 24:00", "2025-03-01 08:60",
                                 "2025-03-01T08:00", "2025-03-01 08:00:00", "", " 2025-03-01 08:00", "yesterday"}) {
    SCOPED_TRACE(time);
    EXPECT_EQ(Run({"--db", db, "--export", web, "--time", time}), 2);
    EXPECT_NE(err.str().find("--time"), std::string::npos) << err.str();
  }
  // A well-formed time is still a usage error when no export folder is given, since it sets the
  // time of an export.
  EXPECT_EQ(Run({"--db", db, "--time", "2025-03-01 08:00"}), 2);
  // All these runs were refused before the export folder was created.
  EXPECT_FALSE(std::filesystem::exists(web));
}

TEST_F(ExportCommandTest, TheTitleComesFromTheSettingsFile) {
  WriteDb({"Alpha"});
  // The settings file is in GBK while the JSON is UTF-8, so the title has to be converted on the
  // way. The stream is a temporary, closed at the end of this statement, and the file is therefore
  // complete before Run.
  std::ofstream(std::filesystem::u8path(dir.File("VurIzavu.ini")), std::ios::binary)
      << "[Export]\r\nTitle=\xc1\xfa\xb3\xc7\r\n";  // 龙城
  ASSERT_EQ(Run({"--db", db, "--export", web}), 0) << err.str();
  const auto json = web::ParseJson(Read("rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("title")->text, "龙城");
}

}  // namespace
}  // namespace kelvash::cli
