#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "export/page/page_text_js.h"
#include "export/page/ranking_page_js.h"
#include "export/ranking_page.h"
#include "export/rankings_json.h"

namespace kelvash::web {

namespace {


void AppendSigned(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// UTF-8 text as a script's string literal: a JSON string (which keeps a name from closing the
// script element), with control characters shown as U+FFFD, as the page's own text would.
void AppendScriptString(std::string& out, std::string_view utf8) {
  AppendJsonString(out, utf8, ControlCharacters::Replaced);
}

// Up as the places gained, down as the places lost (negative), the same place as 0, new as null,
// no movement known as false.
void AppendMovement(std::string& out, const std::optional<Movement>& move) {
  if (!move) {
    out += "false";
    return;
  }
  switch (move->Kind) {
    case MoveKind::Up: AppendSigned(out, move->Places); break;
    case MoveKind::Down: AppendSigned(out, -static_cast<long long>(move->Places)); break;
    case MoveKind::New: out += "null"; break;
    case MoveKind::Same: out.push_back('0'); break;
  }
}

// The index of `text` in `texts`, added when new: professions and genders are a handful of texts
// repeated on every row.
std::size_t TextIndex(std::vector<std::string_view>& texts, std::string_view text) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return i;
  }
  texts.push_back(text);
  return texts.size() - 1;
}

// One array per field, one value per row: far smaller than an object per row.
template <typename Field>
void AppendColumn(std::string& out, std::string_view key, const ExportRanking& r, Field field) {
  out += ",\"";
  out += key;
  out += "\":[";
  for (std::size_t i = 0; i < r.Rows.size(); ++i) {
    if (i) out.push_back(',');
    field(r.Rows[i]);
  }
  out.push_back(']');
}

// JSON text as a single-quoted script string. JSON escapes every control character, line
// separator and the characters of markup in its strings, and quotes with ", so the string needs
// next to no escapes: a browser reads it much faster than a "-quoted one with \" in every name.
void AppendQuotedJson(std::string& out, std::string_view json) {
  out.push_back('\'');
  std::size_t run = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c != '\\' && c != '\'' && c != '\n' && c != '\r') continue;
    out.append(json.data() + run, i - run);
    run = i + 1;
    out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\\' ? "\\\\" : "\\'";
  }
  out.append(json.data() + run, json.size() - run);
  out.push_back('\'');
}

// One ranking's rows as a JSON object of one array per field, one value per row: far smaller
// than an object per row.
void AppendRanking(std::string& out, const ExportRanking& r, const std::array<bool, kBaselineCount>& known,
                   std::vector<std::string_view>& texts) {
  out = "{\"caption\":";
  AppendScriptString(out, r.Caption);
  out += ",\"columns\":[";
  for (std::size_t c = 0; c < r.Columns.size(); ++c) {
    if (c) out.push_back(',');
    AppendScriptString(out, r.Columns[c]);
  }
  out.push_back(']');
  AppendColumn(out, "rank", r, [&](const ExportRow& row) { AppendSigned(out, row.Rank); });
  AppendColumn(out, "name", r, [&](const ExportRow& row) { AppendScriptString(out, ShownName(row.Name)); });
  AppendColumn(out, "job", r, [&](const ExportRow& row) {
    AppendSigned(out, static_cast<long long>(TextIndex(texts, row.Profession)));
  });
  AppendColumn(out, "sex", r, [&](const ExportRow& row) {
    AppendSigned(out, static_cast<long long>(TextIndex(texts, row.Gender)));
  });
  AppendColumn(out, "value", r, [&](const ExportRow& row) { AppendSigned(out, row.Value); });
  // Where equal values are ordered by the tie-breaker, the page shows it: its label, and per row
  // the tie-breaker or -1 where it is not shown. Left out when no two neighbouring rows tie.
  if (std::any_of(r.Rows.begin(), r.Rows.end(), [](const ExportRow& row) { return row.TieBreaker.has_value(); })) {
    out += ",\"tieLabel\":";
    AppendScriptString(out, TieLabel(r));
    AppendColumn(out, "tie", r, [&](const ExportRow& row) {
      AppendSigned(out, row.TieBreaker ? static_cast<long long>(*row.TieBreaker) : -1);
    });
  }
  // Which array of its name in history/<index>.json is the row's, where names of different bytes
  // read the same; left out otherwise (the k-th row bearing a name has the k-th array).
  if (!r.HistoryArrays.empty()) {
    out += ",\"history\":[";
    for (std::size_t i = 0; i < r.HistoryArrays.size(); ++i) {
      if (i) out.push_back(',');
      AppendSigned(out, static_cast<long long>(r.HistoryArrays[i]));
    }
    out.push_back(']');
  }
  // Per baseline, null when this export knows no movement against it.
  out += ",\"move\":[";
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (b) out.push_back(',');
    if (!known[b]) {
      out += "null";
      continue;
    }
    out.push_back('[');
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
      if (i) out.push_back(',');
      AppendMovement(out, r.Rows[i].Moves[b]);
    }
    out.push_back(']');
  }
  out += "]}";
}

}  // namespace

void RenderRankingData(const ExportSnapshot& snapshot, std::string& out) {
  std::size_t rows = 0;
  for (const ExportRanking& r : snapshot.Rankings) rows += r.Rows.size();
  out.clear();
  out.reserve(kPageTextJs.size() + kRankingPageJs.size() + 4096 + rows * 40);
  out += "window.KELVASH_DATA={\"baseline\":";
  AppendSigned(out, static_cast<long long>(snapshot.DefaultBaseline));
  // When these rankings were computed, as the page's header gives it (its datetime attribute, its
  // text): the header then always names the time of the rows shown.
  out += ",\"computed\":[";
  AppendScriptString(out, platform::FormatIso8601(snapshot.Info.ComputedAt));
  out.push_back(',');
  AppendScriptString(out, platform::FormatDateTime(snapshot.Info.ComputedAt));
  out.push_back(']');
  // When the plug-in's schedule computes next, the same two ways; absent without a schedule.
  if (snapshot.Info.NextComputation) {
    out += ",\"next\":[";
    AppendScriptString(out, platform::FormatIso8601(*snapshot.Info.NextComputation));
    out.push_back(',');
    AppendScriptString(out, platform::FormatDateTime(*snapshot.Info.NextComputation).substr(0, 16));
    out.push_back(']');
  }
  out += ",\"times\":[";
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (b) out.push_back(',');
    if (snapshot.BaselineTimes[b]) {
      AppendScriptString(out, platform::FormatDateTime(*snapshot.BaselineTimes[b]).substr(0, 16));
    } else {
      out += "null";
    }
  }
  out += "],\"rankings\":[";
  std::vector<std::string_view> texts;
  std::string ranking;
  std::array<bool, kBaselineCount> known{};
  for (std::size_t b = 0; b < kBaselineCount; ++b) known[b] = HasMovement(snapshot, b);
  for (const ExportRanking& r : snapshot.Rankings) {
    AppendRanking(ranking, r, known, texts);
    out += r.Index == 0 ? "\n" : ",\n";
    // As a string of JSON, which the page reads when it needs that ranking.
    AppendQuotedJson(out, ranking);
  }
  out += "],\n\"texts\":[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out.push_back(',');
    AppendScriptString(out, texts[i]);
  }
  out += "]};\n";
  // The script that shows the data, its pure texts first.
  out += kPageTextJs;
  out += kRankingPageJs;
}

}  // namespace kelvash::web
