/*
 * Checks how TQuickPointList places, finds and removes pairs of a key and an entry pointer, above
 * all where a key lands among equal ones. Letters owns the entries and the list just points at
 * them, so each test declares Letters first and the list is destroyed before it. Fill builds a
 * list by repeated insertion, and Order and Keys read it back from the top.
 */
#include "ranking/quick_point_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace kelvash::ranking {
namespace {

// Entries named by one letter, so orders read as strings.
struct Letters {
  std::array<RankEntry, 26> entries{};
  Letters() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const char name[2] = {static_cast<char>('A' + i), 0};
      entries[i] = MakeRankEntry(name, 0, 0, 0);
    }
  }
  // Takes capital letters alone: 'A' is index 0 and 'Z' is 25, and anything else would point
  // outside the array.
  RankEntry* operator[](char letter) { return &entries[static_cast<std::size_t>(letter - 'A')]; }
};

std::string Order(const TQuickPointList& list) {
  std::string order;
  for (std::int32_t i = 0; i < list.Count(); ++i) order += EntryName(*list.GetData(i));
  return order;
}

std::vector<std::uint32_t> Keys(const TQuickPointList& list) {
  std::vector<std::uint32_t> keys;
  for (std::int32_t i = 0; i < list.Count(); ++i) keys.push_back(list.GetKey(i));
  return keys;
}

// Letters follow the order of insertion, not the rank: keys 9, 7, 5 read "ABC", while 1, 2, 3 read
// "CBA". There are letters for 26 keys at most.
void Fill(TQuickPointList& list, Letters& letters, const std::vector<std::uint32_t>& keys) {
  char letter = 'A';
  for (const std::uint32_t key : keys) list.InsertSorted(key, letters[letter++], true);
}

TEST(QuickPointList, EqualKeysLandWhereTheSearchMeetsThem) {
  // The order of equal keys reaches the game server; it is neither insertion order nor its
  // reverse.
  Letters letters;
  TQuickPointList list;
  EXPECT_EQ(list.InsertSorted(5, letters['A'], true), nullptr);
  // The result is the entry whose equal key the search met, and the newcomer goes directly after
  // it. C and D both meet B, so D pushes C back and the order becomes ABDC.
  EXPECT_EQ(list.InsertSorted(5, letters['B'], true), letters['A']);
  EXPECT_EQ(list.InsertSorted(5, letters['C'], true), letters['B']);
  EXPECT_EQ(list.InsertSorted(5, letters['D'], true), letters['B']);
  EXPECT_EQ(Order(list), "ABDC");

  // From here each newcomer follows the entry in the middle: among the four of ABDC that is index
  // 1, so E goes after B; among the five of ABEDC it is index 2, so F goes after E.
  for (char c = 'E'; c <= 'J'; ++c) list.InsertSorted(5, letters[c], true);
  EXPECT_EQ(Order(list), "ABEGIJHFDC");
}

struct InsertCase {
  const char* what;
  std::vector<std::uint32_t> existing;
  std::uint32_t key;
  // An index in the list as built, which can differ from the order of `existing`: 90000000 then 5
  // are stored as 5, 90000000, so 3 belongs at 1.
  std::int32_t expectedPosition;
  bool returnsEqual;  // the result is the data of an equal key
};

class InsertPosition : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertPosition, PutsTheNewKeyAtTheExpectedPlace) {
  const InsertCase& c = GetParam();
  Letters letters;
  TQuickPointList list;
  Fill(list, letters, c.existing);
  // A full list drops the newcomer without inserting it when this says it would go last.
  EXPECT_EQ(list.GoesLast(c.key), c.expectedPosition == list.Count());
  // Fill cannot have used Z, since the longest case has eight keys and ends at H.
  RankEntry* const fresh = letters['Z'];
  RankEntry* const result = list.InsertSorted(c.key, fresh, true);

  ASSERT_EQ(list.Count(), static_cast<std::int32_t>(c.existing.size() + 1));
  EXPECT_EQ(list.GetData(c.expectedPosition), fresh);
  EXPECT_EQ(list.GetKey(c.expectedPosition), c.key);
  if (c.returnsEqual) {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(list.GetKey(c.expectedPosition - 1), c.key) << "placed right after the key it met";
  } else {
    EXPECT_EQ(result, nullptr);
  }
}

