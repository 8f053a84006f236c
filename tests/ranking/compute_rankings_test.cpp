/*
 * Runs ComputeRankings over database images held in memory and checks the lists it fills, the
 * progress and status it reports, and how many entries stay allocated. SetDatabase stores an image
 * under the fixture's path, Run does one computation with the fixture's filter, clock and
 * observer, and Names and ListedEntries read the lists back. Lists, filter and observer outlive a
 * Run, so a test that runs twice also shows that the second result replaces the first. The
 * observer keeps adding to its records until a test resets it.
 */
#include "ranking/compute_rankings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/name_filter.h"
#include "support/db_image.h"
#include "support/memory_file_system.h"

namespace kelvash::ranking {
namespace {

using testing::Character;
using testing::DbImage;
using tools::CharacterSpec;

class FixedClock final : public platform::IClock {
 public:
  // One-digit day, hour, minute and second make the completion text show its zero padding: 5, 8,
  // 5, 9 must come out as "05 08:05:09".
  platform::LocalDateTime LocalNow() override { return {2026, 12, 5, 8, 5, 9}; }
};

class RecordingObserver final : public IComputationObserver {
 public:
  std::vector<int> progress;
  std::vector<std::string> statuses;
  void SetProgress(int percent) override { progress.push_back(percent); }
  void SetStatusText(std::string_view text) override { statuses.emplace_back(text); }
};

// Members are public because the lambdas in the case tables reach them through a
// ComputeRankingsTest reference, which protected access would not allow from the class that TEST_F
// derives. GoogleTest builds a new fixture for each test, so a changed filter does not carry over.
class ComputeRankingsTest : public ::testing::Test {
 public:
  const std::string path{kCharacterDbPath};
  testing::MemoryFileSystem files;
  FixedClock clock;
  RecordingObserver observer;
  RankingLists lists;
  RankingFilter filter;

  // A given count lets the header disagree with the records that follow. The whole MemoryFile is
  // replaced, so a failure set up for an earlier run is cleared too.
  void SetDatabase(const std::vector<CharacterSpec>& characters,
                   std::optional<std::int32_t> count = std::nullopt, std::size_t tail = 0) {
    files.Files[path] = testing::MemoryFile{DbImage(characters, count, tail), false, std::nullopt};
  }
  ComputationSummary Run() { return ComputeRankings(lists, filter, files, path, clock, observer); }

