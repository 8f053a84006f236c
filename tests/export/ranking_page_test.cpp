#include "export/ranking_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/json_reader.h"
#include "export/rankings_json.h"
#include "support/overall_list.h"
#include "support/page_rows.h"

namespace kelvash::web {
namespace {

using ranking::RankingCategory;
using testing::PageRow;

using testing::kExportInfo;
using testing::FillOverall;

ExportSnapshot SnapshotOf(const std::vector<std::string>& names) {
  ranking::RankingLists lists;
  FillOverall(lists, names);
  return BuildSnapshot(lists, kExportInfo, {});
}

std::string Data(const ExportSnapshot& snapshot) {
  std::string out;
  RenderRankingData(snapshot, out);
  return out;
}

// The search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RankingPage, EscapesEveryTextFromTheDatabase) {
  ExportSnapshot snapshot = SnapshotOf({"</script><b>", "a\"&'<i>"});
  // Changed after the snapshot is built, so the escaping checked below has to happen while
  // rendering. kInfo itself is const and shared by the tests.
  snapshot.Info.Title = "<i>Srv</i> & \"1\"";
  const std::string page = RenderRankingPage(snapshot);
  const std::string data = Data(snapshot);
  // In the data, as JSON strings with every character that could end a script escaped, read
  // back unchanged.
  // (each ranking is JSON inside a single-quoted string: its backslashes are doubled)
  EXPECT_NE(data.find(R"("\\u003c/script\\u003e\\u003cb\\u003e")"), std::string::npos);
  // The two layers meet here. JSON turns the double quote into \" and the single-quoted string
  // doubles that backslash, giving \\". The apostrophe needs nothing in JSON but would end the
  // outer string, so it gets one backslash of its own.
  EXPECT_NE(data.find(R"("a\\"\\u0026\'\\u003ci\\u003e")"), std::string::npos);
  EXPECT_EQ(data.find("</"), std::string::npos);  // nothing that could close a script element
  EXPECT_EQ(testing::PageNames(data, 0), (std::vector<std::string>{"</script><b>", "a\"&'<i>"}));
  // In the page's first rows and its title, as HTML text.
  EXPECT_EQ(testing::PageHtmlRows(page).at(1).at(1), "a\"&'<i>");
  EXPECT_NE(page.find("<title>&lt;i&gt;Srv&lt;/i&gt; &amp; &quot;1&quot;</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>&lt;i&gt;Srv&lt;/i&gt; &amp; &quot;1&quot;</h1>"), std::string::npos);
  // The whole page is searched, so this also relies on the page's own markup holding none of these
  // three sequences.
  for (const char* markup : {"<b>", "<i>", "</script><"}) EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  // One inline script, which loads the data from the page's own folder; the policy admits it by
  // its hash alone (the browser test checks that the hash is the script's). Nothing else is fetched.
  EXPECT_EQ(Count(page, "<script"), 1u);
  // The match is the assignment checked on the next line, so no element in the markup carries a
  // src attribute of its own.
  EXPECT_EQ(Count(page, "src="), 1u);
  EXPECT_NE(page.find("s.src='rankings-data.js'"), std::string::npos);
  for (const char* fetch : {"href=", "url(", "@import", "http:", "https:", "unsafe-eval"}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  }
  const std::size_t scriptPolicy = page.find("script-src 'self' 'sha256-");
  // Must stop the test here, because substr below throws when it starts at npos.
  ASSERT_NE(scriptPolicy, std::string::npos);
  // Only the text up to the next semicolon is searched, so the check concerns the script directive
  // and not what other directives allow.
  EXPECT_EQ(page.substr(scriptPolicy, page.find(';', scriptPolicy) - scriptPolicy).find("unsafe"), std::string::npos);
  // A SHA-256 hash is 32 bytes, which base64 writes as 44 characters ending in one equals sign.
  // Matching from that sign shows that the hash is the last source in the script directive.
  EXPECT_NE(page.find("='; connect-src 'self'; img-src 'none'"), std::string::npos);
}

TEST(RankingPage, TheTitleIsTheServersOrRankings) {
  EXPECT_NE(RenderRankingPage(SnapshotOf({"A"})).find("<title>排行榜</title>\n"), std::string::npos);
  ExportSnapshot snapshot = SnapshotOf({"A"});
  snapshot.Info.Title = "龙城一区";
  const std::string page = RenderRankingPage(snapshot);
  EXPECT_NE(page.find("<title>龙城一区</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>龙城一区</h1>"), std::string::npos);
}

TEST(RankingPage, CarriesTheFirstRowsOfTheDefaultRankingAndTheDataAllOfThem) {
  std::vector<std::string> names;
  // There must be more names than kPageFirstRows, or the page would not be seen to cut the list.
  // The size assertions below also keep the iterator range taken from data[0] within its 45 rows.
  for (int i = 0; i < 45; ++i) names.push_back("N" + std::to_string(i));
  const ExportSnapshot snapshot = SnapshotOf(names);
  const auto html = testing::PageHtmlRows(RenderRankingPage(snapshot));
  const auto data = testing::PageRows(Data(snapshot));
  ASSERT_EQ(data.size(), 14u);
  ASSERT_EQ(data[0].size(), 45u);
  ASSERT_EQ(html.size(), kPageFirstRows);
  // The rows in the HTML are the ones the script builds in their place.
  EXPECT_EQ(html, std::vector<PageRow>(data[0].begin(), data[0].begin() + kPageFirstRows));
  EXPECT_EQ(html[0], (PageRow{"1", "N0", "战士", "女", "1000", "新"}));
}

// Equal values ordered by the tie-breaker carry it, on the rows where a neighbour shares the value:
// the page shows it under the value, so that each rank can be told from what the row shows.
TEST(RankingPage, RowsTiedInValueCarryTheirTieBreaker) {
  ranking::RankingLists lists;
  auto add = [&lists](RankingCategory c, const char* name, std::uint32_t value, std::uint32_t key) {
    lists.InsertAndTrim(c, key, ranking::MakeRankEntry(name, 0, 1, value), 2000);
  };
  // Level 150 with progress quotients 3, 3 and 1, then level 149.
  add(RankingCategory::Overall, "A", 150, 150 * 60000 + 3);
  add(RankingCategory::Overall, "B", 150, 150 * 60000 + 3);
  add(RankingCategory::Overall, "C", 150, 150 * 60000 + 1);
  add(RankingCategory::Overall, "D", 149, 149 * 60000 + 7);
  // Attack 300 at levels 50 and 40, then 200 at level 60.
  add(RankingCategory::WarriorAttack, "E", 300, 300 * 100000 + 50);
  add(RankingCategory::WarriorAttack, "F", 300, 300 * 100000 + 40);
  add(RankingCategory::WarriorAttack, "G", 200, 200 * 100000 + 60);
  add(RankingCategory::Mentor, "H", 3, 3 * 10000 + 60);
  const ExportSnapshot snapshot = BuildSnapshot(lists, kExportInfo, {});

  struct Expect {
    RankingCategory category;
    std::vector<int> ranks;
    std::vector<long long> ties;  // -1: not shown
    const char* label;            // nullptr: no tie-breaker in the data
  };
  const std::vector<Expect> cases = {
      {RankingCategory::Overall, {1, 1, 3, 4}, {3, 3, 1, -1}, "\xE8\xBF\x9B\xE5\xBA\xA6"},  // 进度
      {RankingCategory::WarriorAttack, {1, 2, 3}, {50, 40, -1}, "Lv"},
      {RankingCategory::Mentor, {1}, {-1}, nullptr},
  };
  const auto data = testing::PageData(Data(snapshot));
  ASSERT_TRUE(data.has_value());
  for (const Expect& c : cases) {
    const auto index = static_cast<std::size_t>(ranking::Index(c.category));
    const ExportRanking& r = snapshot.Rankings[index];
    std::vector<int> ranks;
    std::vector<long long> ties;
    for (const ExportRow& row : r.Rows) {
      ranks.push_back(row.Rank);
      ties.push_back(row.TieBreaker ? static_cast<long long>(*row.TieBreaker) : -1);
    }
    EXPECT_EQ(ranks, c.ranks) << r.Key;
    EXPECT_EQ(ties, c.ties) << r.Key;
    const auto ranking = ParseJson(data->Member("rankings")->items.at(index).text);
    ASSERT_TRUE(ranking.has_value()) << r.Key;
    if (!c.label) {
      EXPECT_EQ(ranking->Member("tie"), nullptr) << r.Key;
      EXPECT_EQ(ranking->Member("tieLabel"), nullptr) << r.Key;
      continue;
    }
    ASSERT_NE(ranking->Member("tie"), nullptr) << r.Key;
    std::vector<long long> dataTies;
    for (const JsonValue& v : ranking->Member("tie")->items) dataTies.push_back(v.AsInteger().value_or(-2));
    EXPECT_EQ(dataTies, c.ties) << r.Key;
    EXPECT_EQ(ranking->Member("tieLabel")->text, c.label) << r.Key;
  }
  // The page's first rows show it as the script does.
  const std::string page = RenderRankingPage(snapshot);
  EXPECT_EQ(Count(page, "<span class=\"tie\">"), 3u);
  EXPECT_NE(page.find(">150<span class=\"tie\"><span class=\"tie-label\">\xE8\xBF\x9B\xE5\xBA\xA6 </span>1</span></td>"),
            std::string::npos);
}

TEST(RankingPage, AnEmptyDefaultRankingSaysSo) {
  // The paragraph is in the page either way, and only its hidden attribute tells the two states
  // apart.
  const std::string empty = testing::DecodeHtml(RenderRankingPage(SnapshotOf({})));
  EXPECT_NE(empty.find("<p class=\"note\" id=\"empty\">暂无数据</p>"), std::string::npos);
  EXPECT_NE(testing::DecodeHtml(RenderRankingPage(SnapshotOf({"A"}))).find("<p class=\"note\" id=\"empty\" hidden>暂无数据</p>"),
            std::string::npos);
}

// A snapshot with all three baselines, each row moving differently against each.
ExportSnapshot ThreeBaselines(std::optional<platform::LocalDateTime> sevenDays) {
  ExportSnapshot snapshot = SnapshotOf({"A", "B", "C"});
  // The slots are the last computation, one day and seven days, and each row's Moves uses the same
  // order.
  snapshot.BaselineTimes = {platform::LocalDateTime{2026, 12, 15, 8, 0, 0, 480},
                            platform::LocalDateTime{2026, 12, 14, 9, 0, 0, 480}, sevenDays};
  snapshot.DefaultBaseline = Baseline::OneDay;
  auto& rows = snapshot.Rankings[0].Rows;
  // Set by hand and not consistent with the ranks. They only need to differ between slots, so that
  // reading the wrong baseline shows.
  rows[0].Moves = {Movement{MoveKind::Same, 0}, Movement{MoveKind::Up, 2}, Movement{MoveKind::New, 0}};
  rows[1].Moves = {Movement{MoveKind::Up, 1}, Movement{MoveKind::Down, 1}, Movement{MoveKind::Up, 7}};
  rows[2].Moves = {Movement{MoveKind::Down, 1}, Movement{MoveKind::New, 0}, std::nullopt};
  // A baseline without a time must have no movements either, so the third slot is cleared in every
  // row.
  if (!sevenDays) {
    for (auto& row : rows) row.Moves[2].reset();
  }
  return snapshot;
}

TEST(RankingPage, MovementAgainstEachBaselineTheExportKnows) {
  const ExportSnapshot snapshot = ThreeBaselines(platform::LocalDateTime{2026, 12, 8, 9, 0, 0, 480});
  const std::string data = Data(snapshot);
  auto marks = [&data](std::optional<std::size_t> baseline) {
    std::vector<std::string> out;
    // Held in a variable because at(0) returns a reference into it, which a temporary in the loop
    // header would not reliably keep alive.
    const auto rows = testing::PageRows(data, baseline);
    for (const PageRow& row : rows.at(0)) out.push_back(row[5]);
    return out;
  };
  // Both an unchanged rank and a missing movement print as an empty mark: A here, and C against
  // the third baseline.
  EXPECT_EQ(marks(0), (std::vector<std::string>{"", "▲1", "▼1"}));
  EXPECT_EQ(marks(1), (std::vector<std::string>{"▲2", "▼1", "新"}));
  EXPECT_EQ(marks(2), (std::vector<std::string>{"新", "▲7", ""}));
  EXPECT_EQ(marks(std::nullopt), marks(1)) << "the default baseline";
  const auto parsed = testing::PageData(data);
  ASSERT_TRUE(parsed.has_value());
  const auto& times = parsed->Member("times")->items;
  ASSERT_EQ(times.size(), 3u);
  EXPECT_EQ(times[0].text + "|" + times[1].text + "|" + times[2].text, "2026-12-15 08:00|2026-12-14 09:00|2026-12-08 09:00");

  // The page: its first rows against the default baseline, the chooser, and what is compared.
  const std::string page = testing::DecodeHtml(RenderRankingPage(snapshot));
  std::vector<std::string> shown;
  for (const PageRow& row : testing::PageHtmlRows(page)) shown.push_back(row[5]);
  EXPECT_EQ(shown, marks(1));
  // The option values are the baseline slots, and the selected one is DefaultBaseline.
  EXPECT_NE(page.find("<option value=\"0\">上次</option><option value=\"1\" selected>1天</option>"
                      "<option value=\"2\">7天</option></select>"),
            std::string::npos);
  EXPECT_NE(page.find("升降" "\xEF\xBC\x9A" "与 1天前 (2026-12-14 09:00) 相比"), std::string::npos);  // ：
}

TEST(RankingPage, OnlyTheBaselinesThatTheHistoryReachesAreOffered) {
  const ExportSnapshot snapshot = ThreeBaselines(std::nullopt);
  const std::string page = testing::DecodeHtml(RenderRankingPage(snapshot));
  EXPECT_NE(page.find("<option value=\"0\">上次</option><option value=\"1\" selected>1天</option></select>"),
            std::string::npos);
  EXPECT_EQ(page.find("7天</option>"), std::string::npos);
  const auto parsed = testing::PageData(Data(snapshot));
  ASSERT_TRUE(parsed.has_value());
  const auto ranking = ParseJson(parsed->Member("rankings")->items.at(0).text);
  ASSERT_TRUE(ranking.has_value());
  const auto& moves = ranking->Member("move")->items;
  // The array keeps its three slots, with null in the unknown one, so a slot number means the same
  // baseline in every export.
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[2].kind, JsonValue::Kind::Null);
  EXPECT_EQ(parsed->Member("times")->items.at(2).kind, JsonValue::Kind::Null);

