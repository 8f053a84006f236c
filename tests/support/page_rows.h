#pragma once
// The rows that the ranking page shows, read back from rankings-data.js, the data its script
// builds them from: each row as the texts of its cells (rank, name, profession, gender, value,
// movement mark against the page's default baseline, or the one asked for).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_reader.h"

namespace kelvash::testing {

using PageRow = std::vector<std::string>;

// The script's data object as JSON: its single-quoted strings (each ranking's JSON text) turned
// into JSON strings.
inline std::string JsonOfScriptData(std::string_view script) {
  std::string out;
  bool inJsonString = false;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (inJsonString) {
      out.push_back(c);
      if (c == '\\' && i + 1 < script.size()) out.push_back(script[++i]);
      else if (c == '"') inJsonString = false;
    } else if (c == '"') {
      out.push_back(c);
      inJsonString = true;
    } else if (c == '\'') {
      std::string text;
      for (++i; i < script.size() && script[i] != '\''; ++i) {
        if (script[i] == '\\' && i + 1 < script.size()) {
          const char e = script[++i];
          text.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        } else {
          text.push_back(script[i]);
        }
      }
      out.push_back('"');
      for (const char t : text) {
        if (t == '"' || t == '\\') out.push_back('\\');
        if (t == '\n') out += "\\n";
        else if (t == '\r') out += "\\r";
        else out.push_back(t);
      }
      out.push_back('"');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The data object of rankings-data.js; nothing when the text holds no readable data.
inline std::optional<web::JsonValue> PageData(const std::string& dataScript) {
  constexpr std::string_view kStart = "window.KELVASH_DATA=";
  if (dataScript.compare(0, kStart.size(), kStart) != 0) return std::nullopt;
  // No string in the data holds a line break, so the first "};" at a line's end closes it.
  const auto end = dataScript.find("};\n");
  if (end == std::string::npos) return std::nullopt;
  return web::ParseJson(JsonOfScriptData(std::string_view(dataScript).substr(kStart.size(), end + 1 - kStart.size())));
}

// The rows of every ranking; empty when the text holds no readable data.
inline std::vector<std::vector<PageRow>> PageRows(const std::string& dataScript,
                                                  std::optional<std::size_t> baseline = std::nullopt) {
  const auto data = PageData(dataScript);
  if (!data || !data->Member("rankings") || !data->Member("texts")) return {};
  const std::size_t b = baseline ? *baseline : static_cast<std::size_t>(data->Member("baseline")->AsInteger().value_or(0));
  const auto& texts = data->Member("texts")->items;
  auto text = [&texts](const web::JsonValue& index) {
    const auto i = index.AsInteger();
    return i && *i >= 0 && static_cast<std::size_t>(*i) < texts.size() ? texts[*i].text : "?";
  };
  auto number = [](const web::JsonValue& v) { return std::to_string(v.AsInteger().value_or(-1)); };
  std::vector<std::vector<PageRow>> out;
  for (const web::JsonValue& rankingText : data->Member("rankings")->items) {
    std::vector<PageRow>& rows = out.emplace_back();
    // Each ranking is a string of JSON, read by the page when it needs it.
    const web::JsonValue ranking = web::ParseJson(rankingText.text).value_or(web::JsonValue{});
    auto column = [&ranking](std::string_view key) -> const std::vector<web::JsonValue>& {
      static const std::vector<web::JsonValue> none;
      const web::JsonValue* v = ranking.Member(key);
      return v ? v->items : none;
    };
    const auto& ranks = column("rank");
    const auto& names = column("name");
    const auto& jobs = column("job");
    const auto& sexes = column("sex");
    const auto& values = column("value");
    const auto& moveSets = column("move");
    const std::vector<web::JsonValue>* moves = b < moveSets.size() ? &moveSets[b].items : nullptr;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
      std::string move;
      if (moves && i < moves->size()) {
        const web::JsonValue& m = (*moves)[i];
        const auto places = m.AsInteger();
        if (m.kind == web::JsonValue::Kind::Null) move = "\xE6\x96\xB0";  // 新
        else if (places && *places > 0) move = "\xE2\x96\xB2" + std::to_string(*places);  // ▲
        else if (places && *places < 0) move = "\xE2\x96\xBC" + std::to_string(-*places);  // ▼
      }
      rows.push_back({number(ranks[i]), i < names.size() ? names[i].text : "?", i < jobs.size() ? text(jobs[i]) : "?",
                      i < sexes.size() ? text(sexes[i]) : "?", i < values.size() ? number(values[i]) : "?", move});
    }
  }
  return out;
}

// A row's chart as the page draws it: the days of history/<ranking>.json before the data's own
// day, then the data's computation with the row's rank now. The row's array is the one the data
// names for it, else the k-th of its name for the k-th row bearing it; a missing or empty one is
// days off the list.
struct PageChartSeries {
  std::vector<std::string> Times;  // "YYYY-MM-DD HH:MM"
  std::vector<std::int64_t> Ranks;
  bool operator==(const PageChartSeries&) const = default;
};
inline std::optional<PageChartSeries> PageChart(const std::string& dataScript, const std::string& historyFile,
                                                std::size_t ranking, std::size_t row) {
  const auto data = PageData(dataScript);
  const auto history = web::ParseJson(historyFile);
  if (!data || !history || !data->Member("computed") || !history->Member("times") || !history->Member("rows")) {
    return std::nullopt;
  }
  const auto& rankings = data->Member("rankings")->items;
  if (ranking >= rankings.size()) return std::nullopt;
  const auto r = web::ParseJson(rankings[ranking].text);
  if (!r || !r->Member("name") || row >= r->Member("name")->items.size()) return std::nullopt;
  const auto& names = r->Member("name")->items;
  std::size_t k = 0;
  for (std::size_t j = 0; j < row; ++j) k += names[j].text == names[row].text;
  if (const web::JsonValue* arrays = r->Member("history")) k = static_cast<std::size_t>(arrays->items.at(row).AsInteger().value_or(-1));
  const std::string now = data->Member("computed")->items.at(1).text.substr(0, 16);
  const auto& times = history->Member("times")->items;
  const web::JsonValue* all = history->Member("rows")->Member(names[row].text);
  const std::vector<web::JsonValue>* ranks = all && k < all->items.size() ? &all->items[k].items : nullptr;
  if (ranks && ranks->size() != times.size()) ranks = nullptr;
  PageChartSeries chart;
  for (std::size_t d = 0; d < times.size(); ++d) {
    if (times[d].text.substr(0, 10) >= now.substr(0, 10)) continue;
    chart.Times.push_back(times[d].text);
    chart.Ranks.push_back(ranks ? (*ranks)[d].AsInteger().value_or(-1) : 0);
  }
  chart.Times.push_back(now);
  chart.Ranks.push_back(r->Member("rank")->items.at(row).AsInteger().value_or(-1));
  return chart;
}

// HTML text with the entities that the page writes (&lt; &gt; &amp; &quot; &#39; &#N;) decoded.
inline std::string DecodeHtml(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    const std::size_t end = text.find(';', i);
    const std::string_view entity = text.substr(i, end == std::string_view::npos ? 1 : end + 1 - i);
    unsigned long code = 0;
    if (entity == "&lt;") code = '<';
    else if (entity == "&gt;") code = '>';
    else if (entity == "&amp;") code = '&';
    else if (entity == "&quot;") code = '"';
    else if (entity.size() > 3 && entity[1] == '#') code = std::stoul(std::string(entity.substr(2, entity.size() - 3)));
    if (code == 0) {
      out.push_back('&');
      continue;
    }
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    i += entity.size() - 1;
  }
  return out;
}

// The rows that index.html carries in its own HTML (the default ranking's first rows), as the same
// cell texts, read with the few entities that the page writes.
inline std::vector<PageRow> PageHtmlRows(const std::string& html) {
  std::vector<PageRow> rows;
  for (std::size_t at = html.find("<tr class=\"item\""); at != std::string::npos; at = html.find("<tr class=\"item\"", at + 1)) {
    const std::size_t end = html.find("</tr>", at);
    const std::string row = html.substr(at, end - at);
    PageRow cells;
    for (std::size_t td = row.find("<td"); td != std::string::npos; td = row.find("<td", td + 1)) {
      const std::size_t open = row.find('>', td) + 1;
      std::string_view cell = std::string_view(row).substr(open, row.find("</td>", open) - open);
      if (cell.rfind("<button", 0) == 0) {  // the name, then profession and gender under it
        const std::size_t name = cell.find('>') + 1;
        cell = cell.substr(name, cell.find("</button>") - name);
      }
      // The value as its exact title gives it, digits only: the cell itself shows it rounded
      // to 万 or 亿.
      const std::string_view tag = std::string_view(row).substr(td, open - td);
      if (const std::size_t title = tag.find("title=\""); title != std::string_view::npos) {
        std::string exact;
        for (std::size_t c = title + 7; c < tag.size() && tag[c] != '"'; ++c) {
          if (tag[c] != ',') exact.push_back(tag[c]);
        }
        cells.push_back(exact);
        continue;
      }
      cells.push_back(DecodeHtml(cell));
    }
    rows.push_back(cells);
  }
  return rows;
}

// The names of one ranking's rows, in order.
inline std::vector<std::string> PageNames(const std::string& dataScript, std::size_t ranking) {
  std::vector<std::string> names;
  const auto all = PageRows(dataScript);
  if (ranking < all.size()) {
    for (const PageRow& row : all[ranking]) names.push_back(row[1]);
  }
  return names;
}

}  // namespace kelvash::testing
