// A long run of the window logic: the interval schedule computing on every tick, publications,
// tab changes. Under LeakSanitizer (the sanitizer build) nothing may leak; the entries in use
// never exceed what fourteen full lists and one entry in flight need.

#include <gtest/gtest.h>

#include "app/fake_form.h"
#include "ranking/character_db.h"
#include "support/db_image.h"

namespace kelvash::app {
namespace {

TEST(LongRun, AThousandScheduledComputationsKeepMemoryBounded) {
  testing::FakeForm f;
  f.form.FormCreate();
  std::vector<tools::CharacterSpec> people = tools::RandomPopulation(120, 3);
  f.files.Files[std::string(ranking::kCharacterDbPath)].Bytes = testing::DbImage(people);
  f.processes.processes = {{{9, "C:\\Game\\R4\\R4Server.exe"}}};
  f.processes.windows = {{77, 9, true, true}};
  f.platform.currentDirectory = "C:\\Game\\R4";
  f.platform.answers[77] = 1;

  f.EditMaxCount.SetValue(20);
  f.EditHour2.SetValue(0);
  f.EditMinute2.SetValue(0);
  f.Radio2.SetChecked(true);
  f.CheckBoxAuto.SetChecked(true);
  f.platform.tick += 3600001;  // past the deadline that start-up set

  const std::int64_t bound = 14 * (f.EditMaxCount.Value() + 1);
  int computations = 0;
  std::size_t published = 0;
  for (int tick = 0; tick < 1001; ++tick) {
    f.platform.tick += 2000;
    f.form.Timer1Timer();
    computations += f.form.Published ? 0 : 1;
    f.TabControl.index = tick % 14;
    f.form.TabControlChange();
    ASSERT_LE(f.form.Rankings.LiveEntries(), bound);
  }
  for (const auto& m : f.platform.sent) published += m.wParam == 0x03E90000u ? 1 : 0;
  EXPECT_EQ(computations, 1001) << "every tick computes once the deadline has passed";
  EXPECT_GT(published, 1000u * 10);
  EXPECT_LE(f.form.Rankings.PeakEntries(), bound);
  f.form.FormDestroy();
  EXPECT_EQ(f.form.Rankings.LiveEntries(), 0);
}

}  // namespace
}  // namespace kelvash::app
