// Builds the ranking pages that the browser test opens and the page benchmark measures:
//   FOLDER/web         fourteen rankings of COUNT rows each (default 2000), with movement against
//                      all three baselines, shared ranks, a name held by two characters, names that
//                      a careless page would run as markup, and history/<index>.json for each ranking
//                      (the 90 days before this one's)
//   FOLDER/web-stale   web's data beside the page of the computation an hour before (each
//                      ranking's rows turned by one)
//   FOLDER/web-empty   the first computation of a server where nobody is ranked
// and FOLDER/web/expected-moves.json, each row's movement per baseline as the browser test expects it,
// and FOLDER/web/expected-ties.json, the tie-breaker's line under each row's value (or "").

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/ranking_page.h"
#include "export/rankings_json.h"
#include "export/web_export.h"

namespace {

using namespace kelvash;
using web::Baseline;
using web::ExportSnapshot;
using web::MoveKind;
using web::Movement;

const char* const kHostileNames[] = {"</script><b>x", "<img src=x>", "\"&'<i>q", "\xE5\xBC\xA0\xEF\xBF\xBD"};
const char* const kSurnames[] = {"\xE5\xBC\xA0", "\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE8\xB5\xB5", "\xE5\x88\x98",
                                 "\xE9\x99\x88", "Lin", "Kai"};  // 张 王 李 赵 刘 陈
constexpr std::size_t kDuplicatedRow = 7;  // rows 5 and 7 of the first ranking share a name
constexpr int kHistoryDays = 90;

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

platform::LocalDateTime DaysBefore(platform::LocalDateTime t, int days, int hour) {
  // Within December 2026 and November: enough for the fixture's 90 days without a calendar.
  t.hour = hour;
  t.minute = 0;
  t.second = 0;
  t.day -= days;
  const int monthDays[] = {31, 31, 30, 31, 30, 31, 31, 28, 31};  // Dec, Nov, Oct, ... going back
  for (int m = 0; t.day < 1; ++m) {
    t.month -= 1;
    if (t.month < 1) {
      t.month = 12;
      t.year -= 1;
    }
    t.day += monthDays[m + 1];
  }
  return t;
}

Movement RandomMove(std::mt19937_64& rng, int rank) {
  const auto roll = rng() % 100;
  if (roll < 6) return {MoveKind::New, 0};
  if (roll < 40) return {MoveKind::Same, 0};
  // Now and then a climb of a thousand places and more, as the climbers view is made to show.
  if (roll >= 97 && rank > 1000) return {MoveKind::Up, rank - 1 - static_cast<int>(rng() % 100)};
  const int places = 1 + static_cast<int>(rng() % 60);
  if (roll < 70 && rank > places) return {MoveKind::Up, places};
  return {MoveKind::Down, places};
}

ExportSnapshot MakeSnapshot(std::size_t count) {
  ranking::RankingLists none;
  ExportSnapshot snapshot = web::BuildSnapshot(none, {{2026, 12, 16, 14, 0, 0, 480}, 1, 150, 2000, ""}, {});
  snapshot.Info.Title = "<b>\xE9\xBE\x99\xE5\x9F\x8E</b> \xE4\xB8\x80\xE5\x8C\xBA";  // <b>龙城</b> 一区
  snapshot.BaselineTimes = {platform::LocalDateTime{2026, 12, 16, 13, 0, 0, 480},
                            platform::LocalDateTime{2026, 12, 15, 14, 0, 0, 480},
                            platform::LocalDateTime{2026, 12, 9, 14, 0, 0, 480}};
  snapshot.DefaultBaseline = Baseline::OneDay;
  // Computed every hour by the plug-in's schedule.
  snapshot.Info.NextComputation = platform::LocalDateTime{2026, 12, 16, 15, 0, 0, 480};
  const char* const jobs[] = {"\xE6\x88\x98\xE5\xA3\xAB", "\xE6\xB3\x95\xE5\xB8\x88", "\xE9\x81\x93\xE5\xA3\xAB"};
  const char* const genders[] = {"\xE7\x94\xB7", "\xE5\xA5\xB3"};
  std::mt19937_64 rng(2026);
  std::mt19937_64 ties(25);  // apart, so that the rest of the fixture stays as it was
  for (web::ExportRanking& r : snapshot.Rankings) {
    // Values in the millions (shown in 万); one ranking's in the hundreds of millions (in 亿).
    std::uint32_t value = (r.Index == 2 ? 123456789u : 5000000u) + static_cast<std::uint32_t>(rng() % 1000);
    r.TiesByProgress = r.Index < 4;
    std::vector<std::uint32_t> tie(count);
    for (std::size_t i = 0; i < count; ++i) {
      web::ExportRow& row = r.Rows.emplace_back();
      if (r.Index % 13 == 0 && i < std::size(kHostileNames)) {
        row.Name = kHostileNames[i];
      } else if (r.Index == 0 && i == kDuplicatedRow) {
        row.Name = r.Rows[5].Name;
      } else {
        row.Name = std::string(kSurnames[rng() % std::size(kSurnames)]) + "_" + std::to_string(rng() % 100000);
      }
      row.NameGbk = row.Name;
      row.Profession = jobs[rng() % 3];
      row.Gender = genders[rng() % 2];
      // One row in three shares the value above it: tied rows share their rank.
      if (i > 0 && rng() % 3 != 0) value -= static_cast<std::uint32_t>(1 + rng() % 2000);
      row.Value = value;
      // Equal values are ordered by the tie-breaker (a level, a progress count): rows equal in
      // both share their rank, a lower tie-breaker ranks below.
      const bool sameValue = i > 0 && value == r.Rows[i - 1].Value;
      const bool sameTie = sameValue && ties() % 2 == 0;
      tie[i] = !sameValue ? (r.TiesByProgress ? 1000 + static_cast<std::uint32_t>(ties() % 40000)
                                              : 100 + static_cast<std::uint32_t>(ties() % 60))
               : sameTie  ? tie[i - 1]
                          : tie[i - 1] - 1 - static_cast<std::uint32_t>(ties() % 5);
      row.Rank = sameTie ? r.Rows[i - 1].Rank : static_cast<int>(i) + 1;
      for (auto& move : row.Moves) move = RandomMove(rng, row.Rank);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if ((i > 0 && r.Rows[i - 1].Value == r.Rows[i].Value) || (i + 1 < count && r.Rows[i + 1].Value == r.Rows[i].Value)) {
        r.Rows[i].TieBreaker = tie[i];
      }
    }
  }
  return snapshot;
}

// history/<index>.json: a rank on each of the 90 days before today (the page adds today's from
// its data), for the characters listed today.
void WriteHistory(const ExportSnapshot& snapshot, const std::filesystem::path& web) {
  std::mt19937_64 rng(90);
  for (const web::ExportRanking& r : snapshot.Rankings) {
    std::string out = "{\"format\":\"kelvash-history\",\"ranking\":" + std::to_string(r.Index) + ",\"times\":[";
    for (int day = kHistoryDays; day >= 1; --day) {
      out += "\"" + platform::FormatDateTime(DaysBefore(snapshot.Info.ComputedAt, day, 23)).substr(0, 16) + "\"";
      out += day > 1 ? "," : "";
    }
    out += "],\"rows\":{";
    // Each name's rows in rank order, one array each.
    std::vector<std::pair<std::string, std::vector<int>>> names;
    std::unordered_map<std::string, std::size_t> nameIndex;
    for (const web::ExportRow& row : r.Rows) {
      const auto [found, added] = nameIndex.try_emplace(row.Name, names.size());
      if (added) names.push_back({row.Name, {}});
      names[found->second].second.push_back(row.Rank);
    }
    bool firstName = true;
    for (const auto& [name, ranks] : names) {
      if (!firstName) out.push_back(',');
      firstName = false;
      web::AppendJsonString(out, name);
      out += ":[";
      for (std::size_t k = 0; k < ranks.size(); ++k) {
        if (k) out.push_back(',');
        // A walk back from today's rank (the last two steps today's and the hour before, which the
        // file does not hold); some characters were not listed at first.
        std::vector<int> series(kHistoryDays + 2);
        int rank = ranks[k];
        const int listedFrom = static_cast<int>(rng() % 4 == 0 ? rng() % kHistoryDays : 0);
        // Some were off the list for a few days since, never today.
        const int gapFrom = rng() % 3 == 0 ? listedFrom + 1 + static_cast<int>(rng() % (kHistoryDays - listedFrom)) : -1;
        const int gapTo = std::min(kHistoryDays, gapFrom + 1 + static_cast<int>(rng() % 4));
        for (int t = kHistoryDays + 1; t >= 0; --t) {
          series[static_cast<std::size_t>(t)] = t < listedFrom || (t >= gapFrom && t < gapTo) ? 0 : rank;
          rank = std::max(1, rank + static_cast<int>(rng() % 41) - 20);
        }
        out.push_back('[');
        for (std::size_t t = 0; t < static_cast<std::size_t>(kHistoryDays); ++t) out += (t ? "," : "") + std::to_string(series[t]);
        out.push_back(']');
      }
      out.push_back(']');
    }
    out += "}}\n";
    WriteFile(web / web::kHistoryFolderName / (std::to_string(r.Index) + ".json"), out);
  }
}

// What the browser test expects under each row's value: the tie-breaker's line, or "".
std::string ExpectedTies(const ExportSnapshot& snapshot) {
  std::string out = "[";
  for (const web::ExportRanking& r : snapshot.Rankings) {
    out += r.Index ? ",\n[" : "\n[";
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      if (i) out.push_back(',');
      web::AppendJsonString(out, r.Rows[i].TieBreaker ? web::TieText(r, *r.Rows[i].TieBreaker) : "");
    }
    out.push_back(']');
  }
  return out + "]\n";
}

