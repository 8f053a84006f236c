#include "app/FrmMain.h"

#include <gtest/gtest.h>

#include "app/error_box.h"
#include "app/fake_form.h"
#include "platform/text_codec.h"
#include "ranking/character_db.h"
#include "support/db_image.h"

namespace kelvash::app {
namespace {

using testing::FakeForm;

using testing::Utf8;

TEST(FormCreate, StartsWithoutArgumentsOrSettingsFile) {
  FakeForm f;
  f.form.FormCreate();

  EXPECT_EQ(f.form.HostWindow, 0u);
  // Centred on the desktop: 640 - 345 and 512 - 213.
  EXPECT_EQ(f.platform.window.left, 295);
  EXPECT_EQ(f.platform.window.top, 299);

  EXPECT_EQ(f.EditMinLevel.Value(), 1);
  EXPECT_EQ(f.EditMaxLevel.Value(), 150);
  EXPECT_FALSE(f.CheckBoxAuto.Checked());
  EXPECT_EQ(f.EditHour1.Value(), 6);
  EXPECT_EQ(f.EditMinute1.Value(), 0);
  EXPECT_EQ(f.EditHour2.Value(), 1);
  EXPECT_EQ(f.EditMinute2.Value(), 0);
  EXPECT_EQ(f.EditMaxCount.Value(), 1000);
  EXPECT_TRUE(f.Radio1.Checked());
  EXPECT_FALSE(f.Radio2.Checked());
  EXPECT_TRUE(f.ListBoxNames.items.empty());
  // The only write of a start: RunMode and AutoRun.
  EXPECT_EQ(f.Settings(), "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n");
  EXPECT_EQ(f.files.Writes, 1);

  EXPECT_FALSE(f.form.Loading);
  EXPECT_EQ(f.form.ServerWindow, 0u);
  EXPECT_FALSE(f.form.TimerBusy);
  EXPECT_FALSE(f.form.DailyFired);
  // Published starts out true because no ranking has been computed yet, so the timer has nothing
  // to send to a server.
  EXPECT_TRUE(f.form.Published);
  EXPECT_FALSE(f.form.ClosingByHost);
  // The deadline is set even though automatic computation is off: the fake clock's 1000 plus the
  // default interval of 1 hour and 0 minutes, which is 3600000 ms.
  EXPECT_EQ(f.form.NextIntervalTick, 1000u + 3600000u);

  // Schedule controls all disabled while automatic computation is off.
  EXPECT_FALSE(f.Radio1.Enabled());
  EXPECT_FALSE(f.Radio2.Enabled());
  for (const ISpinEdit* c : {&f.EditHour1, &f.EditMinute1, &f.EditHour2, &f.EditMinute2}) EXPECT_FALSE(c->Enabled());
  // Cell takes the column first and then the row, so the next check reads a heading. An empty
  // ranking still keeps one row below the headings, hence 2.
  EXPECT_EQ(f.TopGrid.rowCount, 2);
  EXPECT_EQ(Utf8(f.TopGrid.Cell(4, 0)), "等级");
}

TEST(FormCreate, AnnouncesItselfToTheHostByteForByte) {
  FakeForm f;
  f.platform.args = {"12345"};
  f.form.FormCreate();
  ASSERT_EQ(f.platform.sent.size(), 4u);
  for (const auto& m : f.platform.sent) EXPECT_EQ(m.window, 12345u);
  // The high half of wParam is the message code and the low half is 9: 1000 * 65536 + 9 =
  // 65536009. Codes 1001 and 1002 give the two values further down, and the event list at the end
  // shows the codes alone.
  EXPECT_EQ(f.platform.sent[0].wParam, 65536009u);
  // The explicit length of 7 keeps the closing NUL in the expected string, since the block carries
  // it too. The Chinese texts work the same way: nine characters of two bytes, three dots and the
  // NUL make 22.
  EXPECT_EQ(f.platform.sent[0].block, std::string("658220\0", 7));
  EXPECT_EQ(f.platform.sent[1].wParam, 65536009u);
  EXPECT_EQ(f.platform.sent[1].block, std::string("658220\0", 7));
  EXPECT_EQ(f.platform.sent[2].wParam, 65601545u);
  EXPECT_EQ(f.platform.sent[2].block.size(), 22u);
  EXPECT_EQ(Utf8(f.platform.sent[2].block.substr(0, 21)), "排行榜插件正在启动...");
  EXPECT_EQ(f.platform.sent[3].wParam, 65667081u);
  EXPECT_EQ(f.platform.sent[3].block.size(), 22u);
  EXPECT_EQ(f.platform.sent[3].block.back(), '\0');
  EXPECT_EQ(Utf8(f.platform.sent[3].block.substr(0, 21)), "排行榜插件启动成功...");
  // The window is placed before the host hears anything, and the message that start-up succeeded
  // comes last.
  EXPECT_EQ(f.platform.events, (std::vector<std::string>{"move", "send 1000", "send 1000", "send 1001", "send 1002"}));
}

TEST(FormCreate, PlacesTheWindowFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::uint32_t host;
    int left, top;
  };
  // Only -1 for both coordinates, or none given, centres the window. Text that is no number reads
  // as -1 for that coordinate alone, so "100", "abc" gives 100 and -1 without centring, and -5 is
  // taken as it stands. A host that is no number becomes 0, yet the point after it still counts.
  const Case cases[] = {
      {{"12345", "100", "200"}, 12345, 100, 200},
      {{"12345", "-1", "-1"}, 12345, 295, 299},
      {{"12345"}, 12345, 295, 299},
      {{"12345", "100", "abc"}, 12345, 100, -1},
      {{"12345", "-5", "0"}, 12345, -5, 0},
      {{"abc", "10", "20"}, 0, 10, 20},
      {{}, 0, 295, 299},
  };
  for (const Case& c : cases) {
    FakeForm f;
    f.platform.args = c.args;
    f.form.FormCreate();
    EXPECT_EQ(f.form.HostWindow, c.host);
    EXPECT_EQ(f.platform.window.left, c.left) << ::testing::PrintToString(c.args);
    EXPECT_EQ(f.platform.window.top, c.top) << ::testing::PrintToString(c.args);
  }
}

TEST(FormCreate, OnlyTheHostsPointIsTakenInTheHostsCoordinates) {
  FakeForm placed;
  placed.platform.args = {"12345", "100", "200"};
  placed.form.FormCreate();
  EXPECT_EQ(placed.platform.hostPointMoves, (std::vector<std::uint32_t>{12345}));

  FakeForm centred;
  centred.platform.args = {"12345"};
  centred.form.FormCreate();
  EXPECT_TRUE(centred.platform.hostPointMoves.empty()) << "the desktop's centre is in our own pixels";
}

TEST(FormCreate, CentresOnTheWholeDesktopButNotAboveOrLeftOfIt) {
  FakeForm f;
  // The last two values are width and height, not right and bottom. Half of 3200 is 1600 and half
  // of 1224 is 612, so the window lands at -665 and 199; a negative left is correct because this
  // desktop begins at -1920.
  f.platform.desktop = {-1920, -200, 1920 + 1280, 1224};
  f.form.FormCreate();
  EXPECT_EQ(f.platform.window.left, -1920 + 1600 - 345);
  EXPECT_EQ(f.platform.window.top, -200 + 612 - 213);

  FakeForm small;
  // Centring would give 200 - 345 = -145 and 150 - 213 = -63. Both lie outside the desktop, so its
  // own left and top edges are used instead.
  small.platform.desktop = {0, 0, 400, 300};
  small.form.FormCreate();
  EXPECT_EQ(small.platform.window.left, 0);
  EXPECT_EQ(small.platform.window.top, 0);
}

TEST(FormCreate, LoadsStoredSettingsIntoTheControlsRange) {
  FakeForm f;
  // Numbers outside a control's range are moved to its nearest limit: -3 becomes 0, hour 30
  // becomes 23 and 5000 becomes 2000. Text that is no number gives the default, so MaxLevel stays
  // 150. Both 0x0A and $1E are read as hexadecimal, 10 and 30, and an AutoRun of 2 counts as on.
  f.SetSettings(
      "[Setup]\r\nMinLevel=-3\r\nMaxLevel=abc\r\nAutoRun=2\r\nHour1=30\r\nMinute1=5\r\nHour2=0x0A\r\nMinute2=$1E\r\n"
      "MaxCount=5000\r\nRunMode=0\r\n[Names]\r\n\xd5\xc5\xc8\xfd=\r\nabc=xyz\r\n");
  f.form.FormCreate();
  EXPECT_EQ(f.EditMinLevel.Value(), 0);
  EXPECT_EQ(f.EditMaxLevel.Value(), 150);
  EXPECT_TRUE(f.CheckBoxAuto.Checked());
  EXPECT_EQ(f.EditHour1.Value(), 23);
  EXPECT_EQ(f.EditMinute1.Value(), 5);
  EXPECT_EQ(f.EditHour2.Value(), 10);
  EXPECT_EQ(f.EditMinute2.Value(), 30);
  EXPECT_EQ(f.EditMaxCount.Value(), 2000);
  EXPECT_TRUE(f.Radio2.Checked());
  EXPECT_FALSE(f.Radio1.Checked());
  // Loading takes the last byte off each line of the section. The form writes a name as "name=",
  // so this removes the equals sign, but a line with a value loses a letter instead: "abc=xyz"
  // turns into "abc=xy".
  EXPECT_EQ(f.ListBoxNames.items, (std::vector<std::string>{"\xd5\xc5\xc8\xfd", "abc=xy"}));
  // The first deadline uses the loaded interval of 10 hours and 30 minutes, not the default hour.
  EXPECT_EQ(f.form.NextIntervalTick, 1000u + 10u * 3600000u + 30u * 60000u);
  // The stored texts stay until their keys are written; AutoRun=2 is written back as 1.
  EXPECT_NE(f.Settings().find("MaxCount=5000"), std::string::npos);
  EXPECT_NE(f.Settings().find("AutoRun=1\r\n"), std::string::npos);
  EXPECT_NE(f.Settings().find("RunMode=0\r\n"), std::string::npos);
  // Interval mode with automatic computation on.
  EXPECT_TRUE(f.Radio1.Enabled());
  EXPECT_TRUE(f.Radio2.Enabled());
  EXPECT_FALSE(f.EditHour1.Enabled());
  EXPECT_FALSE(f.EditMinute1.Enabled());
  EXPECT_TRUE(f.EditHour2.Enabled());
  EXPECT_TRUE(f.EditMinute2.Enabled());

  // Section and key names match in any letter case, and 0x64 is 100.
  FakeForm hex;
  hex.SetSettings("[setup]\r\nmaxcount=0x64\r\n");
  hex.form.FormCreate();
  EXPECT_EQ(hex.EditMaxCount.Value(), 100);
}

TEST(FormCreate, AReadOnlySettingsFileStopsStartUpAtTheFirstWrite) {
  FakeForm f;
  f.SetSettings("[Setup]\r\nAutoRun=1\r\n");
  f.files.Files[testing::kSettingsPath].ReadOnly = true;
  // The exception is caught by hand because its text is checked too; FAIL reports a start-up that
  // gets through without throwing.
  try {
    f.form.FormCreate();
    FAIL() << "start-up wrote to a read-only file";
  } catch (const settings::SettingsWriteError& e) {
    EXPECT_EQ(ErrorBoxText(e.what()), "Unable to write to .\\VurIzavu.ini.");
  }
  // The schedule controls keep their designed state, the grid its 50 rows without headers,
  // and the host hears no "started".
  EXPECT_FALSE(f.Radio1.Enabled());
  EXPECT_FALSE(f.EditHour1.Enabled());
  EXPECT_EQ(f.TopGrid.rowCount, 50);
  EXPECT_TRUE(f.TopGrid.cells.empty());
  // Two messages with code 1000 and one with 1001 go out before the first settings write. They are
  // recorded although no argument named a host, so a HostWindow of 0 does not hold them back.
  EXPECT_EQ(f.platform.sent.size(), 3u);
  EXPECT_EQ(f.Settings(), "[Setup]\r\nAutoRun=1\r\n");
}

TEST(ErrorBox, AddsAFullStopAfterACharacterAboveIt) {
  // The last byte is compared with '.', which is 0x2E. Letters and '?' (0x3F) are greater and get
  // a full stop, an equal '.' gets no second one, and an empty text has no last byte to compare.
  EXPECT_EQ(ErrorBoxText("Unable to write to .\\VurIzavu.ini"), "Unable to write to .\\VurIzavu.ini.");
  EXPECT_EQ(ErrorBoxText("Done."), "Done.");
  EXPECT_EQ(ErrorBoxText("Why?"), "Why?.");
  EXPECT_EQ(ErrorBoxText("(1)"), "(1)");  // ')' is below '.'
  EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(SettingsHandlers, AnySpinChangeWritesAllSevenKeysButNotWhileLoading) {
  FakeForm f;
  f.form.FormCreate();
  // Start-up writes the file itself, so the count is taken after it and only the increase is
  // checked.
  const int writesAfterStart = f.files.Writes;
  // Type runs the change handler as a user's input would, so the test does not call the handler
  // itself.
  f.EditMaxCount.Type(990);
  EXPECT_EQ(f.files.Writes, writesAfterStart + 1) << "all seven keys in one write";
  // RunMode and AutoRun stand first because start-up had already written them; the seven spin
  // values are added below the keys that the section holds.
  EXPECT_EQ(f.Settings(),
            "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\nMinLevel=1\r\nMaxLevel=150\r\nHour1=6\r\nMinute1=0\r\nHour2=1\r\n"
            "Minute2=0\r\nMaxCount=990\r\n");
  // A value typed out of range is written as it stands.
  f.EditMinLevel.Type(70000);
  EXPECT_NE(f.Settings().find("MinLevel=70000\r\n"), std::string::npos);
  // Changing the interval does not move the deadline.
  f.EditHour2.Type(5);
  EXPECT_EQ(f.form.NextIntervalTick, 1000u + 3600000u);
}

TEST(SettingsHandlers, ScheduleControlsFollowTheMode) {
  struct Case {
    bool automatic, daily;
    bool radios, daySpins, intervalSpins;
  };
  // The mode decides which spin edits are enabled only while automatic computation is on; the
  // first two cases differ in mode and still expect everything disabled.
  for (const Case c : {Case{false, true, false, false, false}, Case{false, false, false, false, false},
                       Case{true, true, true, true, false}, Case{true, false, true, false, true}}) {
    FakeForm f;
    f.form.FormCreate();
    // Disabled by hand so that it would show if Radio1Click enabled the button along with the
    // schedule controls.
    f.Button3.enabled = false;
    (c.daily ? f.Radio1 : f.Radio2).SetChecked(true);
    // Radio1Click reads the check box as well as the radio buttons and stores both, so one call
    // after setting them covers each combination.
    f.CheckBoxAuto.SetChecked(c.automatic);
    f.form.Radio1Click();
    EXPECT_EQ(f.Radio1.Enabled(), c.radios);
    EXPECT_EQ(f.Radio2.Enabled(), c.radios);
    EXPECT_EQ(f.EditHour1.Enabled(), c.daySpins);
    EXPECT_EQ(f.EditMinute1.Enabled(), c.daySpins);
    EXPECT_EQ(f.EditHour2.Enabled(), c.intervalSpins);
    EXPECT_EQ(f.EditMinute2.Enabled(), c.intervalSpins);
    EXPECT_TRUE(f.CheckBoxAuto.Enabled());
    EXPECT_FALSE(f.Button3.enabled) << "Radio1Click leaves Button3 alone";
    EXPECT_NE(f.Settings().find(std::string("RunMode=") + (c.daily ? "1" : "0")), std::string::npos);
    EXPECT_NE(f.Settings().find(std::string("AutoRun=") + (c.automatic ? "1" : "0")), std::string::npos);
  }
}

TEST(SettingsHandlers, AddingNamesCutsAtFourteenBytesAndSkipsDuplicates) {
  FakeForm f;
  f.form.FormCreate();
  // The 20 letters are cut to 14, and the second answer then equals that name apart from case, so
  // it is skipped, as is the empty one. The fourth has 13 single bytes before a two-byte
  // character; the cut at 14 keeps just the first half of that character. The last name is short
  // enough to stay whole.
  f.platform.inputAnswers = {"ABCDEFGHIJKLMNOPQRST", "abcdefghijklmn", "", "0123456789abc\xd5\xc5", "\xd5\xc5\xc8\xfd"};
  for (int i = 0; i < 5; ++i) f.form.Button1Click();
  EXPECT_EQ(Utf8(f.platform.lastPrompt), "人物名称");
  EXPECT_EQ(f.ListBoxNames.items,
            (std::vector<std::string>{"ABCDEFGHIJKLMN", "0123456789abc\xd5", "\xd5\xc5\xc8\xfd"}));
  EXPECT_NE(f.Settings().find("[Names]\r\nABCDEFGHIJKLMN=\r\n0123456789abc\xd5=\r\n\xd5\xc5\xc8\xfd=\r\n"),
            std::string::npos)
      << f.Settings();

  // Reloading gives the same list back.
  FakeForm again;
  // The cut is by bytes, so the list holds half a character; this shows that such a name survives
  // writing and loading unchanged.
  again.SetSettings(f.Settings());
  again.form.FormCreate();
  EXPECT_EQ(again.ListBoxNames.items, f.ListBoxNames.items);
}

TEST(SettingsHandlers, DeletingTheOnlyNameRemovesTheSection) {
  FakeForm f;
  f.SetSettings("[Names]\r\nabc=\r\n[Setup]\r\nRunMode=1\r\n");
  f.form.FormCreate();
  f.form.Button2Click();  // nothing selected: only the rewrite
  EXPECT_EQ(f.ListBoxNames.items.size(), 1u);
  f.ListBoxNames.selected = 0;
  f.form.Button2Click();
  EXPECT_TRUE(f.ListBoxNames.items.empty());
  EXPECT_EQ(f.Settings().find("[Names]"), std::string::npos);
}

TEST(CloseQuery, AsksUnlessTheHostOrderedTheClose) {
  FakeForm f;
  f.form.FormCreate();
  f.platform.answerYes = false;
  EXPECT_FALSE(f.form.FormCloseQuery());
  EXPECT_EQ(Utf8(f.platform.lastQuestion), "是否确定关闭排行榜功能插件");
  EXPECT_EQ(Utf8(f.platform.lastCaption), "提示信息");
  f.platform.answerYes = true;
  EXPECT_TRUE(f.form.FormCloseQuery());
  EXPECT_EQ(f.platform.questions, 2);

  // 0x07D0 is 2000, the close code. Once it has arrived, the query agrees without asking, so the
  // number of questions stays at 2.
  EXPECT_EQ(f.form.WMCopyData(0x07D00009u), 0u);
  EXPECT_TRUE(f.form.FormCloseQuery());
  EXPECT_EQ(f.platform.questions, 2);
}

TEST(HostChannel, OnlyCode2000InTheHighHalfCloses) {
  struct Case {
    std::uint32_t wParam;
    bool closes;
  };
  // The low half is ignored, whether 0, 9 or 0xFFFF. In 0x000007D0 the 2000 sits in the low half,
  // and 0x07D1 is 2001, so neither closes. The result is 0 in all cases, so the sender cannot tell
  // from it whether the code was accepted.
  for (const Case c : {Case{0x07D00000u, true}, Case{0x07D00009u, true}, Case{0x07D0FFFFu, true},
                       Case{0x000007D0u, false}, Case{0x07D10000u, false}, Case{0u, false}}) {
    FakeForm f;
    f.form.FormCreate();
    EXPECT_EQ(f.form.WMCopyData(c.wParam), 0u);
    EXPECT_EQ(f.form.ClosingByHost, c.closes) << std::hex << c.wParam;
    EXPECT_EQ(f.platform.closeRequests, c.closes ? 1 : 0) << std::hex << c.wParam;
  }
}

// Starts the form first and adds the database afterwards, which is early enough because the file
// is read when Button3Click runs. A test can therefore still change the file or the controls
// before it starts the run.
class RefreshTest : public ::testing::Test {
 protected:
  FakeForm f;
  // Holds Button3's enabled state at each progress step, giving a view into the middle of a run
  // that is already over when Button3Click returns.
  std::vector<bool> buttonStateDuringRun;

  void SetUp() override {
    f.form.FormCreate();
    f.PBar.OnPosition = [this](int) { buttonStateDuringRun.push_back(f.Button3.enabled); };
    tools::CharacterSpec a = testing::Character("Alpha", 0, 40);
    a.Attack = 300;
    tools::CharacterSpec b = testing::Character("\xd5\xc5\xc8\xfd", 1, 45);  // 张三
    b.Gender = 1;
    f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = testing::DbImage({a, b, testing::Character("Zed", 2, 200)});
  }
};

TEST_F(RefreshTest, RebuildsTheRankingsAndShowsThem) {
  f.ListBoxNames.items = {"zed"};
  // Set explicitly so that finding it false afterwards proves that the run cleared it.
  f.form.Published = true;
  f.form.Button3Click();
  EXPECT_TRUE(f.Button3.enabled);
  // Without this check the loop below would pass on an empty list, that is, if the bar had never
  // moved.
  ASSERT_FALSE(buttonStateDuringRun.empty());
  for (const bool enabled : buttonStateDuringRun) EXPECT_FALSE(enabled);
  EXPECT_FALSE(f.form.Published);
  EXPECT_EQ(Utf8(f.LabelHint.Text()), "上次计算时间: 2026-12-15 09:08:07");
  // Two thirds of 100 is 66.7, which is rounded and not cut; the bar is not moved on to 100 when
  // the run ends.
  EXPECT_EQ(f.PBar.position, 67);  // after record 2 of 3
  // One heading row and two characters. Zed is not shown: its 200 is above the maximum level of
  // 150, and its name is in the list in lower case.
  EXPECT_EQ(f.TopGrid.rowCount, 3);
  EXPECT_EQ(Utf8(f.TopGrid.Cell(1, 1)), "张三");
  EXPECT_EQ(Utf8(f.TopGrid.Cell(2, 1)), "魔法师");
  EXPECT_EQ(Utf8(f.TopGrid.Cell(3, 1)), "女");
  EXPECT_EQ(f.TopGrid.Cell(1, 2), "Alpha");

  // Setting the index does not refill the grid, so the handler is called next. It shows the
  // rankings already computed, without another run; Alpha alone has a row here.
  f.TabControl.index = 4;
  f.form.TabControlChange();
  EXPECT_EQ(Utf8(f.TopGrid.Cell(4, 0)), "攻击");
  EXPECT_EQ(f.TopGrid.Cell(4, 1), "300");
  EXPECT_EQ(f.TopGrid.rowCount, 2);
}

TEST_F(RefreshTest, AFileThatCannotBeOpenedEndsTheRunWithTheButtonEnabledAgain) {
  f.files.Files[std::string(ranking::kCharacterDbPath)].FailOpen = true;
  f.form.Published = true;
  // The error leaves the handler, so the caller has to show it. The hint was set before the file
  // was opened and keeps its text, while Published stays true, so a failed run leads to no
  // publication.
  EXPECT_THROW(f.form.Button3Click(), platform::FileError);
  EXPECT_TRUE(f.Button3.enabled);
  EXPECT_TRUE(f.form.Published);
  EXPECT_EQ(Utf8(f.LabelHint.Text()), "正在计算排行榜...");
}

TEST_F(RefreshTest, FormDestroyFreesEveryEntry) {
  f.form.Button3Click();
  // Confirms that there are entries to free; otherwise the count of 0 after FormDestroy would
  // prove nothing.
  EXPECT_GT(f.form.Rankings.LiveEntries(), 0);
  f.form.FormDestroy();
  EXPECT_EQ(f.form.Rankings.LiveEntries(), 0);
  EXPECT_FALSE(f.form.IniFile.has_value());
}

}  // namespace
}  // namespace kelvash::app
