/*
 * Checks what the window does on a timer tick: it watches the character database, looks for the
 * game server's window or probes the one it knows, sends rankings not yet published and runs the
 * scheduled computation. The tests share a form built on fakes: they set files, processes, clock
 * and server answers, fire the timer, then read labels, flags and recorded messages. Tick must
 * come before NewMessages, because it marks where the new messages begin and so leaves out those
 * of start-up. Button3Click computes rankings by hand and clears Published; a later tick sends
 * them.
 */
#include <gtest/gtest.h>

#include "app/fake_form.h"
#include "platform/text_codec.h"
#include "ranking/character_db.h"
#include "serverlink/ranking_block.h"
#include "support/db_image.h"

namespace kelvash::app {
namespace {

using testing::Utf8;
constexpr std::uint32_t kServer = 4242;

class HeartbeatTest : public ::testing::Test {
 protected:
  testing::FakeForm f;
  std::size_t sentBefore = 0;

  void SetUp() override {
    f.form.FormCreate();
    f.platform.currentDirectory = "C:\\Game\\R4";
    tools::CharacterSpec warrior = testing::Character("Alpha", 0, 40);
    // A nonzero PkValue puts Alpha in the PK list as well, so the two characters fill six lists.
    warrior.PkValue = 7;
    f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes =
        testing::DbImage({warrior, testing::Character("Beta", 1, 30)});
  }
  void StartServer(std::uint32_t answer = 1) {
    // The server's path differs from currentDirectory in letter case, so finding it needs a
    // comparison that ignores case. Process 8 is there to be passed over.
    f.processes.processes = {{{8, "C:\\Windows\\x.exe"}, {9, "c:\\game\\r4\\R4SERVER.exe"}}};
    f.processes.windows = {{kServer, 9, true, true}};
    f.platform.answers[kServer] = answer;
  }
  std::vector<testing::SentMessage> NewMessages() {
    std::vector<testing::SentMessage> fresh(f.platform.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore),
                                            f.platform.sent.end());
    // Moving the mark on makes a second call without a tick return just what was sent in between.
    sentBefore = f.platform.sent.size();
    return fresh;
  }
  void Tick() {
    sentBefore = f.platform.sent.size();
    f.form.Timer1Timer();
  }
};

TEST_F(HeartbeatTest, ShowsWhetherTheDatabaseIsThere) {
  Tick();
  EXPECT_EQ(Utf8(f.Label6.Text()), "VIZuvida: 正常");
  EXPECT_EQ(f.Label6.color, LabelColor::Blue);
  f.files.Files.erase(std::string(ranking::kCharacterDbPath));
  Tick();
  EXPECT_EQ(Utf8(f.Label6.Text()), "VIZuvida: 未知");
  EXPECT_EQ(f.Label6.color, LabelColor::Red);
}

TEST_F(HeartbeatTest, FindsTheServerThenProbesIt) {
  Tick();
  EXPECT_EQ(f.form.ServerWindow, 0u);
  EXPECT_TRUE(NewMessages().empty());

  StartServer();
  Tick();
  EXPECT_EQ(f.form.ServerWindow, kServer);
  EXPECT_EQ(Utf8(f.Label5.Text()), "R4Server: 未知") << "the tick that finds it still shows unknown";
  EXPECT_TRUE(NewMessages().empty()) << "nothing computed, nothing to publish";

  Tick();
  EXPECT_EQ(Utf8(f.Label5.Text()), "R4Server: 正常");
  EXPECT_EQ(f.Label5.color, LabelColor::Blue);
  const auto probe = NewMessages();
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0].window, kServer);
  // The message number is in the high word: 0x03E8 is 1000, the probe, and 0x03E9 is 1001, a
  // ranking block. The timingOut sets below use these same numbers.
  EXPECT_EQ(probe[0].wParam, 0x03E80000u);
  EXPECT_TRUE(probe[0].block.empty());
}

TEST_F(HeartbeatTest, AServerAnsweringZeroIsDroppedAndFoundAgain) {
  StartServer(0);
  // Ticks 0 and 2 find the window; ticks 1 and 3 probe it, get 0 and reset ServerWindow. No probe
  // succeeds, so the label stays at unknown throughout.
  for (int i = 0; i < 4; ++i) {
    Tick();
    EXPECT_EQ(f.form.ServerWindow, i % 2 == 0 ? kServer : 0u) << i;
    EXPECT_EQ(Utf8(f.Label5.Text()), "R4Server: 未知") << i;
  }
}

