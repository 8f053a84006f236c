// The plug-in's web export, driven through the window's handlers.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/fake_form.h"
#include "support/json_reader.h"
#include "platform/text_codec.h"
#include "ranking/character_db.h"
#include "support/db_image.h"
#include "support/page_rows.h"

namespace kelvash::app {
namespace {

// The same value must stand in the list of windows and in the table of answers, or the form would
// find a window that does not reply.
constexpr std::uint32_t kServer = 4242;

// The form's labels hold GBK, while the expected texts in this file are UTF-8 literals; a label
// goes through here before it is compared.
std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

// A started window with its surroundings in memory: settings, a database of three characters and a
// running game server. A test changes one of these through `f`, calls a handler of the form and
// then looks at the files, the labels or the messages sent.
struct Window {
  testing::FakeForm f;

  explicit Window(const std::string& settings) {
    // Has to come before FormCreate, so that the form starts up with these settings.
    f.SetSettings(settings);
    f.form.FormCreate();
    SetCharacters({"Alpha", "Beta", "Gamma"});
    f.processes.processes = {{{9, "C:\\Game\\R4\\R4Server.exe"}}};
    // The 9 ties this window to the server process listed above it.
    f.processes.windows = {{kServer, 9, true, true}};
    f.platform.answers[kServer] = 1;
  }
  // Levels fall in list order, so the first name leads.
  void SetCharacters(const std::vector<std::string>& names) {
    std::vector<tools::CharacterSpec> characters;
    std::uint16_t level = 90;
    for (const std::string& name : names) characters.push_back(testing::Character(name, 0, level--));
    // Replaces the whole database image, so a second call leaves none of the earlier characters. A
    // computation that follows sees the new list.
    f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = testing::DbImage(characters);
  }
  // Joins five cells of a row with "|", so two windows' grids can be compared in one step and a
  // mismatch shows which row differs.
  std::vector<std::string> GridRows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < f.TopGrid.rowCount; ++r) {
      std::string row;
      for (int c = 0; c < 5; ++c) row += f.TopGrid.Cell(c, r) + "|";
      rows.push_back(row);
    }
    return rows;
  }
  // Runs one heartbeat and returns the blocks sent during it. Messages sent earlier are left out
  // by remembering the length of the list beforehand.
  std::vector<std::string> Publication() {
    const std::size_t before = f.platform.sent.size();
    f.form.Timer1Timer();
    std::vector<std::string> blocks;
    for (std::size_t i = before; i < f.platform.sent.size(); ++i) {
      // The high word of wParam tells the ranking blocks from the other messages that the
      // heartbeat may send.
      if ((f.platform.sent[i].wParam >> 16) == 1001) blocks.push_back(f.platform.sent[i].block);
    }
    return blocks;
  }
  // Gives the first ranking as "name movement", in ranking order. A missing or unreadable JSON
  // file and a ranking without entries both give an empty list, so a test that expects emptiness
  // must look at the JSON as well.
  std::vector<std::string> OverallMovement() const {
    const auto json = web::ParseJson(f.files.Text("web/rankings.json"));
    std::vector<std::string> moves;
    if (!json) return moves;
    for (const auto& e : json->Member("rankings")->items.at(0).Member("entries")->items) {
      moves.push_back(e.Member("name")->text + " " + e.Member("movement")->text);
    }
    return moves;
  }
};

// Ends inside the [Export] section, so a test can append a further key of that section, as the
// title test does.
const std::string kWithExport = "[Setup]\r\nMaxCount=20\r\n[Export]\r\nFolder=web\r\n";

