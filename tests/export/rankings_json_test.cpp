/*
 * Turns small in-memory rankings into JSON, reads that text back with the test JSON reader and
 * compares the fields, so the checks hold for the parsed content and not for its layout. Movement
 * cases build two snapshots: the first yields the earlier ranks by name, the second is compared
 * with them and written out. The last tests pin down the two tools the others lean on, the strict
 * parser and the string escaping.
 */
#include "export/rankings_json.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/json_reader.h"

#include "support/overall_list.h"

namespace kelvash::web {
namespace {

using ranking::RankingCategory;

using testing::kExportInfo;
using testing::FillOverall;

// The rows of an earlier computation as the movement reads them.
PreviousRanks RanksOfNames(const std::vector<std::string>& names) {
  ranking::RankingLists lists;
  FillOverall(lists, names);
  // Built with no earlier ranks of its own, since only the rank and the name of each row are read
  // from this snapshot.
  PreviousRanks ranks;
  const ExportSnapshot snapshot = BuildSnapshot(lists, kExportInfo, {});
  for (std::size_t r = 0; r < ranks.size(); ++r) {
    // The key is the raw GBK name, and the ranks are a list, so a name that occurs twice in a
    // ranking keeps both of its ranks.
    for (const ExportRow& row : snapshot.Rankings[r].Rows) ranks[r][row.NameGbk].push_back(row.Rank);
  }
  return ranks;
}

std::string ExportJson(const std::vector<std::string>& names,
                       const std::optional<std::vector<std::string>>& previousNames) {
  ranking::RankingLists lists;
  FillOverall(lists, names);
  // Without previous names the ranks stay empty, and every row then comes out as "new" with 0
  // places.
  const PreviousRanks previous = previousNames ? RanksOfNames(*previousNames) : PreviousRanks{};
  return WriteRankingsJson(BuildSnapshot(lists, kExportInfo, previous));
}

struct Row {
  std::string name;  // UTF-8 as the JSON holds it
  std::string movement;
  // Distance moved without a sign; the direction is in movement, and both "same" and "new" go with
  // 0.
  int places;
  bool operator==(const Row&) const = default;
};

// Lets a failed comparison print the rows in readable form.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{" << r.name << " " << r.movement << " " << r.places << "}";
}

// Reads ranking 0, the one FillOverall fills. A row whose places is not an integer throws at
// value() instead of passing as 0.
std::vector<Row> OverallRows(const JsonValue& document) {
  std::vector<Row> rows;
  for (const JsonValue& entry : document.Member("rankings")->items.at(0).Member("entries")->items) {
    rows.push_back({entry.Member("name")->text, entry.Member("movement")->text,
                    static_cast<int>(entry.Member("places")->AsInteger().value())});
  }
  return rows;
}

TEST(RankingsJson, NamesAndMovementForEachCase) {
  const std::vector<std::string> previousAbcd = {"A", "B", "C", "D"};
  struct Case {
    const char* what;
    std::vector<std::string> names;  // GBK
    std::optional<std::vector<std::string>> previous;
    std::vector<Row> expected;
  };
  // Names go in as GBK bytes and are expected back as UTF-8. Movement is the old rank minus the
  // new one: against A, B, C, D, the order C, A, B, D, E takes C from 3 to 1, "up" 2, and A from 1
  // to 2, "down" 1.
  const std::vector<Case> cases = {
      {"empty rankings", {}, std::nullopt, {}},
      {"invalid GBK keeps its valid part", {"\xd5\xc5\xff", "\xd5\xc5\xc8"}, std::nullopt,
       {{"张\xef\xbf\xbd", "new", 0}, {"张\xef\xbf\xbd", "new", 0}}},
      {"a hostile name is kept as it is", {"</script>\"&'\\"}, std::nullopt, {{"</script>\"&'\\", "new", 0}}},
      {"control bytes survive escaping", {"a\x01\tb\n\x1f"}, std::nullopt, {{"a\x01\tb\n\x1f", "new", 0}}},
      {"up, down, same and new", {"C", "A", "B", "D", "E"}, previousAbcd,
       {{"C", "up", 2}, {"A", "down", 1}, {"B", "down", 1}, {"D", "same", 0}, {"E", "new", 0}}},
      {"a name that fell out and came back", {"E", "A"}, previousAbcd, {{"E", "new", 0}, {"A", "down", 1}}},
      {"same places", {"A", "B", "X", "D"}, previousAbcd,
       {{"A", "same", 0}, {"B", "same", 0}, {"X", "new", 0}, {"D", "same", 0}}},
      {"previous missing", {"A", "B"}, std::nullopt, {{"A", "new", 0}, {"B", "new", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string json = ExportJson(c.names, c.previous);
    const std::optional<JsonValue> document = ParseJson(json);
    // A failed ASSERT leaves the whole test, so later cases do not run; the dereference below
    // depends on it.
    ASSERT_TRUE(document.has_value()) << json;
    EXPECT_EQ(OverallRows(*document), c.expected);
    // Nothing in the file can close a script element it is pasted into.
    EXPECT_EQ(json.find('<'), std::string::npos);
  }
}

TEST(RankingsJson, MatchesMovementByTheNamesBytesNotByTheirText) {
  // Both names read as 张 followed by U+FFFD, yet they are two characters.
  const std::vector<std::string> before = {"\xd5\xc5\xff", "\xd5\xc5\x81"};
  // The two names swap places: the one ending in 0x81 goes from 2 to 1, the one ending in 0xFF
  // from 1 to 2. Keyed by decoded text, both would fall under one name.
  const std::optional<JsonValue> after = ParseJson(ExportJson({"\xd5\xc5\x81", "\xd5\xc5\xff"}, before));
  ASSERT_TRUE(after.has_value());
  const std::vector<Row> expected = {{"张\xef\xbf\xbd", "up", 1}, {"张\xef\xbf\xbd", "down", 1}};
  EXPECT_EQ(OverallRows(*after), expected);
}

TEST(RankingsJson, DescribesTheComputationAndAllFourteenRankings) {
  ranking::RankingLists lists;
  // The value is the largest 32-bit unsigned number, which would turn negative if it passed
  // through a signed 32-bit type on its way to the JSON.
  lists.InsertAndTrim(RankingCategory::Villain, 7, ranking::MakeRankEntry("\xd5\xc5\xc8\xfd", 2, 1, 4294967295u), 100);
  const std::optional<JsonValue> document = ParseJson(WriteRankingsJson(BuildSnapshot(lists, kExportInfo, {})));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->Member("computedAt")->text, "2026-12-15T09:08:07+08:00");
  EXPECT_EQ(document->Member("computedAtLocal")->text, "2026-12-15 09:08:07");
  EXPECT_EQ(document->Member("minLevel")->AsInteger(), 1);
  EXPECT_EQ(document->Member("maxLevel")->AsInteger(), 150);
  EXPECT_EQ(document->Member("maxCount")->AsInteger(), 100);
  const auto& rankings = document->Member("rankings")->items;
  ASSERT_EQ(rankings.size(), 14u);
  const std::pair<int, const char*> spotChecks[] = {{0, "全服排行|等级"}, {4, "战神排行|攻击"}, {7, "富豪排行|金币"},
                                                    {10, "镖师排行|完成次数"}, {13, "恶人排行|PK值"}};
  for (const auto& [index, captionAndHeader] : spotChecks) {
    const JsonValue& r = rankings.at(static_cast<std::size_t>(index));
    EXPECT_EQ(r.Member("index")->AsInteger(), index);
    EXPECT_EQ(r.Member("caption")->text + "|" + r.Member("valueHeader")->text, captionAndHeader);
    EXPECT_EQ(r.Member("columns")->items.size(), 5u);
  }
  const JsonValue& villain = rankings[13].Member("entries")->items.at(0);
  EXPECT_EQ(villain.Member("name")->text, "张三");
  // The name's GBK bytes in lowercase hex, which keeps them exact even where decoding would
  // replace some.
  EXPECT_EQ(villain.Member("nameGbk")->text, "d5c5c8fd");
  EXPECT_EQ(villain.Member("profession")->text, "道士");
  EXPECT_EQ(villain.Member("gender")->text, "女");
  EXPECT_EQ(villain.Member("value")->AsInteger(), 4294967295);
}

TEST(JsonReader, AcceptsOnlyWholeValues) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {R"({"a":[1,-2.5e3,true,false,null,"x\u00e9\ud83d\ude00"]})", true},
      {"  [] ", true},
      {"", false},
      {"{", false},
      {R"({"a":1,})", false},
      {R"([1 2])", false},
      {R"("\ud800")", false},
      {"01", false},
      {"[1] x", false},
      {"\"a\nb\"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseJson(c.text).has_value(), c.valid) << c.text;
  // The surrogate pair must join into one character: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
  EXPECT_EQ(ParseJson(R"(["x\u00e9\ud83d\ude00"])")->items.at(0).text, "xé😀");
}

}  // namespace
}  // namespace kelvash::web

namespace kelvash::web {
namespace {

TEST(JsonString, EscapesWhatCouldEndAScriptOrItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain \xe5\xbc\xa0", "\"plain \xe5\xbc\xa0\""},
      {"\"\\</>&", R"("\"\\\u003c/\u003e\u0026")"},
      // U+2028 and U+2029 end a line inside a script; U+2027 and U+202A, also from E2 80, do not.
      {"a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", R"("a\u2028b\u2029c")"},
      {"\xe2\x80\xa7\xe2\x80\xaa\xe2\x82\xac", "\"\xe2\x80\xa7\xe2\x80\xaa\xe2\x82\xac\""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(JsonString(text), expected) << text;
}

}  // namespace
}  // namespace kelvash::web
