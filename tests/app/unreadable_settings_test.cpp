// A settings file that exists but cannot be read at start-up (a backup agent or scanner holding
// it longer than the reads wait): the window shows the defaults, and nothing of them may reach
// the file over the operator's values.

#include <gtest/gtest.h>

#include "app/fake_form.h"
#include "ranking/character_db.h"
#include "support/db_image.h"
#include "support/page_rows.h"

namespace kelvash::app {
namespace {

const std::string kStored = "[Setup]\r\nMinLevel=7\r\nMaxLevel=90\r\nMaxCount=500\r\nRunMode=0\r\nAutoRun=1\r\n"
                            "[Names]\r\nabc=\r\ndef=\r\n";

struct UnreadableAtStartUp : ::testing::Test {
  testing::FakeForm f;
  void SetUp() override {
    f.SetSettings(kStored);
    f.files.Files[testing::kSettingsPath].ReadFails = true;
    f.events.Run([this] { f.form.FormCreate(); });
  }
  void Readable() { f.files.Files[testing::kSettingsPath].ReadFails = false; }
};

TEST_F(UnreadableAtStartUp, StartsWithTheDefaultsSaysSoAndWritesNothing) {
  EXPECT_EQ(f.platform.errors, std::vector<std::string>{"Unable to read .\\VurIzavu.ini"});
  EXPECT_EQ(f.EditMinLevel.Value(), 1);
  EXPECT_EQ(f.Settings(), kStored);
  EXPECT_EQ(f.files.Writes, 0);
  EXPECT_EQ(f.platform.sent.size(), 4u) << "start-up went on to the end";
  EXPECT_FALSE(f.Radio1.Enabled()) << "the schedule controls follow the defaults";
}

TEST_F(UnreadableAtStartUp, EachSettingsHandlerWritesNothingWhileTheFileStaysUnreadable) {
  const std::pair<const char*, std::function<void()>> handlers[] = {
      {"a spin edit", [this] { f.EditMaxLevel.Type(151); }},
      {"a schedule click", [this] { f.CheckBoxAuto.SetChecked(true); }},
      {"add a name", [this] { f.form.Button1Click(); }},
      {"delete a name", [this] { f.form.Button2Click(); }},
  };
  for (const auto& [what, handler] : handlers) {
    f.platform.inputAnswers = {"Alpha"};
    EXPECT_THROW(handler(), settings::SettingsReadError) << what;
    EXPECT_EQ(f.Settings(), kStored) << what;
  }
  EXPECT_EQ(f.platform.lastPrompt, "") << "no name was asked for";
}

TEST_F(UnreadableAtStartUp, OnceReadableTheWindowShowsTheStoredValuesInsteadOfWritingTheDefaults) {
  // Each handler on a window of its own: the first reload ends the unread state.
  for (int which = 0; which < 3; ++which) {
    testing::FakeForm w;
    w.SetSettings(kStored);
    w.files.Files[testing::kSettingsPath].ReadFails = true;
    w.events.Run([&w] { w.form.FormCreate(); });
    w.files.Files[testing::kSettingsPath].ReadFails = false;
    switch (which) {
      case 0: w.EditMaxLevel.Type(151); break;
      case 1: w.CheckBoxAuto.SetChecked(true); break;
      case 2:
        w.ListBoxNames.selected = 0;
        w.form.Button2Click();
        break;
    }
    EXPECT_EQ(w.Settings(), kStored) << which;
    EXPECT_EQ(w.EditMinLevel.Value(), 7) << which;
    EXPECT_EQ(w.EditMaxLevel.Value(), 90) << which;
    EXPECT_EQ(w.EditMaxCount.Value(), 500) << which;
    EXPECT_TRUE(w.Radio2.Checked()) << which;
    EXPECT_TRUE(w.CheckBoxAuto.Checked()) << which;
    EXPECT_TRUE(w.EditHour2.Enabled()) << which << ": the schedule controls follow the stored values";
    EXPECT_EQ(w.ListBoxNames.items, (std::vector<std::string>{"abc", "def"})) << which;
    // From now on every change is saved as usual.
    w.EditMinLevel.Type(8);
    EXPECT_NE(w.Settings().find("MinLevel=8\r\nMaxLevel=90\r\nMaxCount=500"), std::string::npos) << which;
  }
}

TEST_F(UnreadableAtStartUp, OnceReadableANewNameJoinsTheStoredOnes) {
  Readable();
  f.platform.inputAnswers = {"Alpha"};
  f.form.Button1Click();
  EXPECT_EQ(f.ListBoxNames.items, (std::vector<std::string>{"abc", "def", "Alpha"}));
  EXPECT_NE(f.Settings().find("[Names]\r\nabc=\r\ndef=\r\nAlpha=\r\n"), std::string::npos);
  EXPECT_NE(f.Settings().find("MinLevel=7\r\nMaxLevel=90\r\nMaxCount=500\r\nRunMode=0\r\nAutoRun=1"),
            std::string::npos);
}

// An unattended server: the file asks for a computation every minute, keeps two game masters
// out of the rankings and names the page's folder. It is held while the plug-in starts and let
// go a minute later.
struct HeldUntilAMinuteAfterStartUp : ::testing::Test {
  static constexpr std::uint32_t kServer = 4242;
  const std::string stored = "[Setup]\r\nMaxCount=20\r\nRunMode=0\r\nAutoRun=1\r\nHour2=0\r\nMinute2=1\r\n"
                             "[Names]\r\nGM1=\r\nGM2=\r\n[Export]\r\nFolder=web\r\n";
  testing::FakeForm f;
  void SetUp() override {
    f.SetSettings(stored);
    std::vector<tools::CharacterSpec> characters;
    std::uint16_t level = 90;
    for (const char* name : {"GM1", "Alpha", "GM2", "Beta"}) characters.push_back(testing::Character(name, 0, level--));
    f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = testing::DbImage(characters);
    f.processes.processes = {{{9, "C:\\Game\\R4\\R4Server.exe"}}};
    f.processes.windows = {{kServer, 9, true, true}};
    f.platform.answers[kServer] = 1;
    f.files.Files[testing::kSettingsPath].ReadFails = true;
    f.events.Run([this] { f.form.FormCreate(); });
  }
  // Heartbeats until `ms` after start-up.
  void TicksUntil(std::uint64_t ms) {
    for (const std::uint64_t end = f.platform.tick + ms; f.platform.tick < end;) {
      f.platform.tick += 2000;
      f.events.Run([this] { f.form.Timer1Timer(); });
    }
  }
  // The names in the ranking blocks sent to the game server.
  std::string Published() const {
    std::string blocks;
    for (const testing::SentMessage& m : f.platform.sent) {
      if (m.window == kServer && (m.wParam >> 16) == 1001) blocks += m.block;
    }
    return blocks;
  }
};

TEST_F(HeldUntilAMinuteAfterStartUp, TheStoredScheduleRunsOnceTheFileIsFreeWithoutTheExcludedNames) {
  TicksUntil(60000);
  EXPECT_FALSE(f.files.FileExists("web/rankings-data.js")) << "nothing runs on the defaults";
  EXPECT_EQ(f.form.Rankings[ranking::RankingCategory::Overall].Count(), 0);

  f.files.Files[testing::kSettingsPath].ReadFails = false;
  TicksUntil(4000);
  EXPECT_EQ(f.EditMaxCount.Value(), 20);
  EXPECT_TRUE(f.EditMinute2.Enabled()) << "the schedule controls follow the stored values";
  ASSERT_TRUE(f.files.FileExists("web/rankings-data.js")) << "the run due a minute after start-up";
  EXPECT_EQ(testing::PageNames(f.files.Text("web/rankings-data.js"), 0), (std::vector<std::string>{"Alpha", "Beta"}));
  const auto& overall = f.form.Rankings[ranking::RankingCategory::Overall];
  ASSERT_EQ(overall.Count(), 2);
  EXPECT_EQ(ranking::EntryName(*overall.GetData(0)), "Alpha");
  EXPECT_EQ(ranking::EntryName(*overall.GetData(1)), "Beta");
  const std::string published = Published();
  EXPECT_NE(published.find("Alpha"), std::string::npos);
  EXPECT_EQ(published.find("GM"), std::string::npos);
  EXPECT_EQ(f.Settings(), stored) << "nothing of the defaults was written over it";
}

// The refresh button while the file is still held computes nothing rather than the defaults'
// rankings; once it is free, the next click ranks with the stored names and count.
TEST_F(HeldUntilAMinuteAfterStartUp, TheRefreshButtonRanksNothingUntilTheFileIsRead) {
  f.platform.errors.clear();
  f.events.Run([this] { f.form.Button3Click(); });
  EXPECT_EQ(f.platform.errors, std::vector<std::string>{"Unable to read .\\VurIzavu.ini"});
  EXPECT_EQ(f.form.Rankings[ranking::RankingCategory::Overall].Count(), 0);
  EXPECT_TRUE(f.Button3.Enabled());
  TicksUntil(4000);
  EXPECT_EQ(Published(), "");
  EXPECT_FALSE(f.files.FileExists("web/index.html"));

  f.files.Files[testing::kSettingsPath].ReadFails = false;
  f.events.Run([this] { f.form.Button3Click(); });
  EXPECT_EQ(testing::PageNames(f.files.Text("web/rankings-data.js"), 0), (std::vector<std::string>{"Alpha", "Beta"}));
  TicksUntil(2000);
  EXPECT_NE(Published().find("Beta"), std::string::npos);
  EXPECT_EQ(Published().find("GM"), std::string::npos);
}

}  // namespace
}  // namespace kelvash::app
