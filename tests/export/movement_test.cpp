// Ranks and movement as the export publishes them: competition ranks among ties, and characters
// that share a name each measured against their own earlier row.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/json_reader.h"
#include "export/web_export.h"
#include "support/memory_file_system.h"

namespace kelvash::web {
namespace {

using ranking::RankingCategory;

// One row to rank: the key decides its place, and equal keys tie.
struct Listed {
  std::string name;
  std::uint32_t key;
};

// Empties the lists first, so a second call replaces the rankings instead of adding to them. The
// limit of 2000 is far above the row counts used here, so no row is lost to it.
void Fill(ranking::RankingLists& lists, const std::vector<Listed>& rows) {
  lists.FreeAll();
  for (const Listed& row : rows) {
    lists.InsertAndTrim(RankingCategory::Wealth, row.key, ranking::MakeRankEntry(row.name, 1, 0, row.key), 2000);
  }
}

// "rank name movement places" per row of the Wealth ranking, in list order.
std::vector<std::string> WealthRows(const std::string& json) {
  // Text that does not parse gives one row saying so, which makes a failed comparison readable and
  // cannot pass for an emptied ranking.
  std::vector<std::string> rows;
  const auto document = ParseJson(json);
  if (!document) return {"not JSON"};
  // Position 7 is where the Wealth ranking stands in the exported array; the tests fill no other.
  for (const JsonValue& e : document->Member("rankings")->items.at(7).Member("entries")->items) {
    rows.push_back(std::to_string(*e.Member("rank")->AsInteger()) + " " + e.Member("name")->text + " " +
                   e.Member("movement")->text + " " + std::to_string(*e.Member("places")->AsInteger()));
  }
  return rows;
}

// Rows of equal key may stand in any order among themselves: compared as a set within each rank.
std::vector<std::string> Sorted(std::vector<std::string> rows) {
  // Tied rows begin with the same rank, so sorting the text settles their order by name.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Both exports use the same file system, since the second finds the first one's rankings through
// what was stored there. Only the second result is returned.
std::vector<std::string> ExportTwice(const std::vector<Listed>& before, const std::vector<Listed>& after) {
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  Fill(lists, before);
  ExportInfo info{{2026, 12, 15, 9, 0, 0, 480}, 1, 150, 2000};
  ExportRankings(lists, info, files, "web");
  Fill(lists, after);
  // An hour later, so the second export is the next computation in time.
  info.ComputedAt.hour = 10;
  ExportRankings(lists, info, files, "web");
  return WealthRows(files.Text("web/rankings.json"));
}

TEST(Movement, CompetitionRanksAndMovementForEachCase) {
  // Each row of expected reads "rank name movement places"; places is 0 for "same" and "new".
  struct Case {
    const char* what;
    std::vector<Listed> before, after;
    std::vector<std::string> expected;
  };
  // A rank is one more than the number of rows with a greater key: keys 9, 8, 8 give 1, 2, 2, so
  // C, once third, is up 1. With the shared name, DUP stood at 1 and 3; when X takes the lead the
  // first DUP goes from 1 to 2 and the second stays at 3, because the k-th is compared with the
  // k-th.
  const std::vector<Case> cases = {
      {"four tied rows all go down one when a fifth enters above them",
       {{"A", 2400000}, {"B", 2400000}, {"C", 2400000}, {"D", 2400000}},
       {{"A", 2400000}, {"B", 2400000}, {"C", 2400000}, {"D", 2400000}, {"X", 2500000}},
       {"1 X new 0", "2 A down 1", "2 B down 1", "2 C down 1", "2 D down 1"}},
      {"ties at the top", {{"A", 9}, {"B", 9}, {"C", 5}}, {{"C", 5}, {"B", 9}, {"A", 9}},
       {"1 A same 0", "1 B same 0", "3 C same 0"}},
      {"ties in the middle", {{"A", 9}, {"B", 7}, {"C", 7}, {"D", 1}}, {{"A", 9}, {"C", 7}, {"B", 7}, {"D", 1}},
       {"1 A same 0", "2 B same 0", "2 C same 0", "4 D same 0"}},
      {"ties at the bottom", {{"A", 9}, {"B", 5}, {"C", 5}}, {{"A", 9}, {"B", 5}, {"C", 5}},
       {"1 A same 0", "2 B same 0", "2 C same 0"}},
      {"a row that joins a tie above it rises to the tie's rank", {{"A", 9}, {"B", 8}, {"C", 5}},
       {{"A", 9}, {"B", 8}, {"C", 8}}, {"1 A same 0", "2 B same 0", "2 C up 1"}},
      {"all tied", {{"A", 1}, {"B", 1}, {"C", 1}}, {{"C", 1}, {"A", 1}, {"B", 1}},
       {"1 A same 0", "1 B same 0", "1 C same 0"}},
      {"a shared name, unchanged", {{"DUP", 9}, {"X", 8}, {"DUP", 7}}, {{"DUP", 9}, {"X", 8}, {"DUP", 7}},
       {"1 DUP same 0", "2 X same 0", "3 DUP same 0"}},
      {"the k-th row of a shared name against the k-th one before", {{"DUP", 9}, {"X", 8}, {"DUP", 7}},
       {{"X", 10}, {"DUP", 9}, {"DUP", 7}}, {"1 X up 1", "2 DUP down 1", "3 DUP same 0"}},
      {"a third row of a shared name is new", {{"DUP", 9}, {"DUP", 7}}, {{"DUP", 9}, {"DUP", 7}, {"DUP", 5}},
       {"1 DUP same 0", "2 DUP same 0", "3 DUP new 0"}},
      {"a ranking that shrank", {{"A", 9}, {"B", 8}, {"C", 7}, {"D", 6}}, {{"A", 9}, {"B", 8}},
       {"1 A same 0", "2 B same 0"}},
      {"rows that left let the ones below rise", {{"A", 9}, {"B", 8}, {"C", 7}, {"D", 6}}, {{"A", 9}, {"D", 6}},
       {"1 A same 0", "2 D up 2"}},
      {"an emptied ranking", {{"A", 9}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sorting both sides hides the order in which rows were listed; the next test checks that
    // order.
    EXPECT_EQ(Sorted(ExportTwice(c.before, c.after)), Sorted(c.expected));
  }
}

TEST(Movement, RanksAreListedInOrderAndTiesShareTheFirstOnesRank) {
  testing::MemoryFileSystem files;
  ranking::RankingLists lists;
  Fill(lists, {{"A", 9}, {"B", 9}, {"C", 7}, {"D", 7}, {"E", 7}, {"F", 1}});
  ExportRankings(lists, {{2026, 12, 15, 9, 0, 0, 480}, 1, 150, 2000}, files, "web");
  std::vector<std::string> ranks;
  // The first character is the whole rank, as six rows cannot reach a rank of two digits.
  for (const std::string& row : WealthRows(files.Text("web/rankings.json"))) ranks.push_back(row.substr(0, 1));
  EXPECT_EQ(ranks, (std::vector<std::string>{"1", "1", "3", "3", "3", "6"}));
}

}  // namespace
}  // namespace kelvash::web