TEST_F(HeartbeatTest, PublishesEachComputationOnceInCategoryOrder) {
  f.form.Button3Click();
  ASSERT_FALSE(f.form.Published);
  StartServer();
  Tick();  // finds the server and publishes in the same tick, before any probe
  EXPECT_TRUE(f.form.Published);
  const auto sent = NewMessages();
  std::vector<int> categories;
  for (const auto& m : sent) {
    EXPECT_EQ(m.window, kServer);
    EXPECT_EQ(m.wParam, 0x03E90000u);
    // The first byte of a block is its category number; the unsigned cast keeps a byte above 127
    // from turning negative.
    categories.push_back(static_cast<unsigned char>(m.block[0]));
    const auto c = ranking::CategoryAt(categories.back());
    const auto expected = serverlink::BuildRankingBlock(c, f.form.Rankings[c]);
    EXPECT_EQ(m.block, std::string(reinterpret_cast<const char*>(expected.data()), expected.size()));
  }
  // Alpha: overall, warrior, attack, PK; Beta: overall, wizard, magic.
  EXPECT_EQ(categories, (std::vector<int>{0, 1, 2, 4, 5, 13}));

  Tick();
  const auto next = NewMessages();
  ASSERT_EQ(next.size(), 1u) << "only the probe: the rankings went out once";
  EXPECT_EQ(next[0].wParam, 0x03E80000u);
}

TEST_F(HeartbeatTest, AServerThatLetsAMessageTimeOutGetsNoMoreOfThatPublication) {
  f.form.Button3Click();
  StartServer();
  Tick();  // found and published: all six lists
  f.form.Button3Click();
  f.platform.answers.erase(kServer);  // from now on every send times out
  // The failed probe ends the sending for this tick, so the waiting rankings are not tried on a
  // window just dropped.
  Tick();
  const auto sent = NewMessages();
  ASSERT_EQ(sent.size(), 1u) << "the probe; the window is dropped";
  EXPECT_EQ(f.form.ServerWindow, 0u);

  f.platform.answers[kServer] = 1;
  Tick();  // found again
  // A fresh computation clears Published again, which gives the next tick something to send after
  // its probe.
  f.form.Button3Click();
  f.platform.timingOut = {1001};  // answers probes, hangs on rankings
  Tick();
  const auto hung = NewMessages();
  // Without the stop, six lists would make 1 + 6 = 7 messages, each ranking one waiting for its
  // own timeout.
  ASSERT_EQ(hung.size(), 2u) << "the probe, then the first ranking message, which times out";
  EXPECT_EQ(hung[1].wParam, 0x03E90000u);
  EXPECT_TRUE(f.form.Published) << "not sent again";
  Tick();
  // A probe here also shows that the window was kept: a tick that had to find it again would send
  // none.
  EXPECT_EQ(NewMessages().size(), 1u) << "the probe only";
}

TEST_F(HeartbeatTest, AServerThatRefusesOurMessagesIsExplainedOnceInTheStatusLine) {
  const std::string explanation = "R4Server权限更高,请以相同权限运行两者";
  StartServer();
  f.platform.refusing = {kServer};
  f.form.Button3Click();
  const std::string computed = f.LabelHint.Text();
  Tick();  // found, and the publication is refused
  EXPECT_EQ(Utf8(f.LabelHint.Text()), explanation);
  ASSERT_FALSE(NewMessages().empty());

  // A marker text: if a later refusal wrote the explanation again, it would be overwritten.
  f.LabelHint.SetText("other");
  for (int i = 0; i < 4; ++i) Tick();  // probes refused, the window dropped and found again
  EXPECT_EQ(f.LabelHint.Text(), "other") << "said once, not at every refusal";
  EXPECT_EQ(f.platform.questions, 0) << "no box";

  f.platform.refusing.clear();  // both now run at the same level
  // Two ticks, because the window may be dropped at this point: one finds it, the next gets a
  // probe through.
  for (int i = 0; i < 2; ++i) Tick();
  EXPECT_EQ(Utf8(f.Label5.Text()), "R4Server: 正常");
  f.platform.refusing = {kServer};
  for (int i = 0; i < 2; ++i) Tick();
  EXPECT_EQ(Utf8(f.LabelHint.Text()), explanation) << "said again after messages got through in between";
  EXPECT_NE(computed, f.LabelHint.Text());
}

TEST_F(HeartbeatTest, AServerThatDoesNotAnswerIsNoRefusal) {
  StartServer();
  // Both the probe and the ranking message hang, so each way of sending meets a failure that is
  // not a refusal.
  f.platform.timingOut = {1000, 1001};
  f.form.Button3Click();
  const std::string computed = f.LabelHint.Text();
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(f.LabelHint.Text(), computed);
}

TEST_F(HeartbeatTest, EmptyRankingsSendNothingButCountAsPublished) {
  // Without the database the lists come out empty. They must still count as published, or they
  // would stay pending.
  f.files.Files.clear();
  f.form.Button3Click();
  StartServer();
  Tick();
  EXPECT_TRUE(f.form.Published);
  EXPECT_TRUE(NewMessages().empty());
}

TEST_F(HeartbeatTest, ABusyTickChangesNothing) {
  StartServer();
  f.form.TimerBusy = true;
  // The tick returns before touching anything and leaves the flag set, since it belongs to the
  // tick that is still running.
  Tick();
  EXPECT_EQ(f.form.ServerWindow, 0u);
  EXPECT_EQ(Utf8(f.Label6.Text()), "VIZuvida: 未知") << "the designed text stays";
  EXPECT_TRUE(f.form.TimerBusy);
}

