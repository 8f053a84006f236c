#include "platform/temporary_file_name.h"

#include <gtest/gtest.h>

namespace kelvash::platform {
namespace {

TEST(TemporaryFileName, NamesItsWriterAndNothingElseReadsAsOne) {
  const ProcessStamp writer{4242, 133485123456789012u};
  const std::string name = TemporaryFileName("VurIzavu.ini", writer, 7);
  EXPECT_EQ(WriterOfTemporaryFile("VurIzavu.ini", name), writer);
  EXPECT_EQ(WriterOfTemporaryFile("VurIzavu.ini", TemporaryFileName("VurIzavu.ini", {0, 0}, 0)),
            (ProcessStamp{0, 0}));

  const char* const others[] = {
      "VurIzavu.ini",
      "VurIzavu.ini.Ab12Cd.tmp",                  // a name of another program's making
      "VurIzavu.ini.4242-1-7.tmp",                // no mark
      "VurIzavu.ini.kelvash-4242-1.tmp",          // a part missing
      "VurIzavu.ini.kelvash-4242-1-7-8.tmp",      // a part too many
      "VurIzavu.ini.kelvash-4242-x1-7.tmp",       // not a number
      "VurIzavu.ini.kelvash--1-7.tmp",            // an empty part
      "VurIzavu.ini.kelvash-4242-1-7.tmp.bak",
      "VurIzavu.ini.kelvash-99999999999999999999-1-7.tmp",  // past 64 bits
      "Other.ini.kelvash-4242-1-7.tmp",           // another file's
  };
  for (const char* other : others) EXPECT_EQ(WriterOfTemporaryFile("VurIzavu.ini", other), std::nullopt) << other;
}

TEST(TemporaryFileName, OnlyAWriterShownToHaveStoppedLosesItsFile) {
  using A = ProcessLookup::Answer;
  const ProcessStamp writer{4242, 1000};
  const std::pair<ProcessLookup, bool> cases[] = {
      {{A::Unknown, 0}, true},      // the system will not tell: it may still be writing
      {{A::Unknown, 1000}, true},
      {{A::Running, 1000}, true},
      {{A::Running, 1001}, false},  // another process under a reused id
      {{A::Ended, 1000}, false},
      {{A::Gone, 0}, false},
  };
  for (const auto& [found, mayRun] : cases) {
    EXPECT_EQ(MayStillRunGiven(writer, found), mayRun) << static_cast<int>(found.answer) << " " << found.started;
  }
}

TEST(TemporaryFileName, TheRunningProcessKnowsItsOwnStamp) {
  const ProcessStamp self = CurrentProcessStamp();
  EXPECT_EQ(RunningProcessStamp(self.pid), self);
  EXPECT_TRUE(MayStillRun(self));
  EXPECT_FALSE(MayStillRun({self.pid, self.started + 1})) << "another process that had the same id";
}

}  // namespace
}  // namespace kelvash::platform