// What the browser test expects in each row's movement cell, per baseline.
std::string ExpectedMoves(const ExportSnapshot& snapshot) {
  std::string out = "[";
  for (const web::ExportRanking& r : snapshot.Rankings) {
    out += r.Index ? ",\n[" : "\n[";
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      out += i ? ",[" : "[";
      for (std::size_t b = 0; b < web::kBaselineCount; ++b) {
        if (b) out.push_back(',');
        web::AppendJsonString(out, web::MovementCellOf(r.Rows[i].Moves[b]).Text);
      }
      out.push_back(']');
    }
    out.push_back(']');
  }
  return out + "]\n";
}

void WritePage(const ExportSnapshot& snapshot, const std::filesystem::path& web) {
  std::string buffer;
  web::RenderRankingData(snapshot, buffer);
  WriteFile(web / web::kPageDataFileName, buffer);
  web::RenderRankingPage(snapshot, buffer);
  WriteFile(web / web::kPageFileName, buffer);
  web::WriteRankingsJson(snapshot, buffer);
  WriteFile(web / web::kJsonFileName, buffer);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 2000;
  std::filesystem::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      count = std::stoul(argv[++i]);
    } else if (folder.empty() && arg.rfind("--", 0) != 0) {
      folder = arg;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty() || count < 10) {
    std::fprintf(stderr, "usage: make_ranking_pages [--count N (10 or more)] FOLDER\n");
    return 2;
  }
  const ExportSnapshot snapshot = MakeSnapshot(count);
  WritePage(snapshot, folder / "web");
  WriteHistory(snapshot, folder / "web");
  WriteFile(folder / "web" / "expected-moves.json", ExpectedMoves(snapshot));
  WriteFile(folder / "web" / "expected-ties.json", ExpectedTies(snapshot));

  // A page from another computation beside this one's data: an export that stopped between them.
  ExportSnapshot other = snapshot;
  other.Info.ComputedAt.hour -= 1;
  for (auto& r : other.Rankings) std::rotate(r.Rows.begin(), r.Rows.begin() + 1, r.Rows.end());
  std::string buffer;
  web::RenderRankingPage(other, buffer);
  WriteFile(folder / "web-stale" / web::kPageFileName, buffer);
  std::filesystem::copy_file(folder / "web" / web::kPageDataFileName, folder / "web-stale" / web::kPageDataFileName);

  ranking::RankingLists none;
  ExportSnapshot empty = web::BuildSnapshot(none, snapshot.Info, {});
  for (auto& r : empty.Rankings) r.Rows.clear();
  WritePage(empty, folder / "web-empty");
  std::cout << (folder / "web" / "index.html").string() << '\n';
  return 0;
}
