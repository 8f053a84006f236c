#include "export/history_files.h"

#include <charconv>
#include <map>
#include <set>
#include <unordered_map>

#include "export/gbk_decoder.h"
#include "export/history_time.h"
#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

namespace {

constexpr std::string_view kDigestKey = ",\"digest\":\"";
constexpr std::size_t kDigestDigits = 16;

// The chart's days before the newest computation's: the last computation of each of them. The
// newest is the last of its own day, and the page has its ranks already.
std::vector<std::size_t> PastDays(const RankHistory& history) {
  std::vector<std::size_t> days = ChartComputations(history);
  if (!days.empty()) days.pop_back();
  return days;
}

// The characters listed on any of those days, by the name the page shows, then by their name
// bytes (names whose bytes differ only in control characters read the same), then by which row
// with those bytes they were: SIZE_MAX for a row never listed on those days.
using ByBytes = std::map<std::string_view, std::vector<std::size_t>>;
std::map<std::string, ByBytes> CharactersByShownName(const RankingHistory& ranking,
                                                     const std::vector<std::size_t>& days) {
  std::map<std::string, ByBytes> names;
  for (std::size_t c = 0; c < ranking.Characters.size(); ++c) {
    bool listed = false;
    for (const std::size_t d : days) listed = listed || (c < ranking.Ranks[d].size() && ranking.Ranks[d][c] != 0);
    if (!listed) continue;
    const RankedCharacter& character = ranking.Characters[c];
    std::vector<std::size_t>& rows = names[ShownName(DecodeGbkToUtf8(character.NameGbk))][character.NameGbk];
    if (rows.size() <= character.Occurrence) rows.resize(character.Occurrence + 1, SIZE_MAX);
    rows[character.Occurrence] = c;
  }
  return names;
}

}  // namespace

void WriteHistoryJson(const RankHistory& history, int index, std::string& out) {
  const RankingHistory& ranking = history.Rankings[static_cast<std::size_t>(index)];
  const std::vector<std::size_t> days = PastDays(history);
  const std::map<std::string, ByBytes> names = CharactersByShownName(ranking, days);
  out.clear();
  out.reserve(256 + ranking.Characters.size() * (24 + days.size() * 5));
  out += "{\"format\":\"kelvash-history\",\"ranking\":" + std::to_string(index);
  out += kDigestKey;
  const std::size_t digestAt = out.size();
  out.append(kDigestDigits, '0');
  out += "\"";
  const std::size_t bodyAt = out.size();
  out += ",\"times\":[";
  for (std::size_t i = 0; i < days.size(); ++i) {
    out += i ? "," : "";
    out += JsonString(FormatLocalMinute(history.Computations[days[i]].Time));
  }
  out += "],\"rows\":{";
  char digits[16];
  bool firstName = true;
  for (const auto& [name, byBytes] : names) {
    out += firstName ? "" : ",";
    firstName = false;
    AppendJsonString(out, name);
    out += ":[";
    bool firstRow = true;
    for (const auto& [bytes, rows] : byBytes) {
      for (const std::size_t c : rows) {
        out += firstRow ? "[" : ",[";
        firstRow = false;
        // A row with these bytes that was not listed on these days has no points: an empty array
        // keeps the next rows in their places.
        for (std::size_t i = 0; c != SIZE_MAX && i < days.size(); ++i) {
          const std::uint32_t rank = c < ranking.Ranks[days[i]].size() ? ranking.Ranks[days[i]][c] : 0;
          if (i) out.push_back(',');
          out.append(digits, std::to_chars(digits, digits + sizeof digits, rank).ptr);
        }
        out += "]";
      }
    }
    out += "]";
  }
  out += "}}\n";
  // The digest of all that follows it, in hexadecimal.
  std::uint64_t digest = Fingerprint(std::string_view(out).substr(bodyAt));
  for (std::size_t i = kDigestDigits; i-- > 0; digest >>= 4) out[digestAt + i] = "0123456789abcdef"[digest & 15];
}

std::string_view HistoryFileHead(std::string_view file) {
  const std::size_t key = file.find(kDigestKey);
  if (key == std::string_view::npos || key > 64) return {};
  const std::size_t end = key + kDigestKey.size() + kDigestDigits + 1;
  if (end > file.size() || file[end - 1] != '"') return {};
  return file.substr(0, end);
}

std::vector<int> HistoryArraysOfRows(const RankHistory& history, const ExportRanking& current) {
  const std::map<std::string, ByBytes> names =
      CharactersByShownName(history.Rankings[static_cast<std::size_t>(current.Index)], PastDays(history));
  std::vector<std::string> shownNames;
  shownNames.reserve(current.Rows.size());
  for (const ExportRow& row : current.Rows) shownNames.push_back(ShownName(row.Name));
  // Only where a shown name stands for more than one name's bytes, in the file or in the ranking,
  // does the page need to be told which array is whose.
  std::map<std::string_view, std::set<std::string_view>> bytesOfName;
  for (const auto& [name, byBytes] : names) {
    for (const auto& entry : byBytes) bytesOfName[name].insert(entry.first);
  }
  bool shared = false;
  for (std::size_t r = 0; r < current.Rows.size(); ++r) {
    std::set<std::string_view>& bytes = bytesOfName[shownNames[r]];
    bytes.insert(current.Rows[r].NameGbk);
    shared = shared || bytes.size() > 1;
  }
  for (const auto& entry : bytesOfName) shared = shared || entry.second.size() > 1;
  if (!shared) return {};

  std::vector<int> arrays(current.Rows.size(), -1);
  std::unordered_map<std::string_view, std::size_t> occurrences;
  for (std::size_t r = 0; r < current.Rows.size(); ++r) {
    const std::size_t k = occurrences[current.Rows[r].NameGbk]++;
    const auto name = names.find(shownNames[r]);
    if (name == names.end()) continue;
    std::size_t before = 0;
    for (const auto& [bytes, rows] : name->second) {
      if (bytes == current.Rows[r].NameGbk) {
        if (k < rows.size() && rows[k] != SIZE_MAX) arrays[r] = static_cast<int>(before + k);
        break;
      }
      before += rows.size();
    }
  }
  return arrays;
}

}  // namespace kelvash::web
