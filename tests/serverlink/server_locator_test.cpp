#include "serverlink/server_locator.h"

#include <gtest/gtest.h>

#include "support/fake_process_windows.h"

namespace kelvash::serverlink {
namespace {

using testing::FakeProcessWindows;
const std::string kWanted = "C:\\Game\\R4\\R4Server.exe";

TEST(ServerLocator, ComparesPathsFoldingOnlyAsciiLowerCase) {
  struct Case {
    std::string path;
    bool same;
  };
  const Case cases[] = {
      {"C:\\Game\\R4\\R4Server.exe", true},
      {"c:\\game\\r4\\r4server.EXE", true},
      {"C:/Game/R4/R4Server.exe", false},
      {"C:\\Game\\R4\\..\\R4\\R4Server.exe", false},
      {"C:\\GAME~1\\R4\\R4SERV~1.EXE", false},
      {"Z:\\Game\\R4\\R4Server.exe", false},
      {"C:\\Game\\R4\\R4Server.exe ", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameServerPath(kWanted, c.path), c.same) << c.path;
  // Only a-z fold, also as the second byte of a double-byte character; bytes from 0x80 must match.
  EXPECT_TRUE(SameServerPath("\x81\x61", "\x81\x41"));
  EXPECT_FALSE(SameServerPath("\xe0", "\xc0"));
  EXPECT_FALSE(SameServerPath("[", "{"));
}

TEST(ServerLocator, TheFirstProcessWithThePathDecidesEvenWithoutAWindow) {
  FakeProcessWindows system;
  system.processes = {{{4, "C:\\Windows\\explorer.exe"}, {7, std::nullopt}, {9, kWanted}, {12, kWanted}}};
  system.windows = {{100, 12, true, true}, {101, 9, false, true}, {102, 9, true, false}};
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);
  EXPECT_EQ(system.pathsRead, (std::vector<std::uint32_t>{4, 7, 9})) << "the walk ends at the first match";

  system.windows.push_back({103, 9, true, true});
  system.windows.push_back({104, 9, true, true});
  EXPECT_EQ(FindServerWindow(system, kWanted), 103u) << "hidden and disabled windows are skipped";
}

TEST(ServerLocator, NothingToFindGivesZero) {
  FakeProcessWindows system;
  system.processes = std::nullopt;  // no snapshot
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);

  system.processes = {{{3, std::nullopt}, {5, "C:\\Other\\R4Server.exe"}}};
  system.windows = {{100, 3}, {101, 5}};
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);

  EXPECT_EQ(FindProcessWindow(system, 0), 0u);
  EXPECT_EQ(system.enumerations, 0) << "process id 0 is never searched for";
}

}  // namespace
}  // namespace kelvash::serverlink
