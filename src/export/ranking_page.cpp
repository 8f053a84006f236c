#include "export/ranking_page.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "export/gbk_decoder.h"
#include "export/rankings_json.h"
#include "export/text_bytes.h"
#include "ranking/compute_rankings.h"

namespace kelvash::web {

namespace {

// No source is allowed but the page's own inline style and script: even a name that somehow got
// past the escaping could not load anything.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'">
<meta name="color-scheme" content="light dark">
<meta name="generator" content="Kelvash">
<title>&#25490;&#34892;&#27036;</title>
<style>
:root{--bg:#f6f7f9;--fg:#1d2129;--muted:#5c6370;--card:#fff;--line:#dfe3e8;--head:#eef1f5;--accent:#c0392b;--tab:#e4e8ee;--up:#c0392b;--down:#1e7d32;--new:#b7791f}
@media (prefers-color-scheme:dark){:root{--bg:#16181c;--fg:#e6e8eb;--muted:#a0a7b1;--card:#1f2228;--line:#343942;--head:#262a31;--accent:#ff7a6b;--tab:#2b3038;--up:#ff7a6b;--down:#5fd17a;--new:#f0b34a}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.5 system-ui,-apple-system,"Segoe UI","Microsoft YaHei","PingFang SC","Noto Sans CJK SC",sans-serif}
header{padding:16px 16px 8px;max-width:980px;margin:0 auto}
h1{margin:0 0 4px;font-size:1.5em}
.time{margin:0 0 12px;color:var(--muted);font-size:.9em}
#search{width:100%;max-width:360px;padding:8px 10px;font:inherit;color:inherit;background:var(--card);border:1px solid var(--line);border-radius:6px}
nav{display:flex;flex-wrap:wrap;gap:6px;padding:8px 16px;max-width:980px;margin:0 auto}
nav button{font:inherit;font-size:.95em;padding:6px 12px;border:1px solid var(--line);border-radius:6px;background:var(--tab);color:inherit;cursor:pointer}
nav button[aria-selected=true]{background:var(--accent);border-color:var(--accent);color:#fff}
nav button .count{opacity:.75;font-size:.85em;margin-left:4px}
main{max-width:980px;margin:0 auto;padding:0 16px 24px}
.scroll{overflow-x:auto;background:var(--card);border:1px solid var(--line);border-radius:8px}
table{border-collapse:collapse;width:100%;min-width:520px}
th,td{padding:6px 10px;border-bottom:1px solid var(--line);text-align:left;white-space:nowrap}
th{background:var(--head);font-weight:600;position:sticky;top:0}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
td.name{white-space:pre}
td.up{color:var(--up)}td.down{color:var(--down)}td.new{color:var(--new)}
.note{color:var(--muted);padding:12px 4px;margin:0}
</style>
</head>
<body>
)";

// The rows are built here from the data above, as text nodes: a name is never parsed as markup,
// and the page carries each value once instead of a tagged cell per value.
constexpr std::string_view kScript = R"(;
  var tabs = document.querySelectorAll('nav button');
  var panels = document.querySelectorAll('main section');
  function cell(row, className, text) {
    var td = document.createElement('td');
    if (className) td.className = className;
    td.textContent = text;
    row.appendChild(td);
  }
  for (var p = 0; p < panels.length; p++) {
    var list = rankings[p] || [];
    var rows = document.createDocumentFragment();
    // Each row is six values: rank, name, profession and gender (as indexes into texts), value, movement.
    for (var i = 0; i + 5 < list.length; i += 6) {
      var tr = document.createElement('tr');
      var move = list[i + 5];
      cell(tr, 'num', String(list[i]));
      cell(tr, 'name', list[i + 1]);
      cell(tr, '', texts[list[i + 2]]);
      cell(tr, '', texts[list[i + 3]]);
      cell(tr, 'num', String(list[i + 4]));
      if (move === null) cell(tr, 'move new', '\u65b0');
      else if (move > 0) cell(tr, 'move up', '\u25b2' + move);
      else if (move < 0) cell(tr, 'move down', '\u25bc' + (-move));
      else cell(tr, 'move', '');
      rows.appendChild(tr);
    }
    panels[p].querySelector('tbody').appendChild(rows);
  }
  function select(index) {
    for (var i = 0; i < tabs.length; i++) {
      var on = i === index;
      tabs[i].setAttribute('aria-selected', on ? 'true' : 'false');
      tabs[i].tabIndex = on ? 0 : -1;
      panels[i].hidden = !on;
    }
  }
  for (var i = 0; i < tabs.length; i++) {
    tabs[i].addEventListener('click', function () { select(Number(this.getAttribute('data-index'))); });
  }
  var search = document.getElementById('search');
  function filter() {
    var wanted = search.value.trim().toLowerCase();
    for (var p = 0; p < panels.length; p++) {
      var rows = panels[p].querySelectorAll('tbody tr');
      var shown = 0;
      for (var r = 0; r < rows.length; r++) {
        var match = wanted === '' || rows[r].cells[1].textContent.toLowerCase().indexOf(wanted) >= 0;
        rows[r].hidden = !match;
        if (match) shown++;
      }
      panels[p].querySelector('.nomatch').hidden = !(wanted !== '' && rows.length > 0 && shown === 0);
      tabs[p].querySelector('.count').textContent = wanted === '' ? '' : '(' + shown + ')';
    }
  }
  search.addEventListener('input', filter);
  if (search.value) filter();
})();
</script>
)";

constexpr std::array<bool, 256> kHtmlSpecial = ControlsAnd("<>&\"'\x7F");

void AppendNumber(std::string& out, std::uint32_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Up as the places gained, down as the places lost (negative), the same place as 0, new as null.
void AppendMovement(std::string& out, const Movement& move) {
  switch (move.Kind) {
    case MoveKind::Up:
      AppendNumber(out, static_cast<std::uint32_t>(move.Places));
      break;
    case MoveKind::Down:
      out.push_back('-');
      AppendNumber(out, static_cast<std::uint32_t>(move.Places));
      break;
    case MoveKind::New:
      out += "null";
      break;
    case MoveKind::Same:
      out.push_back('0');
      break;
  }
}

// UTF-8 text as a script's string literal: a JSON string (which keeps a name from closing the
// script element), with control characters shown as U+FFFD, as the page's own text would.
void AppendScriptString(std::string& out, std::string_view utf8) {
  AppendJsonString(out, utf8, ControlCharacters::Replaced);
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

}  // namespace

void AppendHtml(std::string& out, std::string_view utf8) {
  // Plain runs go in whole; only the few bytes that need it are replaced.
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!kHtmlSpecial[c]) continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Control characters have no place in a page; show that something was there.
      default: out += "\xEF\xBF\xBD";
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
}

std::string HtmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendHtml(out, utf8);
  return out;
}

void RenderRankingPage(const ExportSnapshot& snapshot, std::string& out) {
  std::size_t rows = 0;
  for (const ExportRanking& r : snapshot.Rankings) rows += r.Rows.size();
  out.clear();
  out.reserve(16384 + rows * 48);  // a row takes some 35 bytes: one allocation for the whole page
  out += kHead;

  const std::string time = platform::FormatDateTime(snapshot.Info.ComputedAt);
  const std::string lastComputed = DecodeGbkToUtf8(ranking::kStatusLastComputedPrefix);
  out += "<header>\n<h1>&#25490;&#34892;&#27036;</h1>\n";  // 排行榜
  out += "<p class=\"time\">" + HtmlEscape(lastComputed) + "<time datetime=\"" +
         HtmlEscape(platform::FormatIso8601(snapshot.Info.ComputedAt)) + "\">" + HtmlEscape(time) + "</time></p>\n";
  // 搜索人物名称
  out += "<input type=\"search\" id=\"search\" autocomplete=\"off\" placeholder=\"&#25628;&#32034;&#20154;&#29289;&#21517;&#31216;\" "
         "aria-label=\"&#25628;&#32034;&#20154;&#29289;&#21517;&#31216;\">\n</header>\n";

  out += "<nav role=\"tablist\">\n";
  for (const ExportRanking& r : snapshot.Rankings) {
    const std::string i = std::to_string(r.Index);
    const bool first = r.Index == 0;
    out += "<button type=\"button\" role=\"tab\" id=\"tab-" + i + "\" data-index=\"" + i + "\" aria-controls=\"ranking-" + i +
           "\" aria-selected=\"" + (first ? "true" : "false") + "\" tabindex=\"" + (first ? "0" : "-1") + "\">" +
           HtmlEscape(r.Caption) + "<span class=\"count\"></span></button>\n";
  }
  out += "</nav>\n<main>\n";
  // The rows are built by the script; without it the page says so instead of showing empty tables.
  out += "<noscript><p class=\"note\">&#26174;&#31034;&#25490;&#34892;&#38656;&#35201;&#21551;&#29992; JavaScript</p></noscript>\n";  // 显示排行需要启用

  for (const ExportRanking& r : snapshot.Rankings) {
    const std::string i = std::to_string(r.Index);
    out += "<section id=\"ranking-" + i + "\" role=\"tabpanel\" aria-labelledby=\"tab-" + i + "\" data-key=\"" +
           HtmlEscape(r.Key) + "\"" + (r.Index == 0 ? "" : " hidden") + ">\n<div class=\"scroll\"><table>\n<thead><tr>";
    for (std::size_t col = 0; col < r.Columns.size(); ++col) {
      out += (col == 0 || col + 1 == r.Columns.size()) ? "<th class=\"num\">" : "<th>";
      out += HtmlEscape(r.Columns[col]) + "</th>";
    }
    out += "<th>&#21319;&#38477;</th></tr></thead>\n<tbody></tbody>\n</table></div>\n";  // 升降
    out += "<p class=\"note empty\"" + std::string(r.Rows.empty() ? "" : " hidden") + ">&#26242;&#26080;&#25968;&#25454;</p>\n";  // 暂无数据
    out += "<p class=\"note nomatch\" hidden>&#27809;&#26377;&#25214;&#21040;&#36825;&#20010;&#21517;&#23383;</p>\n";  // 没有找到这个名字
    out += "</section>\n";
  }
  out += "</main>\n<script>\n(function () {\n  var rankings = [";
  std::vector<std::string_view> texts;
  for (const ExportRanking& r : snapshot.Rankings) {
    out += r.Index == 0 ? "\n[" : ",\n[";
    bool first = true;
    for (const ExportRow& row : r.Rows) {
      if (!first) out.push_back(',');
      first = false;
      AppendNumber(out, static_cast<std::uint32_t>(row.Rank));
      out.push_back(',');
      AppendScriptString(out, row.Name);
      out.push_back(',');
      AppendNumber(out, static_cast<std::uint32_t>(TextIndex(texts, row.Profession)));
      out.push_back(',');
      AppendNumber(out, static_cast<std::uint32_t>(TextIndex(texts, row.Gender)));
      out.push_back(',');
      AppendNumber(out, row.Value);
      out.push_back(',');
      AppendMovement(out, *row.Moves[0]);
    }
    out.push_back(']');
  }
  out += "];\n  var texts = [";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out.push_back(',');
    AppendScriptString(out, texts[i]);
  }
  out += ']';
  out += kScript;
  out += "</body>\n</html>\n";
}

std::string RenderRankingPage(const ExportSnapshot& snapshot) {
  std::string out;
  RenderRankingPage(snapshot, out);
  return out;
}

void RenderRankingData(const ExportSnapshot& snapshot, std::string& out) {
  std::string json;
  WriteRankingsJson(snapshot, json);
  out = "window.KELVASH_DATA=";
  out += json;
  out += ";\n";
}

}  // namespace kelvash::web