// Keys rank by the sign of their 32-bit difference. 100 minus C0000000 wraps to 40000064, which is
// positive, so 100 goes above; 90000000 minus 3 is 8FFFFFFD, negative as a signed number, so the
// wide key goes below.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertPosition,
    ::testing::Values(
        InsertCase{"empty list", {}, 5, 0, false},
        InsertCase{"above a single key", {5}, 7, 0, false},
        InsertCase{"below a single key", {5}, 3, 1, false},
        InsertCase{"equal to a single key", {5}, 5, 1, true},
        InsertCase{"above a pair", {9, 7}, 10, 0, false},
        InsertCase{"inside a pair", {9, 7}, 8, 1, false},
        InsertCase{"below a pair", {9, 7}, 6, 2, false},
        InsertCase{"between two equal keys", {7, 5, 5, 3}, 5, 2, true},
        InsertCase{"after the middle of three equal keys", {7, 5, 5, 5, 3}, 5, 3, true},
        InsertCase{"inside a run of equal keys that ends the list", {5, 5, 5}, 5, 2, true},
        InsertCase{"equal to the last key, met at the end", {9, 7, 5}, 5, 3, true},
        InsertCase{"at the end of a long list", {90, 80, 70, 60, 50, 40, 30, 20}, 10, 8, false},
        InsertCase{"at the front of a long list", {90, 80, 70, 60, 50, 40, 30, 20}, 95, 0, false},
        InsertCase{"wrapped difference puts 100 above C0000000", {0xC0000000u}, 100, 0, false},
        InsertCase{"80000000 ranks above 7FFFFFFF", {0x7FFFFFFFu}, 0x80000000u, 0, false},
        InsertCase{"small key above a wide last key", {0x90000000u, 5}, 3, 1, false},
        InsertCase{"wide key below a small last key", {5, 3}, 0x90000000u, 2, false}),
    [](const ::testing::TestParamInfo<InsertCase>& info) {
      // GoogleTest accepts just letters, digits and underscores in a case name, so "empty list"
      // becomes "empty_list". The cast matters because isalnum is undefined for negative char
      // values.
      std::string name;
      for (const char* p = info.param.what; *p != 0; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(QuickPointList, KeepsKeysInDescendingOrder) {
  Letters letters;
  TQuickPointList list;
  Fill(list, letters, {3, 9, 1, 7, 7, 12, 0, 5, 9, 2, 11, 4});
  // All keys are small, so the wrapped comparison agrees with plain numeric order here.
  EXPECT_EQ(Keys(list), (std::vector<std::uint32_t>{12, 11, 9, 9, 7, 7, 5, 4, 3, 2, 1, 0}));
}

TEST(QuickPointList, WithoutDuplicatesAnEqualKeyChangesNothing) {
  Letters letters;
  TQuickPointList list;
  Fill(list, letters, {9, 7, 5});
  // A result other than null means the entry was refused and the one already listed is returned; 6
  // below has no equal, so it goes in and returns null.
  EXPECT_EQ(list.InsertSorted(7, letters['Z'], false), letters['B']);
  EXPECT_EQ(Order(list), "ABC");
  EXPECT_EQ(list.InsertSorted(5, letters['Z'], false), letters['C']);
  EXPECT_EQ(list.InsertSorted(6, letters['Z'], false), nullptr);
  EXPECT_EQ(Order(list), "ABZC");
}

TEST(QuickPointList, DeleteAtRemovesOnePairAndRejectsBadIndexes) {
  Letters letters;
  TQuickPointList list;
  Fill(list, letters, {9, 7, 5});
  list.DeleteAt(list.Count() - 1);
  EXPECT_EQ(Order(list), "AB");

  // Two pairs remain after the deletion, so 2 is the first index past the end.
  for (const std::int32_t bad : {-1, 2, 100}) {
    EXPECT_THROW(list.DeleteAt(bad), ListIndexError) << bad;
    EXPECT_THROW(list.GetData(bad), ListIndexError) << bad;
  }
  EXPECT_EQ(Order(list), "AB");
  EXPECT_EQ(Keys(list), (std::vector<std::uint32_t>{9, 7}));
}

TEST(QuickPointList, ClearEmptiesWithoutTouchingEntries) {
  Letters letters;
  TQuickPointList list;
  Fill(list, letters, {1, 2, 3});
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(EntryName(*letters['A']), "A");  // still there; the caller owns it
  // The cleared list takes insertions again like a new one.
  EXPECT_EQ(list.InsertSorted(4, letters['D'], true), nullptr);
  EXPECT_EQ(Order(list), "D");
}

}  // namespace
}  // namespace kelvash::ranking
