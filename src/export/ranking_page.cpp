#include "export/ranking_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "export/gbk_decoder.h"
#include "export/text_bytes.h"
#include "ranking/compute_rankings.h"

namespace kelvash::web {

namespace {

// The data and the script that shows it are fetched only once the first rows are on the screen:
// a phone on a slow network then sees the top of the ranking at once, instead of waiting for the
// whole data file before anything is drawn. A script element works from a file:// page as well.
constexpr std::string_view kDataLoader =
    "requestAnimationFrame(function(){setTimeout(function(){var s=document.createElement('script');"
    "s.src='rankings-data.js';document.body.appendChild(s)},0)})";
static_assert(kDataLoader.find(kPageDataFileName) != std::string_view::npos);

// Scripts only from the page's own folder (rankings-data.js) and the loader above, named by its
// SHA-256 (base64) so that no other inline script can run; requests only to the page's folder (the
// history files), nothing else at all: even a name that somehow got past the escaping could load
// nothing. The style sheet is inline, and so are the heights the script gives to the list's spacers.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'self' 'sha256-gqU/NpnukJFbxM2xK+sa/cXysyvsway2ROHvy3YyE/s='; connect-src 'self'; img-src 'none'; form-action 'none'; base-uri 'none'">
<meta name="color-scheme" content="light dark">
<meta name="generator" content="Kelvash">
)";

// Every row has the same height, so that the list can stand in for the rows out of sight with two
// spacers. On a phone the profession and gender move under the name.
constexpr std::string_view kStyle = R"(<style>
:root{--bg:#f6f7f9;--fg:#1d2129;--muted:#555d69;--card:#fff;--line:#dfe3e8;--head:#eef1f5;--accent:#b8352a;--on-accent:#fff;--tab:#e4e8ee;--up:#b8352a;--down:#1b7530;--new:#8f5600;--focus:#1a5fb4}
@media (prefers-color-scheme:dark){:root{--bg:#16181c;--fg:#e6e8eb;--muted:#a9b0ba;--card:#1f2228;--line:#343942;--head:#262a31;--accent:#ff8a7d;--on-accent:#16181c;--tab:#2b3038;--up:#ff8a7d;--down:#6bd987;--new:#f2b95a;--focus:#8ab4f8}}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--fg);font:15px/1.4 -apple-system,"Segoe UI","Microsoft YaHei","PingFang SC","Noto Sans CJK SC",sans-serif}
.wrap{max-width:980px;margin:0 auto;padding:0 12px}
header{padding-top:12px}
h1{margin:0;font-size:1.4em;overflow-wrap:anywhere}
.time,.basis,.status{margin:2px 0;color:var(--muted);font-size:.88em}
.tools{display:flex;flex-wrap:wrap;gap:8px;margin:8px 0}
input,select,button{font:inherit;color:inherit}
#search{flex:1 1 12em;min-width:0;padding:8px 10px;background:var(--card);border:1px solid var(--line);border-radius:6px}
select,.toggle{padding:8px 10px;background:var(--card);border:1px solid var(--line);border-radius:6px}
.toggle[aria-pressed=true]{background:var(--accent);border-color:var(--accent);color:var(--on-accent)}
:focus-visible{outline:2px solid var(--focus);outline-offset:1px}
nav{display:flex;gap:6px;overflow-x:auto;padding:6px 0 8px;scroll-padding:0 12px;scrollbar-width:thin}
nav button{flex:none;min-height:40px;padding:6px 12px;border:1px solid var(--line);border-radius:6px;background:var(--tab);cursor:pointer;white-space:nowrap}
nav button[aria-selected=true]{background:var(--accent);border-color:var(--accent);color:var(--on-accent)}
main{padding-bottom:24px}
table{width:100%;table-layout:fixed;border-collapse:collapse;background:var(--card)}
th,td{height:48px;padding:0 8px;border-bottom:1px solid var(--line);text-align:left;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
thead th{height:40px;background:var(--head);font-weight:600;position:sticky;top:0;z-index:1}
.rank{width:4.2em}.job{width:5.5em}.sex{width:3.5em}.value{width:8em}.move{width:4.2em}
.num{text-align:right;font-variant-numeric:tabular-nums}
tr.item{cursor:pointer}
tr.item:hover td{background:var(--head)}
.who{display:block;max-width:100%;padding:0;border:0;background:none;text-align:left;white-space:pre;overflow:hidden;text-overflow:ellipsis;cursor:pointer}
.sub{display:none;color:var(--muted);font-size:.8em}
td.up{color:var(--up)}td.down{color:var(--down)}td.new{color:var(--new)}
tr.group th{background:var(--bg);color:var(--muted);font-weight:600}
tr.gap td{height:auto;padding:0;border:0}
.note{color:var(--muted);padding:12px 4px;margin:0}
dialog{width:min(92vw,480px);border:1px solid var(--line);border-radius:10px;background:var(--card);color:var(--fg);padding:12px 14px}
dialog::backdrop{background:rgba(0,0,0,.45)}
.dialog-head{display:flex;align-items:center;gap:8px}
.dialog-head h2{flex:1;margin:0;font-size:1.1em;white-space:pre;overflow:hidden;text-overflow:ellipsis}
.dialog-head button{min-width:44px;min-height:44px;border:1px solid var(--line);border-radius:6px;background:var(--tab)}
svg{display:block;width:100%;height:auto}
svg text{fill:var(--muted);font-size:11px}
svg .axis{stroke:var(--line)}
svg .line{fill:none;stroke:var(--accent);stroke-width:2}
svg .dot{fill:var(--accent)}
@media (max-width:599px){.wrap{padding:0 6px}th,td{padding:0 5px}.rank{width:3.4em}.value{width:6.6em}.move{width:3.6em}.sub{display:block}
th.job,th.sex{width:0;padding:0}td.job,td.sex{padding:0;font-size:0}}
</style>
</head>
<body>
)";

constexpr std::array<bool, 256> kHtmlSpecial = ControlsAnd("<>&\"'\x7F");

// The labels of the baselines in the chooser and in the sentence under it.
constexpr std::array<std::string_view, kBaselineCount> kBaselineChoice = {
    "&#19978;&#27425;", "1&#22825;", "7&#22825;"};  // 上次, 1天, 7天
constexpr std::array<std::string_view, kBaselineCount> kBaselineSince = {
    "&#19978;&#27425;&#35745;&#31639;", "1&#22825;&#21069;", "7&#22825;&#21069;"};  // 上次计算, 1天前, 7天前

std::string MinutesOf(const platform::LocalDateTime& t) { return platform::FormatDateTime(t).substr(0, 16); }

void AppendHeaderRow(std::string& out, const ExportRanking& r) {
  // rank, name, profession, gender, value: the window's own header texts; then 升降
  static constexpr std::array<std::string_view, ranking::kGridColumnCount> kClasses = {
      "num rank", "name", "job", "sex", "num value"};
  out += "<thead><tr>";
  for (std::size_t col = 0; col < r.Columns.size(); ++col) {
    out += "<th scope=\"col\" class=\"";
    out += kClasses[col];
    out += "\">";
    AppendHtml(out, r.Columns[col]);
    out += "</th>";
  }
  out += "<th scope=\"col\" class=\"move\">&#21319;&#38477;</th></tr></thead>\n";
}

// One row as the script builds it too, cell for cell: the rows that the script later puts in
// their place do not move the page.
void AppendRow(std::string& out, const ExportRanking& r, std::size_t i, Baseline baseline) {
  const ExportRow& row = r.Rows[i];
  out += "<tr class=\"item\" data-r=\"" + std::to_string(r.Index) + "\" data-i=\"" + std::to_string(i) +
         "\"><td class=\"num rank\">" + std::to_string(row.Rank) + "</td><td class=\"name\"><button type=\"button\" class=\"who\">";
  AppendHtml(out, ShownName(row.Name));
  out += "</button><span class=\"sub\">";
  AppendHtml(out, row.Profession);
  out += ' ';
  AppendHtml(out, row.Gender);
  out += "</span></td><td class=\"job\">";
  AppendHtml(out, row.Profession);
  out += "</td><td class=\"sex\">";
  AppendHtml(out, row.Gender);
  out += "</td><td class=\"num value\">" + std::to_string(row.Value) + "</td>";
  const MovementCell move = MovementCellOf(row.Moves[static_cast<std::size_t>(baseline)]);
  out += "<td class=\"";
  out += move.Class;
  out += "\">" + move.Text + "</td></tr>\n";
}

void AppendBaselineChooser(std::string& out, const ExportSnapshot& snapshot) {
  const auto chosen = static_cast<std::size_t>(snapshot.DefaultBaseline);
  std::string options;
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (!snapshot.BaselineTimes[b]) continue;
    options += "<option value=\"" + std::to_string(b) + "\"" + (b == chosen ? " selected" : "") + ">";
    options += kBaselineChoice[b];
    options += "</option>";
  }
  if (options.empty()) return;  // the first computation: nothing to compare with
  // 升降对比
  out += "<select id=\"baseline\" aria-label=\"&#21319;&#38477;&#23545;&#27604;\" disabled>" + options + "</select>\n";
}

void AppendBaselineSentence(std::string& out, const ExportSnapshot& snapshot) {
  const auto b = static_cast<std::size_t>(snapshot.DefaultBaseline);
  out += "<p class=\"basis\" id=\"basis\">";
  if (HasMovement(snapshot, b)) {
    // 升降:与 1天前 (2026-12-15 14:00) 相比
    out += "&#21319;&#38477;&#65306;&#19982; ";
    out += kBaselineSince[b];
    if (snapshot.BaselineTimes[b]) out += " (" + HtmlEscape(MinutesOf(*snapshot.BaselineTimes[b])) + ")";
    out += " &#30456;&#27604;";
  } else {
    out += "&#39318;&#27425;&#35745;&#31639;&#65292;&#26242;&#26080;&#21319;&#38477;";  // 首次计算,暂无升降
  }
  out += "</p>\n";
}

}  // namespace

bool HasMovement(const ExportSnapshot& snapshot, std::size_t baseline) {
  if (snapshot.BaselineTimes[baseline]) return true;
  // Without a time the baseline counts as known when its movement was measured all the same.
  return std::any_of(snapshot.Rankings.begin(), snapshot.Rankings.end(), [baseline](const ExportRanking& r) {
    return std::any_of(r.Rows.begin(), r.Rows.end(), [baseline](const ExportRow& row) { return row.Moves[baseline].has_value(); });
  });
}

MovementCell MovementCellOf(const std::optional<Movement>& move) {
  if (!move) return {"", "move"};
  switch (move->Kind) {
    case MoveKind::Up: return {"\xE2\x96\xB2" + std::to_string(move->Places), "move up"};
    case MoveKind::Down: return {"\xE2\x96\xBC" + std::to_string(move->Places), "move down"};
    case MoveKind::New: return {"\xE6\x96\xB0", "move new"};
    case MoveKind::Same: break;
  }
  return {"", "move"};
}

std::string ShownName(std::string_view utf8) {
  if (utf8.empty()) return std::string(kNamelessName);
  std::string shown;
  shown.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\xEF\xBF\xBD";
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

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
  out.clear();
  out.reserve(32768);
  out += kHead;
  const std::string title = HtmlEscape(snapshot.Info.Title);
  out += "<title>" + title + "</title>\n";
  out += kStyle;

  const std::string time = platform::FormatDateTime(snapshot.Info.ComputedAt);
  const std::string lastComputed = DecodeGbkToUtf8(ranking::kStatusLastComputedPrefix);
  out += "<header class=\"wrap\">\n<h1>" + title + "</h1>\n";
  out += "<p class=\"time\">" + HtmlEscape(lastComputed) + "<time datetime=\"" +
         HtmlEscape(platform::FormatIso8601(snapshot.Info.ComputedAt)) + "\">" + HtmlEscape(time) + "</time></p>\n";
  out += "<div class=\"tools\">\n";
  // 搜索人物名称(所有排行)
  out += "<input type=\"search\" id=\"search\" autocomplete=\"off\" disabled "
         "placeholder=\"&#25628;&#32034;&#20154;&#29289;&#21517;&#31216;\" "
         "aria-label=\"&#22312;&#25152;&#26377;&#25490;&#34892;&#20013;&#25628;&#32034;&#20154;&#29289;&#21517;&#31216;\">\n";
  AppendBaselineChooser(out, snapshot);
  // 飙升榜
  out += "<button type=\"button\" class=\"toggle\" id=\"climbers\" aria-pressed=\"false\" disabled>&#39129;&#21319;&#27036;</button>\n";
  out += "</div>\n";
  AppendBaselineSentence(out, snapshot);
  out += "</header>\n";

  // One compact row of tabs, scrolling sideways on a phone.
  out += "<nav class=\"wrap\" role=\"tablist\" id=\"tabs\" aria-label=\"&#25490;&#34892;&#27036;\">\n";  // 排行榜
  for (const ExportRanking& r : snapshot.Rankings) {
    const std::string i = std::to_string(r.Index);
    const bool first = r.Index == 0;
    out += "<button type=\"button\" role=\"tab\" id=\"tab-" + i + "\" data-index=\"" + i +
           "\" aria-controls=\"panel\" aria-selected=\"" + (first ? "true" : "false") + "\" tabindex=\"" +
           (first ? "0" : "-1") + "\">" + HtmlEscape(r.Caption) + "</button>\n";
  }
  out += "</nav>\n<main class=\"wrap\">\n";

  const ExportRanking& shown = snapshot.Rankings[0];
  // 正在加载全部排行…; without the script the page says what it needs instead.
  out += "<p class=\"status\" id=\"status\" role=\"status\">&#27491;&#22312;&#21152;&#36733;&#20840;&#37096;&#25490;&#34892;&#8230;</p>\n";
  out += "<noscript><p class=\"note\">&#26174;&#31034;&#20840;&#37096;&#25490;&#34892;&#38656;&#35201;&#21551;&#29992; JavaScript</p></noscript>\n";  // 显示全部排行需要启用
  out += "<div id=\"panel\" role=\"tabpanel\" aria-labelledby=\"tab-0\">\n<table id=\"board\">\n";
  AppendHeaderRow(out, shown);
  out += "<tbody id=\"rows\">\n";
  for (std::size_t i = 0; i < shown.Rows.size() && i < kPageFirstRows; ++i) {
    AppendRow(out, shown, i, snapshot.DefaultBaseline);
  }
  out += "</tbody>\n</table>\n";
  out += "<p class=\"note\" id=\"empty\"" + std::string(shown.Rows.empty() ? "" : " hidden") +
         ">&#26242;&#26080;&#25968;&#25454;</p>\n</div>\n</main>\n";  // 暂无数据

  // A character's rank over the last days, drawn when a row is opened.
  out += "<dialog id=\"history\" aria-labelledby=\"history-title\">\n<div class=\"dialog-head\"><h2 id=\"history-title\"></h2>"
         "<button type=\"button\" id=\"history-close\" aria-label=\"&#20851;&#38381;\">&#215;</button></div>\n"  // 关闭 ×
         "<p class=\"note\" id=\"history-note\" role=\"status\"></p>\n<div id=\"chart\"></div>\n</dialog>\n";
  out += "<script>";
  out += kDataLoader;
  out += "</script>\n</body>\n</html>\n";
}

std::string RenderRankingPage(const ExportSnapshot& snapshot) {
  std::string out;
  RenderRankingPage(snapshot, out);
  return out;
}

}  // namespace kelvash::web