TEST_F(HeartbeatTest, TheScheduleComputesInOneTickAndALaterTickPublishes) {
  StartServer();
  Tick();  // found
  f.EditHour2.SetValue(0);
  f.EditMinute2.SetValue(0);
  f.Radio2.SetChecked(true);
  f.CheckBoxAuto.SetChecked(true);
  f.platform.tick += 3600001;  // past the start-up deadline
  Tick();
  EXPECT_FALSE(f.form.Published) << "computed by the schedule";
  EXPECT_EQ(NewMessages().size(), 1u) << "the probe only";
  // Publishing comes before the schedule within a tick, so the last tick's rankings leave now. The
  // clock has not moved, so no new run is due to clear Published again.
  Tick();
  EXPECT_TRUE(f.form.Published);
  EXPECT_GT(NewMessages().size(), 1u);
}

TEST_F(HeartbeatTest, ChoosingTheIntervalLongAfterItsDeadlineComputesAtOnce) {
  constexpr std::uint64_t kDay = 24ull * 3600 * 1000;
  f.CheckBoxAuto.SetChecked(true);  // daily, at 06:00; the clock says 09:08
  // 46 days is 3,974,400,000 ms, beyond a signed 32-bit value, and 200 days is beyond an unsigned
  // one, so the deadline has to be compared in 64 bits.
  for (const std::uint64_t days : {46ull, 200ull}) {
    f.Radio1.SetChecked(true);
    f.platform.tick += days * kDay;
    Tick();
    f.Radio2.SetChecked(true);  // every hour
    const auto computedOnTick = [this] {
      // Set by hand so that a computation shows as the flag being cleared. No server runs in this
      // test, so nothing is sent that could set it back.
      f.form.Published = true;
      Tick();
      return !f.form.Published;
    };
    EXPECT_TRUE(computedOnTick()) << days << " days";
    f.platform.tick += 3600000;
    EXPECT_FALSE(computedOnTick()) << days << " days: one interval from the last computation, not yet past it";
    f.platform.tick += 2000;
    EXPECT_TRUE(computedOnTick()) << days << " days";
  }
}

TEST_F(HeartbeatTest, AFailingScheduledComputationStillFreesTheNextTick) {
  f.files.Files[std::string(ranking::kCharacterDbPath)].FailOpen = true;
  f.Radio2.SetChecked(true);
  f.CheckBoxAuto.SetChecked(true);
  f.platform.tick += 3600001;
  // Starts as true so that the test fails if no box opens and the callback never runs.
  bool busyWhileBoxOpen = true;
  f.platform.whileBoxOpen = [this, &busyWhileBoxOpen] { busyWhileBoxOpen = f.form.TimerBusy; };
  f.form.Timer1Timer();
  EXPECT_EQ(f.platform.errors.size(), 1u);
  EXPECT_FALSE(busyWhileBoxOpen) << "the ticks inside the error box run";
  EXPECT_FALSE(f.form.TimerBusy);
  // The deadline moves on by a full interval even though the run failed.
  EXPECT_EQ(f.form.NextIntervalTick, f.platform.tick + 3600000) << "not retried before the next firing";
}

// The database held by another process on an unattended server: every scheduled run fails, and
// each runs inside the error box of the one before.
TEST_F(HeartbeatTest, FailingScheduledRunsOpenOneErrorBoxAtATime) {
  f.files.Files[std::string(ranking::kCharacterDbPath)].FailOpen = true;
  f.EditHour2.Type(0);
  f.EditMinute2.Type(0);  // the shortest interval: a run on every tick
  f.Radio2.SetChecked(true);
  f.CheckBoxAuto.SetChecked(true);
  // Lands exactly on the deadline, which is not yet due; the 2000 ms that each tick adds carry it
  // past.
  f.platform.tick += 3600000;  // past the hour that start-up set for the first run
  const auto tick = [this] {
    f.platform.tick += 2000;
    f.events.Run([this] { f.form.Timer1Timer(); });
  };
  std::size_t errorsInsideTheBox = 0;
  // Runs inside the first box alone: a second round would add another manual error and break the
  // counts of 2, 3 and 4 below.
  f.platform.whileBoxOpen = [&] {
    for (int i = 0; i < 5; ++i) tick();
    // Taken before the manual run, so that it counts scheduled failures alone: six runs have
    // failed by now, with one box.
    errorsInsideTheBox = f.platform.errors.size();
    // A run the operator starts shows its error, box open or not.
    f.events.Run([this] { f.form.Button3Click(); });
  };
  tick();
  EXPECT_EQ(errorsInsideTheBox, 1u) << "scheduled failures while the first box was open";
  EXPECT_EQ(f.platform.errors.size(), 2u) << "the manual run's box";
  EXPECT_EQ(f.platform.errors.front(), f.platform.errors.back());

  tick();
  EXPECT_EQ(f.platform.errors.size(), 3u) << "the first failure after the box was closed opens one again";
  tick();
  EXPECT_EQ(f.platform.errors.size(), 4u);
}

}  // namespace
}  // namespace kelvash::app
