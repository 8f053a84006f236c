/*
 * Builds the JSON behind the rank chart by joining the current rows to the history's characters.
 * ChartComputations picks the columns, each row finds its character by name bytes and occurrence,
 * and the rows are then grouped under the name the page shows.
 */
#include "export/history_files.h"

#include <charconv>
#include <unordered_map>

#include "export/history_time.h"
#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

// Replaces whatever `out` held. `current.Index` selects the history's ranking, so it must be a
// valid index there.
void WriteHistoryJson(const RankHistory& history, const ExportRanking& current, std::string& out) {
  const RankingHistory& ranking = history.Rankings[static_cast<std::size_t>(current.Index)];
  const std::vector<std::size_t> chart = ChartComputations(history);
  out.clear();
  out.reserve(256 + current.Rows.size() * (24 + chart.size() * 5));
  out += "{\"format\":\"kelvash-history\",\"ranking\":" + std::to_string(current.Index) + ",\"times\":[";
  for (std::size_t i = 0; i < chart.size(); ++i) {
    out += i ? "," : "";
    out += JsonString(FormatLocalMinute(history.Computations[chart[i]].Time));
  }
  out += "],\"rows\":{";

  // Where each character sits in the history, by name bytes and by the how-manyth row with them.
  std::unordered_map<std::string_view, std::vector<std::size_t>> where;
  for (std::size_t c = 0; c < ranking.Characters.size(); ++c) {
    std::vector<std::size_t>& rows = where[ranking.Characters[c].NameGbk];
    const std::size_t k = ranking.Characters[c].Occurrence;
    // Places the history does not hold stay SIZE_MAX, which is written as unlisted below.
    if (rows.size() <= k) rows.resize(k + 1, SIZE_MAX);
    rows[k] = c;
  }
  // The page looks rows up by their name as it shows it: rows whose names read the same share one
  // key, in rank order, even when their bytes differ.
  std::vector<std::string> shownNames;
  shownNames.reserve(current.Rows.size());
  for (const ExportRow& row : current.Rows) shownNames.push_back(ShownName(row.Name));
  std::vector<std::string_view> order;
  std::unordered_map<std::string_view, std::vector<std::size_t>> rowsByName;
  std::unordered_map<std::string_view, std::size_t> occurrences;
  std::vector<std::size_t> characterOfRow(current.Rows.size(), SIZE_MAX);
  for (std::size_t r = 0; r < current.Rows.size(); ++r) {
    const ExportRow& row = current.Rows[r];
    auto& rows = rowsByName[shownNames[r]];
    if (rows.empty()) order.push_back(shownNames[r]);
    rows.push_back(r);
    // Counted by raw bytes from 0 in row order, as AddComputation numbers them. Rows whose names
    // only look alike thus keep their own histories, though they share a key in the output.
    const std::size_t k = occurrences[row.NameGbk]++;
    const auto found = where.find(row.NameGbk);
    if (found != where.end() && k < found->second.size()) characterOfRow[r] = found->second[k];
  }
  char digits[16];
  bool firstName = true;
  for (const std::string_view name : order) {
    out += firstName ? "" : ",";
    firstName = false;
    AppendJsonString(out, name);
    out += ":[";
    bool firstRow = true;
    for (const std::size_t r : rowsByName[name]) {
      out += firstRow ? "[" : ",[";
      firstRow = false;
      for (std::size_t i = 0; i < chart.size(); ++i) {
        const std::size_t c = characterOfRow[r];
        // A rank of 0 means unlisted: a row ranked 3, then unlisted, then 2 is written as [3,0,2].
        // A row unknown to the history gets 0 in every column.
        const std::uint32_t rank = c == SIZE_MAX ? 0 : ranking.Ranks[chart[i]][c];
        if (i) out.push_back(',');
        out.append(digits, std::to_chars(digits, digits + sizeof digits, rank).ptr);
      }
      out += "]";
    }
    out += "]";
  }
  out += "}}\n";
}

}  // namespace kelvash::web