  std::vector<std::string> Names(RankingCategory c) const {
    std::vector<std::string> names;
    // Copies the name into a string, so the result does not depend on entries that a later Run
    // frees.
    for (std::int32_t i = 0; i < lists[c].Count(); ++i) names.emplace_back(EntryName(*lists[c].GetData(i)));
    return names;
  }
  // A character counts once for every list it stands in. Compared with LiveEntries, this total
  // reveals an entry that was dropped from a list but not freed.
  std::int64_t ListedEntries() const {
    std::int64_t n = 0;
    for (const RankingCategory c : kAllCategories) n += lists[c].Count();
    return n;
  }
};

const std::string kComputing(kStatusComputing);
const std::string kDone = std::string(kStatusLastComputedPrefix) + "2026-12-05 08:05:09";

TEST_F(ComputeRankingsTest, AdmitsLevelsWithinTheRangeInclusive) {
  SetDatabase({Character("L0", 0, 0), Character("L1", 0, 1), Character("L150", 0, 150), Character("L151", 0, 151)});
  Run();
  EXPECT_EQ(Names(RankingCategory::Overall), (std::vector<std::string>{"L150", "L1"}));
  EXPECT_EQ(Names(RankingCategory::Warrior), (std::vector<std::string>{"L150", "L1"}));

  // With the minimum above the maximum the range is empty, so even L150 and L151, which sit on its
  // two limits, are left out. The entries of the first run must be gone as well.
  filter.MinLevel = 151;
  filter.MaxLevel = 150;
  Run();
  EXPECT_EQ(ListedEntries(), 0);
}

TEST_F(ComputeRankingsTest, ExcludedNamesMatchTheWholeStoredNameIgnoringCase) {
  const std::string sixteen = "ABCDEFGHIJKLMNOP";
  SetDatabase({Character("ZHANG", 0, 10), Character("ZHANGSAN", 0, 9), Character(sixteen, 0, 8), Character("Other", 0, 7)});
  const std::vector<std::string> excluded = {"zhang", "abcdefghijklmnop"};
  // The lambda refers to the local vector, so the filter may be used just as long as that vector
  // lives.
  filter.IsExcluded = [&](std::string_view name) { return settings::ContainsName(excluded, name); };
  Run();
  EXPECT_EQ(Names(RankingCategory::Overall), (std::vector<std::string>{"ZHANGSAN", "Other"}));

  // Only the first 14 bytes reach the entry, but the test compares all 16.
  const std::vector<std::string> cut = {"abcdefghijklmn"};
  filter.IsExcluded = [&](std::string_view name) { return settings::ContainsName(cut, name); };
  Run();
  // ZHANG is no longer excluded and ranks first with level 10, then ZHANGSAN with 9, so the
  // sixteen-letter name with level 8 stands at index 2.
  EXPECT_EQ(Names(RankingCategory::Overall)[2], "ABCDEFGHIJKLMN");
}

CharacterSpec Famous(std::string name, std::uint32_t reputation, std::uint16_t level) {
  CharacterSpec c = Character(std::move(name), 0, level);
  c.Reputation = reputation;
  return c;
}

TEST_F(ComputeRankingsTest, AFullListKeepsWhatInsertingAndDroppingTheLastWouldLeave) {
  // Which entry leaves a full list is whichever stands last once the newcomer is in, so ties
  // and keys equal to the last one decide by the list's own insertion order.
  struct Case {
    const char* what;
    std::int32_t maxCount;
    std::vector<CharacterSpec> characters;
    RankingCategory category;
    std::vector<std::string> listed;
  };
  // Four equal keys settle as A, B, D, C. With room for three, D still goes in after B and pushes
  // out C, the older entry; with keys 30, 20, 10 and a second 10, D is met at the end and is
  // itself the one dropped.
  const std::vector<Case> cases = {
      {"equal keys, room for all", 1000,
       {Character("A"), Character("B"), Character("C"), Character("D")}, RankingCategory::Overall, {"A", "B", "D", "C"}},
      {"equal keys, full list of three", 3,
       {Character("A"), Character("B"), Character("C"), Character("D")}, RankingCategory::Overall, {"A", "B", "D"}},
      {"equal keys, full list of one", 1,
       {Character("A"), Character("B"), Character("C")}, RankingCategory::Overall, {"A"}},
      {"key equal to the last one, met inside the list", 3,
       {Character("A", 0, 30), Character("B", 0, 20), Character("C", 0, 20), Character("D", 0, 20)},
       RankingCategory::Overall, {"A", "B", "D"}},
      {"key equal to the last one, met at the end", 3,
       {Character("A", 0, 30), Character("B", 0, 20), Character("C", 0, 10), Character("D", 0, 10)},
       RankingCategory::Overall, {"A", "B", "C"}},
      {"key above the last one", 3,
       {Character("A", 0, 30), Character("B", 0, 20), Character("C", 0, 10), Character("D", 0, 15)},
       RankingCategory::Overall, {"A", "B", "D"}},
      // A key of 2^31 or more ranks below small keys by the wrapped difference, so 3 still
      // beats it for the second place although it is numerically smaller.
      {"wide key at the end of a full list", 2,
       {Famous("W", 241591, 10), Famous("B", 1, 5), Famous("C", 1, 3)}, RankingCategory::Reputation, {"B", "C"}},
  };
  for (const Case& c : cases) {
    filter.MaxCount = c.maxCount;
    SetDatabase(c.characters);
    Run();
    EXPECT_EQ(Names(c.category), c.listed) << c.what;
    EXPECT_EQ(lists.LiveEntries(), ListedEntries()) << c.what;
  }
}

TEST_F(ComputeRankingsTest, KeepsTheHighestMaxCountAndFreesTheRest) {
  std::vector<CharacterSpec> people;
  // Levels rise in file order, so once twenty are listed each newcomer goes to the front and
  // pushes out the lowest: p21 removes p1, and p25 removes p5.
  for (int level = 1; level <= 25; ++level) people.push_back(Character("p" + std::to_string(level), 0, static_cast<std::uint16_t>(level)));
  SetDatabase(people);
  filter.MaxCount = 20;
  Run();
  const auto names = Names(RankingCategory::Overall);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "p25");
  EXPECT_EQ(names.back(), "p6");
  // Overall, Warrior and WarriorAttack list each character; every other entry was freed.
  EXPECT_EQ(lists.LiveEntries(), 60);
  EXPECT_EQ(ListedEntries(), 60);