TEST(ExportInWindow, WithoutAFolderNothingIsExportedAndTheSettingsStayAsTheyAre) {
  // A missing [Export] section and a Folder key with no value must behave the same: no export.
  for (const std::string settings : {"[Setup]\r\nMaxCount=20\r\n", "[Setup]\r\nMaxCount=20\r\n[Export]\r\nFolder=\r\n"}) {
    Window w(settings);
    const std::string before = w.f.Settings();
    w.f.form.Button3Click();
    EXPECT_EQ(w.f.files.Files.size(), 2u) << "only the database and the settings";
    EXPECT_EQ(w.f.Settings(), before);
    // The folder list is checked too, since a folder created without files would not show in the
    // count of files.
    EXPECT_TRUE(w.f.files.Folders.empty());
  }
}

TEST(ExportInWindow, TheRefreshButtonAndTheScheduleBothExport) {
  // Automatic computation every 0 hours 0 minutes: due at every tick.
  Window w("[Setup]\r\nMaxCount=20\r\nAutoRun=1\r\nRunMode=0\r\nHour2=0\r\nMinute2=0\r\n[Export]\r\nFolder=web\r\n");
  const std::string settingsBefore = w.f.Settings();
  w.f.form.Button3Click();
  EXPECT_EQ(testing::PageNames(w.f.files.Text("web/rankings-data.js"), 0),
            (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // The history is empty at the first export, so nobody has an earlier place and all are new.
  EXPECT_EQ(w.OverallMovement(), (std::vector<std::string>{"Alpha new", "Beta new", "Gamma new"}));
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:07");
  const auto json = web::ParseJson(w.f.files.Text("web/rankings.json"));
  ASSERT_TRUE(json.has_value());
  EXPECT_EQ(json->Member("computedAt")->text, "2026-12-15T09:08:07+08:00");
  EXPECT_EQ(json->Member("maxCount")->AsInteger(), 20);

  // Gamma goes from third to first, Alpha from first to second, Delta was not ranked before, and
  // Beta drops out without an entry.
  w.SetCharacters({"Gamma", "Alpha", "Delta"});
  w.f.clock.now.second = 9;
  // The schedule goes by the tick counter and the page's time by the clock, so both are moved
  // forward by hand.
  w.f.platform.tick += 2000;  // the next heartbeat
  w.f.form.Timer1Timer();
  EXPECT_EQ(w.OverallMovement(), (std::vector<std::string>{"Gamma up", "Alpha down", "Delta new"}));
  EXPECT_EQ(testing::PageNames(w.f.files.Text("web/rankings-data.js"), 0),
            (std::vector<std::string>{"Gamma", "Alpha", "Delta"}));
  EXPECT_NE(w.f.files.Text("web/index.html").find(">2026-12-15 09:08:09</time>"), std::string::npos);
  // The program reads [Export] and never writes it.
  EXPECT_EQ(w.f.Settings(), settingsBefore);
}

// The schedule's next computation, as the page's data and header give it, after a refresh or a
// scheduled run at 09:08:07 (+08:00).
TEST(ExportInWindow, ThePageSaysWhenTheScheduleComputesNext) {
  // The tick counter runs in milliseconds.
  constexpr std::uint64_t kMinute = 60 * 1000;
  struct Case {
    const char* what;
    std::string setup;      // [Setup] keys of the schedule
    std::uint64_t elapsed;  // ticks since start-up
    bool scheduled;         // by the heartbeat, else by the refresh button
    const char* next;       // the data's "next" ("" for none) and the page's line
    const char* line;
  };
  // `next` joins the two times in the data, the full one and the local one, with "|". An interval
  // counts from start-up and a refresh does not restart it: 30 minutes into 2 h 30 min leaves 2 h,
  // so 09:08:07 gives 11:08:07. Its own run starts a new one, giving 11:38:07. For 100 h 59 min
  // the end is four days, 4 h 59 min on, and the line then shows the date too.
  const Case cases[] = {
      {"off", "AutoRun=0\r\n", 0, false, "", ""},
      {"daily, later today", "AutoRun=1\r\nRunMode=1\r\nHour1=12\r\nMinute1=30\r\n", 0, false,
       "2026-12-15T12:30:00+08:00|2026-12-15 12:30", "下次更新 12:30"},
      {"daily, passed today", "AutoRun=1\r\nRunMode=1\r\nHour1=6\r\nMinute1=0\r\n", 0, false,
       "2026-12-16T06:00:00+08:00|2026-12-16 06:00", "下次更新 06:00"},
      {"daily, its own run", "AutoRun=1\r\nRunMode=1\r\nHour1=9\r\nMinute1=8\r\n", 0, true,
       "2026-12-16T09:08:00+08:00|2026-12-16 09:08", "下次更新 09:08"},
      {"daily, a refresh in its minute before it ran", "AutoRun=1\r\nRunMode=1\r\nHour1=9\r\nMinute1=8\r\n", 0, false,
       "2026-12-15T09:08:00+08:00|2026-12-15 09:08", "下次更新 09:08"},
      {"interval, a refresh between", "AutoRun=1\r\nRunMode=0\r\nHour2=2\r\nMinute2=30\r\n", 30 * kMinute, false,
       "2026-12-15T11:08:07+08:00|2026-12-15 11:08", "下次更新 11:08"},
      {"interval, its own run", "AutoRun=1\r\nRunMode=0\r\nHour2=2\r\nMinute2=30\r\n", 150 * kMinute + 1, true,
       "2026-12-15T11:38:07+08:00|2026-12-15 11:38", "下次更新 11:38"},
      {"interval, days ahead", "AutoRun=1\r\nRunMode=0\r\nHour2=100\r\nMinute2=59\r\n", 0, false,
       "2026-12-19T14:07:07+08:00|2026-12-19 14:07", "下次更新 12-19 14:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The schedule's keys land between MaxCount and [Export], so they belong to [Setup].
    Window w("[Setup]\r\nMaxCount=20\r\n" + c.setup + "[Export]\r\nFolder=web\r\n");
    // Moves only the ticks; the clock stays at 09:08:07, which is why the expected times count
    // from there in all cases.
    w.f.platform.tick += c.elapsed;
    const std::size_t writes = w.f.files.Writes;
    if (c.scheduled) {
      w.f.form.Timer1Timer();
    } else {
      w.f.form.Button3Click();
    }
    // Stops here if the handler did not export, for instance because the schedule was not due, so
    // that the checks below do not run on absent files.
    ASSERT_GT(w.f.files.Writes, writes) << "exported";
    const auto data = testing::PageData(w.f.files.Text("web/rankings-data.js"));
    ASSERT_TRUE(data.has_value());
    const web::JsonValue* next = data->Member("next");
    // The data has no `next` member when the schedule is off, and that must match the empty string
    // in the table.
    EXPECT_EQ(next ? next->items.at(0).text + "|" + next->items.at(1).text : "", c.next);
    const std::string page = w.f.files.Text("web/index.html");
    const std::string open = "<p class=\"time pending\" id=\"next\">";
    const std::size_t line = page.find(open);
    // If the tag is absent, `line` is npos and this sum wraps round; the value is then not used,
    // because the comparison below takes the empty string first.
    const std::size_t text = line + open.size();
    EXPECT_EQ(line == std::string::npos ? "" : page.substr(text, page.find("</p>", text) - text), c.line);
  }
}

// Across a change of the clock's offset (spring forward at 02:00 to 03:00): a daily run is at its
// set time by the clock of that day, an interval ends its hours of real time later, which the
// clock then reads an hour later than its start plus the interval.
TEST(ExportInWindow, TheNextComputationFollowsTheClockAcrossAnOffsetChange) {
  struct Case {
    const char* what;
    std::string setup;
    platform::LocalDateTime now;
    const char* next;
  };
  // In real time, 01:30 at +01:00 is 00:30 UTC; two hours later is 02:30 UTC, which the clock
  // reads as 04:30 at +02:00. An interval of 20 minutes ends at 01:50, before the change, and
  // keeps +01:00. The daily run stays at 06:00 and takes the offset valid at that hour, not the
  // one at the time of computing.
  const Case cases[] = {
      {"daily, the night before", "AutoRun=1\r\nRunMode=1\r\nHour1=6\r\nMinute1=0\r\n", {2026, 3, 28, 22, 0, 5, 60},
       "2026-03-29T06:00:00+02:00"},
      {"daily, later the same night", "AutoRun=1\r\nRunMode=1\r\nHour1=6\r\nMinute1=0\r\n", {2026, 3, 29, 1, 30, 0, 60},
       "2026-03-29T06:00:00+02:00"},
      {"interval, across the change", "AutoRun=1\r\nRunMode=0\r\nHour2=2\r\nMinute2=0\r\n", {2026, 3, 29, 1, 30, 0, 60},
       "2026-03-29T04:30:00+02:00"},
      {"interval, after the change", "AutoRun=1\r\nRunMode=0\r\nHour2=2\r\nMinute2=0\r\n", {2026, 3, 29, 3, 30, 0, 120},
       "2026-03-29T05:30:00+02:00"},
      {"interval, ending before it", "AutoRun=1\r\nRunMode=0\r\nHour2=0\r\nMinute2=20\r\n", {2026, 3, 29, 1, 30, 0, 60},
       "2026-03-29T01:50:00+01:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w("[Setup]\r\nMaxCount=20\r\n" + c.setup + "[Export]\r\nFolder=web\r\n");
    w.f.clock.now = c.now;
    // From this local time on, the fake clock gives the offset set on the next line, so a time
    // later than `now` can have another offset than `now` itself.
    w.f.clock.offsetChangesAt = platform::LocalDateTime{2026, 3, 29, 2, 0, 0, 0};
    w.f.clock.offsetAfterChange = 120;
    // No ticks have passed since start-up, so an interval has its full length left.
    w.f.form.Button3Click();
    const auto data = testing::PageData(w.f.files.Text("web/rankings-data.js"));
    ASSERT_TRUE(data.has_value());
    const web::JsonValue* next = data->Member("next");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->items.at(0).text, c.next);
  }
}

// The plug-in's export passes through the worker's own way to the disk, which must keep the
// export's choice of what reaches the disk before it takes its place.
TEST(ExportInWindow, OnlyTheHistoryStoreIsFlushedToTheDisk) {
  Window w(kWithExport);
  // Forgets what was flushed while the window started, so the list below comes from the export
  // alone.
  w.f.files.FlushedWrites.clear();
  w.f.form.Button3Click();
  // Shows that the page was written as well; its absence from the flushed list then means that it
  // was not flushed, not that it was never made.
  ASSERT_TRUE(w.f.files.FileExists("web/index.html"));
  EXPECT_EQ(w.f.files.FlushedWrites, (std::vector<std::string>{"web/rankings-history.dat"}));
}

TEST(ExportInWindow, AFailingExportChangesNeitherTheRankingsNorThePublicationAndIsRetried) {
  // The window without an export folder is the yardstick: apart from the status line, the failing
  // one must end up in the same state.
  Window plain("[Setup]\r\nMaxCount=20\r\n");
  Window failing(kWithExport);
  failing.f.files.ReadOnlyFolders.insert("web");

  plain.f.form.Button3Click();
  // The failure must not escape the button's handler; it is reported in the status line.
  EXPECT_NO_THROW(failing.f.form.Button3Click());
  EXPECT_EQ(failing.GridRows(), plain.GridRows());
  EXPECT_FALSE(failing.f.form.Published);
  EXPECT_TRUE(failing.f.Button3.Enabled());
  // No question is put to the operator either, so an unattended server is not held up by a dialog.
  EXPECT_EQ(failing.f.platform.questions, 0);
  EXPECT_EQ(Utf8(failing.f.LabelHint.Text()), "网页导出失败 2026-12-15 09:08:07");
  EXPECT_FALSE(failing.f.files.FileExists("web/rankings.json"));
  const std::vector<std::string> published = failing.Publication();
  EXPECT_EQ(published.size(), 3u);  // Overall, Warrior, WarriorAttack
  // Compares the blocks themselves and not just their number, so the game server gets the same
  // data whether or not the export worked.
  EXPECT_EQ(published, plain.Publication());

  // The folder becomes writable: the next computation exports and the status line is back.
  failing.f.files.ReadOnlyFolders.clear();
  // No restart or change of settings is needed: a computation tries the export again even when the
  // one before it failed.
  failing.f.form.Button3Click();
  EXPECT_EQ(Utf8(failing.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:07");
  EXPECT_TRUE(failing.f.files.FileExists("web/index.html"));
  EXPECT_TRUE(failing.f.files.FileExists("web/rankings.json"));
}


// Every file of the export folder, by path.
std::map<std::string, std::string> WebFiles(const testing::MemoryFileSystem& files) {
  std::map<std::string, std::string> web;
  for (const auto& [path, file] : files.Files) {
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix "web/".
    if (path.rfind("web/", 0) == 0) web[path] = std::string(file.Bytes.begin(), file.Bytes.end());
  }
  return web;
}

TEST(ExportInWindow, AComputationWithoutADatabasePublishesNothingAndSaysWhy) {
  const std::string db(ranking::kCharacterDbPath);
  struct Case {
    const char* what;
    // Applied after two good exports, so there is something on the page that could be lost.
    std::function<void(testing::MemoryFileSystem&)> breakDatabase;
    const char* status;
  };
  // A file that is gone and a file that is too short have different status texts; being empty
  // counts as too short. One byte less than the header is the longest file that still lacks a
  // whole header.
  const std::vector<Case> cases = {
      {"renamed away", [&](testing::MemoryFileSystem& files) { files.Files.erase(db); }, "网页未更新:未找到数据库"},
      {"shorter than its header",
       [&](testing::MemoryFileSystem& files) { files.Files[db].Bytes.resize(ranking::kCharacterDbHeaderSize - 1); },
       "网页未更新:数据库不完整"},
      {"empty", [&](testing::MemoryFileSystem& files) { files.Files[db].Bytes.clear(); }, "网页未更新:数据库不完整"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(kWithExport);
    w.f.form.Button3Click();
    // The second export, with Beta ahead of Alpha, makes the last good ranking differ from the
    // first one, so the final check can tell which of them was used.
    w.SetCharacters({"Beta", "Alpha"});
    w.f.clock.now.hour = 10;
    w.f.form.Button3Click();
    const auto published = WebFiles(w.f.files);
    // A fixed number of files rules out that the comparison below passes on two empty maps.
    ASSERT_EQ(published.size(), 18u);

    c.breakDatabase(w.f.files);
    w.f.clock.now.hour = 11;
    w.f.form.Button3Click();
    EXPECT_EQ(Utf8(w.f.LabelHint.Text()), c.status);
    // Neither the page nor the history changed, so visitors keep the 10:00 ranking in place of an
    // empty one.
    EXPECT_EQ(WebFiles(w.f.files), published);

    // The database is back: the movement is still measured against the last real rankings.
    w.SetCharacters({"Alpha", "Beta"});
    w.f.clock.now.hour = 12;
    w.f.form.Button3Click();
    // Against the 10:00 ranking Alpha rises and Beta falls. Against the 09:08 one both would be
    // unchanged, and against an empty ranking taken from the broken database both would be new.
    EXPECT_EQ(w.OverallMovement(), (std::vector<std::string>{"Alpha up", "Beta down"}));
  }
}

TEST(ExportInWindow, ADatabaseCaughtMidCopyGoesToTheGameServerButNotToThePage) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> image;
    std::vector<std::string> gameServerGets;
  };
  const std::vector<tools::CharacterSpec> three = {testing::Character("Gamma", 0, 90), testing::Character("Beta", 0, 89),
                                                   testing::Character("Alpha", 0, 88)};
  // The header's count exceeds the whole records in the image in all three cases: 300 or 3 against
  // two, and 300 against none. The second case ends exactly at a record's end, so the size alone
  // does not give it away; the count in the header does.
  const std::vector<Case> cases = {
      {"two whole records of 300 and part of one", testing::DbImage(three, 300, 1000), {"Gamma", "Beta"}},
      {"two whole records of three", testing::DbImage({three[0], three[1]}, 3), {"Gamma", "Beta"}},
      {"a header counting 300 and nothing after it", testing::DbImage({}, 300), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(kWithExport);
    w.f.form.Button3Click();
    const auto published = WebFiles(w.f.files);
    w.f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = c.image;
    w.f.clock.now.hour = 10;
    w.f.form.Button3Click();
    EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "网页未更新:数据库不完整");
    EXPECT_EQ(WebFiles(w.f.files), published);
    // The grid shows what was there, as before.
    std::vector<std::string> grid;
    // Row 0 is left out, and so are rows with an empty name cell, because the grid can have more
    // rows than there are characters.
    for (int r = 1; r < w.f.TopGrid.rowCount; ++r) {
      if (!w.f.TopGrid.Cell(1, r).empty()) grid.push_back(w.f.TopGrid.Cell(1, r));
    }
    EXPECT_EQ(grid, c.gameServerGets);

    // Whole again: measured against the last whole rankings, 09:08.
    w.SetCharacters({"Beta", "Alpha", "Gamma"});
    w.f.clock.now.hour = 11;
    w.f.form.Button3Click();
    // At 09:08 the order was Alpha, Beta, Gamma, so Gamma is still third. Had the incomplete
    // ranking entered the history, Gamma would have fallen from first and Alpha would be new.
    EXPECT_EQ(w.OverallMovement(), (std::vector<std::string>{"Beta up", "Alpha down", "Gamma same"}));
  }
}

// The plug-in's clock over a run of daily computations: one wrong reading costs only itself.
TEST(ExportInWindow, OneComputationAtAWrongClockTimeCostsOnlyItself) {
  struct Case {
    const char* what;
    platform::LocalDateTime wrong;
  };
  // One wrong reading lies before the whole history and the other after it. The offset is 480
  // minutes, UTC+8.
  for (const Case& c : {Case{"set back to 2000", {2000, 1, 1, 0, 0, 30, 480}},
                        Case{"a year ahead", {2027, 12, 11, 6, 0, 30, 480}}}) {
    SCOPED_TRACE(c.what);
    Window w(kWithExport);
    for (int day = 1; day <= 10; ++day) {
      // The seconds vary from 40 to 42, as real daily runs do. Days 4 and 10 both give 41, since 4
      // % 3 and 10 % 3 are 1; these are the times expected as baselines below.
      w.f.clock.now = {2026, 12, day, 6, 0, 40 + day % 3, 480};
      w.f.form.Button3Click();
    }
    w.f.clock.now = c.wrong;
    w.f.form.Button3Click();
    // The page is published even at the wrong time and shows that time.
    EXPECT_NE(w.f.files.Text("web/index.html").find(platform::FormatDateTime(c.wrong)), std::string::npos);
    // Two seconds less than a day after the run of the 10th, so the one-day and seven-day
    // baselines must allow for a run that comes slightly early.
    w.f.clock.now = {2026, 12, 11, 6, 0, 39, 480};
    w.f.form.Button3Click();
    const auto json = web::ParseJson(w.f.files.Text("web/rankings.json"));
    ASSERT_TRUE(json.has_value());
    const auto baseline = [&json](const char* name) {
      const auto* b = json->Member("baselines")->Member(name);
      return b ? b->text : std::string("none");
    };
    EXPECT_EQ(baseline("previous"), "2026-12-10T06:00:41+08:00");
    EXPECT_EQ(baseline("oneDay"), "2026-12-10T06:00:41+08:00");
    EXPECT_EQ(baseline("sevenDays"), "2026-12-04T06:00:41+08:00");
    const auto chart = testing::PageChart(w.f.files.Text("web/rankings-data.js"), w.f.files.Text("web/history/0.json"), 0, 0);
    ASSERT_TRUE(chart.has_value());
    // Ten days and the last one; the wrong reading has left no day in the chart.
    EXPECT_EQ(chart->Times.size(), 11u);
  }
}

TEST(ExportInWindow, ADatabaseThatCannotBeReadPublishesNothing) {
  Window w(kWithExport);
  w.f.form.Button3Click();
  const auto published = WebFiles(w.f.files);
  // The file is there but opening it fails. Unlike a missing or short database, this reaches the
  // caller as an exception.
  w.f.files.Files[std::string(ranking::kCharacterDbPath)].FailOpen = true;
  EXPECT_THROW(w.f.form.Button3Click(), platform::FileError);
  // The status line is set even though the handler throws, so the operator can see why the page
  // stayed as it was.
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "网页未更新:无法读取数据库");
  EXPECT_EQ(WebFiles(w.f.files), published);
}

TEST(ExportInWindow, ADatabaseWhereNobodyQualifiesIsARealEmptyRanking) {
  Window w(kWithExport);
  w.f.form.Button3Click();
  // A whole header that counts no characters. The count agrees with the content, so this is a
  // complete database, unlike the header counting 300 with nothing after it.
  w.f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = testing::DbImage({});
  w.f.form.Button3Click();
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:07");
  EXPECT_EQ(w.OverallMovement(), std::vector<std::string>{});
  const auto json = web::ParseJson(w.f.files.Text("web/rankings.json"));
  ASSERT_TRUE(json.has_value());
  // Needed beside the check of the movement, which would also be empty if the JSON were missing.
  EXPECT_TRUE(json->Member("rankings")->items.at(0).Member("entries")->items.empty());
}

TEST(ExportInWindow, TheTitleIsReadAtEveryComputationAndNeverWritten) {
  Window w(kWithExport);
  w.f.form.Button3Click();
  // Parses the file anew at each call, so the same helper serves before and after the change of
  // title.
  auto title = [&] {
    const auto json = web::ParseJson(w.f.files.Text("web/rankings.json"));
    return json ? json->Member("title")->text : "not JSON";
  };
  // The title used when the settings have no Title key.
  EXPECT_EQ(title(), "排行榜");
  // 龙城 in GBK, set while the plug-in runs.
  w.f.SetSettings(kWithExport + "Title=\xc1\xfa\xb3\xc7\r\n");
  const std::string settings = w.f.Settings();
  w.f.form.Button3Click();
  EXPECT_EQ(title(), "龙城");
  // Compared with the settings as the test wrote them, so the export has neither dropped nor
  // rewritten the new key.
  EXPECT_EQ(w.f.Settings(), settings);
}

// The export is handed to the worker and the window goes on: here the worker runs its jobs and
// the window thread receives the posted message only when the test says.
struct ExportOnTheWorker : ::testing::Test {
  Window w{kWithExport};
  void SetUp() override {
    // Jobs handed to the worker now wait until the test calls RunWaiting.
    w.f.worker.runAtOnce = false;
    // Without this handler the worker's message is counted in exportFinishedPosts but not acted
    // on; a test delivers it with DeliverExportFinished.
    w.f.platform.onExportFinished = nullptr;
  }
  // Calls the handler through the event runner, the way the window thread would on receiving the
  // message.
  void DeliverExportFinished() { w.f.events.Run([this] { w.f.form.ExportFinished(); }); }
};

TEST_F(ExportOnTheWorker, TheGameServerGetsTheRankingsWhileTheExportWaits) {
  w.f.form.Button3Click();
  EXPECT_FALSE(w.f.files.FileExists("web/rankings.json"));
  // The publication needs nothing from the worker, whose job has not run yet.
  EXPECT_EQ(w.Publication().size(), 3u) << "Overall, Warrior, WarriorAttack at the next heartbeat";
  w.f.worker.RunWaiting();
  EXPECT_EQ(testing::PageNames(w.f.files.Text("web/rankings-data.js"), 0),
            (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // The message is posted after a successful export too, not just after a failure.
  EXPECT_EQ(w.f.platform.exportFinishedPosts, 1);
}

TEST_F(ExportOnTheWorker, AFailureReachesTheStatusLineOnlyThroughTheWindowThread) {
  w.f.files.ReadOnlyFolders.insert("web");
  w.f.form.Button3Click();
  w.f.worker.RunWaiting();
  EXPECT_EQ(w.f.platform.exportFinishedPosts, 1);
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:07") << "the worker touches no control";
  // The failure appears in the label at this point, once the window's own handler has run.
  DeliverExportFinished();
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "网页导出失败 2026-12-15 09:08:07");
}

TEST_F(ExportOnTheWorker, AnOlderComputationsFailureDoesNotOverwriteTheNewerStatus) {
  w.f.files.ReadOnlyFolders.insert("web");
  w.f.form.Button3Click();
  w.f.worker.RunWaiting();  // fails; its message is still on the way
  w.f.files.ReadOnlyFolders.clear();
  w.f.clock.now.second = 9;
  // Sets the status to the new time, 09:08:09, and leaves a second job waiting while the first
  // one's message is still undelivered.
  w.f.form.Button3Click();
  DeliverExportFinished();
  // The late message belongs to the computation at 09:08:07; showing its failure now would hide
  // that a newer export is under way.
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:09");
  w.f.worker.RunWaiting();
  DeliverExportFinished();
  EXPECT_EQ(Utf8(w.f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:09");
  EXPECT_NE(w.f.files.Text("web/index.html").find(">2026-12-15 09:08:09</time>"), std::string::npos);
}

TEST_F(ExportOnTheWorker, OfTwoComputationsWaitingOnlyTheNewerIsWritten) {
  w.f.form.Button3Click();
  w.SetCharacters({"Gamma", "Alpha", "Delta"});
  w.f.clock.now.second = 9;
  // The first job has not started, so this computation takes its place and the worker runs one
  // export, with one message.
  w.f.form.Button3Click();
  w.f.worker.RunWaiting();
  EXPECT_EQ(w.f.platform.exportFinishedPosts, 1);
  EXPECT_EQ(testing::PageNames(w.f.files.Text("web/rankings-data.js"), 0),
            (std::vector<std::string>{"Gamma", "Alpha", "Delta"}));
  // With the first computation in the history, Gamma would read "up" and Alpha "down".
  EXPECT_EQ(w.OverallMovement(), (std::vector<std::string>{"Gamma new", "Alpha new", "Delta new"}))
      << "the older computation never reached the history";
}

TEST_F(ExportOnTheWorker, ClosingTheWindowDropsAWaitingExportAndStopsTheWorker) {
  w.f.form.Button3Click();
  // The job is still waiting at this moment, and it must not run after the form it belongs to is
  // gone.
  w.f.events.Run([this] { w.f.form.FormDestroy(); });
  EXPECT_TRUE(w.f.worker.stopped);
  EXPECT_TRUE(w.f.worker.waiting.empty());
  EXPECT_FALSE(w.f.files.FileExists("web/index.html"));
  EXPECT_TRUE(w.f.files.Folders.empty());
  // No message may be posted either, because there would be no window left to receive it.
  EXPECT_EQ(w.f.platform.exportFinishedPosts, 0);
  // The ranking entries are released as well, those taken for the dropped export included.
  EXPECT_EQ(w.f.form.Rankings.LiveEntries(), 0);
}

}  // namespace
}  // namespace kelvash::app