  // The first computation: nothing to choose, and the page says there is no movement yet.
  ExportSnapshot first = SnapshotOf({"A"});
  // Without this the rows would carry 新 from the empty earlier ranks, which is a movement and not
  // the lack of one.
  for (auto& r : first.Rankings) {
    for (auto& row : r.Rows) row.Moves = {};
  }
  const std::string firstPage = testing::DecodeHtml(RenderRankingPage(first));
  EXPECT_EQ(firstPage.find("<select"), std::string::npos);
  EXPECT_NE(firstPage.find("首次计算" "\xEF\xBC\x8C" "暂无升降"), std::string::npos);  // ，
}

TEST(RankingPage, ShowsMovementMarks) {
  ranking::RankingLists lists;
  FillOverall(lists, {"A", "B", "C", "D"});
  PreviousRanks previous;
  const ExportSnapshot before = BuildSnapshot(lists, kExportInfo, {});
  for (const ExportRow& row : before.Rankings[0].Rows) previous[0][row.NameGbk].push_back(row.Rank);
  ranking::RankingLists now;
  FillOverall(now, {"C", "A", "B", "N"});
  const ExportSnapshot snapshot = BuildSnapshot(now, kExportInfo, previous);
  const std::vector<PageRow> expected{{"1", "C", "战士", "女", "1000", "▲2"},
                                      {"2", "A", "战士", "女", "999", "▼1"},
                                      {"3", "B", "战士", "女", "998", "▼1"},
                                      {"4", "N", "战士", "女", "997", "新"}};
  const auto rows = testing::PageRows(Data(snapshot));
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(rows[0], expected);
  const std::string page = RenderRankingPage(snapshot);
  EXPECT_EQ(testing::PageHtmlRows(page), expected);
  EXPECT_NE(page.find("<td class=\"move up\">▲2</td>"), std::string::npos);
  EXPECT_NE(page.find("<time datetime=\"2026-12-15T09:08:07+08:00\">2026-12-15 09:08:07</time>"), std::string::npos);
}

// The same table as the script's own test (tests/export/page/page_text.test.js): the rows in the
// HTML and the rows the script builds show a value alike.
TEST(RankingPage, ValuesInWanAndYiCutToFourDigits) {
  // Digits past the fourth are cut, not rounded: 12345 is 1.2345万 and shows 1.234万, and 99999999
  // stays 9999万 instead of becoming 1亿. Trailing zeros go, so 5720000 is 572万. The last case is
  // the largest 32-bit value.
  const struct {
    std::uint32_t value;
    const char* shown;
    const char* exact;
  } cases[] = {
      {0, "0", "0"},
      {9999, "9999", "9,999"},
      {10000, "1\xE4\xB8\x87", "10,000"},
      {12345, "1.234\xE4\xB8\x87", "12,345"},
      {5720000, "572\xE4\xB8\x87", "5,720,000"},
      {5001234, "500.1\xE4\xB8\x87", "5,001,234"},
      {99999999, "9999\xE4\xB8\x87", "99,999,999"},
      {100000000, "1\xE4\xBA\xBF", "100,000,000"},
      {123456789, "1.234\xE4\xBA\xBF", "123,456,789"},
      {4294967295u, "42.94\xE4\xBA\xBF", "4,294,967,295"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueText(c.value), c.shown) << c.value;
    EXPECT_EQ(ExactValueText(c.value), c.exact) << c.value;
  }
}

// As the script's own test: the time alone within a day of the computation, else with its date.
TEST(RankingPage, TheNextComputationsLine) {
  const platform::LocalDateTime computed{2026, 12, 16, 14, 0, 0, 480};
  const struct {
    platform::LocalDateTime next;
    const char* line;
  } cases[] = {
      {{2026, 12, 16, 15, 0, 0, 480}, "下次更新 15:00"},
      {{2026, 12, 17, 13, 59, 59, 480}, "下次更新 13:59"},
      {{2026, 12, 17, 14, 0, 0, 480}, "下次更新 12-17 14:00"},
      // A day of 25 hours: the offset counts.
      {{2026, 12, 17, 14, 30, 0, 540}, "下次更新 14:30"},
      {{2027, 1, 3, 6, 0, 0, 480}, "下次更新 01-03 06:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(NextComputationText(computed, c.next), c.line) << c.line;
}

// The same table as the script's own test: a run of neighbours whose four digits look alike but
// whose values differ shows the digits that tell them apart, equal values alike.
TEST(RankingPage, NeighboursWhoseValuesDifferNeverLookAlike) {
  const struct {
    std::vector<std::uint32_t> values;
    std::vector<std::string> shown;
  } cases[] = {
      {{5720009, 5720001, 5719000}, {"572.0009万", "572.0001万", "571.9万"}},
      {{5720900, 5720500, 5720500, 5720001}, {"572.09万", "572.05万", "572.05万", "572万"}},
      {{5720000, 5720000, 5710000}, {"572万", "572万", "571万"}},
      {{123456789, 123456780, 99999999}, {"1.23456789亿", "1.2345678亿", "9999万"}},
      {{12345, 12344, 12340, 12300}, {"1.2345万", "1.2344万", "1.234万", "1.23万"}},
      {{4294967295u, 4294967294u}, {"42.94967295亿", "42.94967294亿"}},
      {{9999, 9998}, {"9999", "9998"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<ExportRow> rows(c.values.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].Value = c.values[i];
    const std::vector<int> digits = ValueDigits(rows);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) shown.push_back(ValueText(rows[i].Value, digits[i]));
    EXPECT_EQ(shown, c.shown) << c.values.size();
  }
  // In the page's first rows: the digits past four apart (a phone leaves them out), and the exact
  // value under the name of each row of the run.
  ExportSnapshot snapshot = BuildSnapshot(ranking::RankingLists{}, kExportInfo, {});
  for (const std::uint32_t value : {5720009u, 5720001u, 5719000u}) {
    ExportRow& row = snapshot.Rankings[0].Rows.emplace_back();
    row.Name = row.NameGbk = "N" + std::to_string(value);
    row.Value = value;
  }
  const std::string page = RenderRankingPage(snapshot);
  for (const char* html : {"title=\"5,720,009\">572<span class=\"more\">.0009</span>万</td>",
                           "title=\"5,720,001\">572<span class=\"more\">.0001</span>万</td>",
                           "title=\"5,719,000\">571.9万</td>",
                           "<span class=\"sub\"><span class=\"exact\">5,720,009 &#183; </span>",
                           "<span class=\"sub\"><span class=\"exact\">5,720,001 &#183; </span>",
                           ";--value:6.2em;--move:2.0em;--value-p:4.2em;--value-n:4.2em\""}) {
    EXPECT_NE(page.find(html), std::string::npos) << html << "\n" << page.substr(page.find("<table"), 120);
  }
  EXPECT_EQ(page.find("5,719,000 &#183;"), std::string::npos);
}

}  // namespace
}  // namespace kelvash::web