  // A limit of zero lists nobody and must also release the 60 entries left by the run before.
  filter.MaxCount = 0;
  Run();
  EXPECT_EQ(lists.LiveEntries(), 0);
}

TEST_F(ComputeRankingsTest, ReportsProgressPerRecordAndTheCompletionTime) {
  std::vector<CharacterSpec> eight(8, Character("x"));
  eight[3].DeletedMark = 1;  // progress moves for every record, qualifying or not
  SetDatabase(eight);
  const ComputationSummary summary = Run();
  // An opening 0 is followed by one value per record, its index over the count, so the last is 7/8
  // and 100 is not reported. Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38, 62.5
  // gives 62 and 87.5 gives 88.
  EXPECT_EQ(observer.progress, (std::vector<int>{0, 0, 12, 25, 38, 50, 62, 75, 88}));
  EXPECT_EQ(observer.statuses, (std::vector<std::string>{kComputing, kDone}));
  EXPECT_EQ(summary.RecordsRead, 8);
  EXPECT_EQ(summary.RecordsQualified, 7);
}

TEST(ProgressPercent, RoundsExactHalvesToEven) {
  struct Case {
    std::int64_t i, n;
    int percent;
  };
  // 1/40 is 2.5 and gives 2, while 3/40 is 7.5 and gives 8. The last case needs 64-bit arithmetic,
  // since its index times 100 does not fit in 32 bits.
  for (const Case c : {Case{1, 8, 12}, Case{3, 8, 38}, Case{5, 8, 62}, Case{1, 40, 2}, Case{3, 40, 8},
                       Case{1, 3, 33}, Case{2, 3, 67}, Case{199, 200, 100}, Case{0, 1, 0},
                       Case{2147483646, 2147483647, 100}}) {
    EXPECT_EQ(ProgressPercent(c.i, c.n), c.percent) << c.i << "/" << c.n;
  }
}

TEST_F(ComputeRankingsTest, UnusableFilesGiveEmptyRankingsAndStillComplete) {
  struct Case {
    const char* what;
    std::function<void(ComputeRankingsTest&)> setUp;
    std::vector<std::string> overall;
  };
  const std::vector<Case> cases = {
      {"no file", [](ComputeRankingsTest& t) { t.files.Files.clear(); }, {}},
      {"shorter than the header", [](ComputeRankingsTest& t) { t.files.Files[t.path].Bytes.resize(100); }, {}},
      {"count 0", [](ComputeRankingsTest& t) { t.SetDatabase({Character("a")}, 0); }, {}},
      {"negative count", [](ComputeRankingsTest& t) { t.SetDatabase({Character("a")}, -5); }, {}},
      {"count larger than the records", [](ComputeRankingsTest& t) { t.SetDatabase({Character("a")}, 3); }, {"a"}},
      {"count smaller than the records", [](ComputeRankingsTest& t) { t.SetDatabase({Character("a", 0, 2), Character("b")}, 1); }, {"a"}},
      {"partial last record", [](ComputeRankingsTest& t) { t.SetDatabase({Character("a"), Character("b")}, 2, 1000); }, {"a"}},
  };
  for (const Case& c : cases) {
    // Each case starts from a successful run that lists "old", so an entry surviving from it would
    // show up in the comparison.
    SetDatabase({Character("old")});
    Run();
    observer = {};
    c.setUp(*this);
    Run();
    EXPECT_EQ(Names(RankingCategory::Overall), c.overall) << c.what;
    EXPECT_EQ(observer.statuses, (std::vector<std::string>{kComputing, kDone})) << c.what;
    EXPECT_EQ(files.OpenFiles, 0) << c.what;
  }
}

// Unlike a missing file, which counts as an empty database, these failures reach the caller as a
// FileError that names the path.
TEST_F(ComputeRankingsTest, AFileThatCannotBeOpenedOrReadIsAnErrorAndLeavesNoRankings) {
  for (const bool failOpen : {true, false}) {
    SetDatabase({Character("old")});
    Run();
    observer = {};

    SetDatabase({Character("a"), Character("b"), Character("c")});
    if (failOpen) {
      files.Files[path].FailOpen = true;
    } else {
      // The failure comes ten bytes into the second record, after the first was read in full, so
      // whatever "a" had already added must be taken out again.
      files.Files[path].FailReadAfter = kCharacterDbHeaderSize + kCharacterDbRecordSize + 10;
    }
    try {
      Run();
      ADD_FAILURE() << "no error";
    } catch (const platform::FileError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
    EXPECT_EQ(ListedEntries(), 0) << failOpen;
    EXPECT_EQ(lists.LiveEntries(), 0) << failOpen;
    // The status stays at computing, because the completion time is not reported when the run
    // throws.
    EXPECT_EQ(observer.statuses, (std::vector<std::string>{kComputing})) << failOpen;
    EXPECT_EQ(files.OpenFiles, 0) << failOpen;
  }
}

}  // namespace
}  // namespace kelvash::ranking
