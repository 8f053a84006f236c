// A settings file that exists but cannot be read at start-up (a backup agent or scanner holding
// it longer than the reads wait): the window shows the defaults, and nothing of them may reach
// the file over the operator's values.

#include <gtest/gtest.h>

#include "app/fake_form.h"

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

}  // namespace
}  // namespace kelvash::app
