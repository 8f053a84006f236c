// The host's close command while a modal box is open: the box's message loop hands the window
// the command, then the close that the command posts.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/fake_form.h"
#include "ranking/character_db.h"

namespace kelvash::app {
namespace {

TEST(CloseDuringABox, WaitsForTheHandlerThenClosesWithoutAsking) {
  struct Case {
    const char* box;
    std::function<void(testing::FakeForm&)> open;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"name entry",
       [](testing::FakeForm& f) {
         f.platform.inputAnswers = {"Alpha"};
         f.events.Run([&f] {
           f.form.Button1Click();
           f.platform.events.push_back("handler returned");
         });
       },
       {"input box", "close", "cancel boxes", "box closes", "handler returned", "destroy"}},
      {"close question",
       [](testing::FakeForm& f) {
         f.platform.answerYes = true;  // the user would answer Yes; the box closes first
         f.events.Close();
       },
       {"question", "close", "cancel boxes", "box closes", "destroy"}},
      {"error box",
       [](testing::FakeForm& f) {
         f.files.Files[std::string(ranking::kCharacterDbPath)].FailOpen = true;
         f.events.Run([&f] { f.form.Button3Click(); });
       },
       {"error box", "close", "cancel boxes", "box closes", "destroy"}},
  };
  for (const Case& c : cases) {
    testing::FakeForm f;
    f.SetSettings("[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n[Names]\r\nabc=\r\n");
    f.form.FormCreate();
    const std::string settings = f.Settings();
    f.platform.whileBoxOpen = [&f] {
      f.events.Run([&f] { f.form.WMCopyData(0x07D00000u); });
      f.DeliverPostedCloses();
    };
    f.platform.events.clear();

    c.open(f);

    EXPECT_EQ(f.platform.events, c.events) << c.box;
    EXPECT_FALSE(f.form.IniFile.has_value()) << c.box << ": the window was destroyed";
    EXPECT_EQ(f.Settings(), settings) << c.box;
    EXPECT_EQ(f.ListBoxNames.items, std::vector<std::string>{"abc"}) << c.box;
    EXPECT_EQ(f.platform.questions, c.events.front() == "question" ? 1 : 0) << c.box;
  }
}

TEST(CloseDuringABox, ACloseWithNoHandlerRunningTakesEffectAtOnce) {
  testing::FakeForm f;
  f.form.FormCreate();
  f.platform.events.clear();
  f.events.Run([&f] { f.form.WMCopyData(0x07D00000u); });
  f.DeliverPostedCloses();
  EXPECT_EQ(f.platform.events, (std::vector<std::string>{"close", "destroy"}));

  // A user's close answered No keeps the window; Yes destroys it, once.
  testing::FakeForm user;
  user.form.FormCreate();
  user.platform.events.clear();
  user.events.Close();
  EXPECT_TRUE(user.form.IniFile.has_value());
  user.platform.answerYes = true;
  user.events.Close();
  user.events.Close();
  EXPECT_EQ(user.platform.events,
            (std::vector<std::string>{"question", "box closes", "question", "box closes", "destroy"}));
}

}  // namespace
}  // namespace kelvash::app

namespace kelvash::app {
namespace {

// A log-off while the name entry is open: the system asks to end the session (the close
// question, Yes), then ends it while the box is still on the stack.
TEST(LogOffDuringABox, TheWindowGoesOnlyAfterTheHandlerHasReturned) {
  testing::FakeForm f;
  f.SetSettings("[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n[Names]\r\nabc=\r\n");
  f.form.FormCreate();
  const std::string settings = f.Settings();
  f.platform.answerYes = true;
  f.platform.inputAnswers = {"Alpha"};
  f.platform.whileBoxOpen = [&f] {
    EXPECT_TRUE(f.events.QueryEndSession());
    f.events.EndSession();
    EXPECT_TRUE(f.form.IniFile.has_value()) << "destroyed under the open box";
  };
  f.platform.events.clear();

  f.events.Run([&f] {
    f.form.Button1Click();
    f.platform.events.push_back("handler returned");
  });

  EXPECT_EQ(f.platform.events, (std::vector<std::string>{"input box", "question", "box closes", "cancel boxes",
                                                         "box closes", "handler returned", "destroy"}));
  EXPECT_FALSE(f.form.IniFile.has_value());
  EXPECT_EQ(f.Settings(), settings);
  f.events.EndSession();
  EXPECT_EQ(std::count(f.platform.events.begin(), f.platform.events.end(), "destroy"), 1) << "destroyed once";
}

TEST(LogOffDuringABox, WithNoHandlerRunningTheWindowGoesAtOnce) {
  testing::FakeForm f;
  f.form.FormCreate();
  f.platform.events.clear();
  f.events.EndSession();
  EXPECT_EQ(f.platform.events, std::vector<std::string>{"destroy"});
  EXPECT_FALSE(f.form.IniFile.has_value());
}

// Whatever reaches a settings handler after the window has released the settings file writes
// nothing and touches nothing freed.
TEST(LogOffDuringABox, SettingsHandlersAfterTheFileIsReleasedDoNothing) {
  const std::pair<const char*, std::function<void(testing::FakeForm&)>> handlers[] = {
      {"add a name", [](testing::FakeForm& f) { f.form.Button1Click(); }},
      {"delete a name", [](testing::FakeForm& f) { f.form.Button2Click(); }},
      {"a spin edit", [](testing::FakeForm& f) { f.EditMinLevel.Type(9); }},
      {"a schedule click", [](testing::FakeForm& f) { f.CheckBoxAuto.SetChecked(true); }},
  };
  for (const auto& [what, handler] : handlers) {
    testing::FakeForm f;
    f.SetSettings("[Setup]\r\nMinLevel=7\r\n[Names]\r\nabc=\r\n");
    f.form.FormCreate();
    f.form.FormDestroy();
    const std::string settings = f.Settings();
    f.platform.inputAnswers = {"Alpha"};
    f.ListBoxNames.selected = 0;
    EXPECT_NO_THROW(handler(f)) << what;
    EXPECT_EQ(f.Settings(), settings) << what;
  }
}

}  // namespace
}  // namespace kelvash::app
