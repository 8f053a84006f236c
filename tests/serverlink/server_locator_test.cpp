/*
 * Looks for the server's window in a scripted list of processes and windows. FindServerWindow
 * first filters processes by executable name, then compares the resolved path, reads the module
 * path only if that did not match, and finally takes a usable window of the matching process. A
 * result of 0 means that nothing was found. The fake records which process ids had their paths
 * read, so the tests check the amount of access as well as the result.
 */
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
  // The comparison is on text alone: slashes, "..", short names and trailing spaces are not
  // normalized, so another spelling of the same file counts as different.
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
  // Both pairs differ only by 0x20, as a and A do, so a fold that just flipped that bit without
  // checking for a-z would wrongly make them equal.
  EXPECT_FALSE(SameServerPath("\xe0", "\xc0"));
  EXPECT_FALSE(SameServerPath("[", "{"));
}

TEST(ServerLocator, TheFirstProcessWithThePathDecidesEvenWithoutAWindow) {
  FakeProcessWindows system;
  // Process 4 is passed over by name. Process 7 has the right name but no readable path, so both
  // reads are tried on it. Process 9 matches and ends the walk before 12.
  system.processes = {{{4, "C:\\Windows\\explorer.exe"},
                       {7, std::nullopt, std::nullopt, "R4Server.exe"},
                       {9, kWanted},
                       {12, kWanted}}};
  // Window 100 is usable but belongs to process 12, which is never reached; the two windows of
  // process 9 are each ruled out, so the result is 0.
  system.windows = {{100, 12, true, true}, {101, 9, false, true}, {102, 9, true, false}};
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);
  EXPECT_EQ(system.pathsRead, (std::vector<std::uint32_t>{7, 9})) << "the walk ends at the first match";
  EXPECT_EQ(system.modulesRead, (std::vector<std::uint32_t>{7})) << "a matching resolved path needs no wider access";

  system.windows.push_back({103, 9, true, true});
  system.windows.push_back({104, 9, true, true});
  EXPECT_EQ(FindServerWindow(system, kWanted), 103u) << "hidden and disabled windows are skipped";
}

TEST(ServerLocator, OpensOnlyProcessesNamedLikeTheServer) {
  // Every process claims the wanted path, so only the name decides which ones are opened.
  struct Case {
    std::string exeName;
    bool opened;
  };
  const Case cases[] = {
      {"R4Server.exe", true},   {"r4server.EXE", true},    {"R4SERVER.EXE", true},
      {"explorer.exe", false},  {"R4Server.exe ", false},  {"XR4Server.exe", false},
      {"R4Server.ex", false},   {"R4SERV~1.EXE", false},   {"", false},
  };
  for (const Case& c : cases) {
    FakeProcessWindows system;
    system.processes = {{{5, std::nullopt, kWanted, c.exeName}}};
    system.windows = {{200, 5, true, true}};
    EXPECT_EQ(FindServerWindow(system, kWanted), c.opened ? 200u : 0u) << c.exeName;
    // With no resolved path, an opened process costs two reads, one for each kind of path; a
    // process rejected by name costs none.
    EXPECT_EQ(system.pathsRead.size() + system.modulesRead.size(), c.opened ? 2u : 0u) << c.exeName;
  }
}

TEST(ServerLocator, EitherPathTheSystemGivesCanMatch) {
  const std::string mapped = "\\\\files\\game\\R4\\R4Server.exe";  // a mapped drive's network path
  const std::string substituted = "D:\\Real\\R4\\R4Server.exe";       // a SUBST drive's real volume
  // The moduleRead column expects the second, wider read only where the resolved path is missing
  // or different, even when that read then yields nothing.
  struct Case {
    const char* what;
    std::optional<std::string> resolved;
    std::optional<std::string> module;
    bool found;
    bool moduleRead;
  };
  const Case cases[] = {
      {"resolved path equal", kWanted, substituted, true, false},
      {"resolved path equal but for a-z case", "c:\\GAME\\r4\\r4server.exe", std::nullopt, true, false},
      {"started from a mapped drive", mapped, kWanted, true, true},
      {"started from a substituted drive", substituted, "C:\\GAME\\R4\\R4SERVER.EXE", true, true},
      {"resolved path unreadable", std::nullopt, kWanted, true, true},
      {"wider access refused", substituted, std::nullopt, false, true},
      {"neither path equal", substituted, mapped, false, true},
      {"nothing readable", std::nullopt, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    FakeProcessWindows system;
    system.processes = {{{6, c.resolved, c.module, "R4Server.exe"}}};
    system.windows = {{300, 6, true, true}};
    EXPECT_EQ(FindServerWindow(system, kWanted), c.found ? 300u : 0u) << c.what;
    EXPECT_EQ(system.pathsRead, (std::vector<std::uint32_t>{6})) << c.what;
    EXPECT_EQ(system.modulesRead.size(), c.moduleRead ? 1u : 0u) << c.what;
  }
}

TEST(ServerLocator, NothingToFindGivesZero) {
  FakeProcessWindows system;
  system.processes = std::nullopt;  // no snapshot
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);

  // Process 5 has the right file name in another folder, so passing the name filter is not enough
  // for a match.
  system.processes = {{{3, std::nullopt}, {5, "C:\\Other\\R4Server.exe"}}};
  system.windows = {{100, 3}, {101, 5}};
  EXPECT_EQ(FindServerWindow(system, kWanted), 0u);

  EXPECT_EQ(FindProcessWindow(system, 0), 0u);
  // The counter is never reset in this test, so zero also covers the two failed searches above.
  EXPECT_EQ(system.enumerations, 0) << "process id 0 is never searched for";
}

}  // namespace
}  // namespace kelvash::serverlink
