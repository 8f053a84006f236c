#include "export/ranking_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "export/gbk_decoder.h"
#include "export/history_time.h"
#include "export/page/ranking_page_css.h"
#include "export/page/ranking_page_html.h"
#include "export/text_bytes.h"
#include "ranking/compute_rankings.h"

namespace kelvash::web {

namespace {

// The page's markup with a {{name}} for each part this file fills in, and its style.
//
// The one inline script fetches the data and the script that shows it only once the first rows are
// on the screen: a phone on a slow network then sees the top of the ranking at once, instead of
// waiting for the whole data file before anything is drawn (a script element works from a file://
// page as well). The policy admits scripts only from the page's own folder and that inline one,
// named by its SHA-256 (base64), so that no other inline script can run; requests only to the
// page's folder (the history files), nothing else at all: even a name that somehow got past the
// escaping could load nothing. The style sheet is inline, and so are the heights the script gives
// to the list's spacers.
static_assert(kRankingPageHtml.find(kPageDataFileName) != std::string_view::npos);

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
void AppendRow(std::string& out, const ExportRanking& r, std::size_t i, Baseline baseline, int digits) {
  const ExportRow& row = r.Rows[i];
  out += "<tr class=\"item\" data-r=\"" + std::to_string(r.Index) + "\" data-i=\"" + std::to_string(i) +
         "\"><td class=\"num rank\">" + std::to_string(row.Rank) + "</td><td class=\"name\"><button type=\"button\" class=\"who\">";
  AppendHtml(out, ShownName(row.Name));
  out += "</button><span class=\"sub\">";
  // On a phone, a value that four digits do not tell from its neighbours' exactly, under the name.
  if (digits > 4) out += "<span class=\"exact\">" + ExactValueText(row.Value) + " &#183; </span>";
  AppendHtml(out, row.Profession);
  out += ' ';
  AppendHtml(out, row.Gender);
  out += "</span></td><td class=\"job\">";
  AppendHtml(out, row.Profession);
  out += "</td><td class=\"sex\">";
  AppendHtml(out, row.Gender);
  out += "</td><td class=\"num value\" title=\"" + ExactValueText(row.Value) + "\">";
  // The digits that tell it from a neighbour that looks alike in four, where there is room.
  const ValueTextParts parts = ValueParts(row.Value, digits);
  out += parts.More.empty() ? parts.Four + parts.Unit : parts.Four + "<span class=\"more\">" + parts.More + "</span>" + parts.Unit;
  if (row.TieBreaker) {
    out += "<span class=\"tie\"><span class=\"tie-label\">";
    out += TieLabel(r);
    out += " </span>" + std::to_string(*row.TieBreaker) + "</span>";
  }
  out += "</td>";
  const MovementCell move = MovementCellOf(row.Moves[static_cast<std::size_t>(baseline)]);
  out += "<td class=\"";
  out += move.Class;
  out += "\">" + move.Text + "</td></tr>\n";
}

// How wide a text is in tenths of an em, as the script counts it (page_text.js): an ASCII character
// 0.64 em, any other a full em.
int Tenths(std::string_view utf8) {
  int n = 0;
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) n += 64;
    else if ((c & 0xC0) != 0x80) n += 100;
  }
  return (n + 9) / 10;
}

// The table's style that sizes its rank, value and movement columns to their widest text, as the
// script does for what it shows: the script's first rows then keep these widths.
void AppendColumnWidths(std::string& out, const ExportRanking& r, Baseline baseline, const std::vector<int>& digits) {
  int rank = Tenths(r.Columns[0]), value = Tenths(r.Columns[4]);
  int move = Tenths("\xE5\x8D\x87\xE9\x99\x8D");  // 升降
  int phone = value;   // the value's on a phone, with four digits
  int narrow = value;  // the value's on the narrowest screens, where a tie-breaker shows its number alone
  // The tie-breaker's line is in smaller type (0.8 em): counted as the digits as wide as it.
  auto small = [](std::string_view text) { return Tenths(std::string(static_cast<std::size_t>(Tenths(text) + 7) / 8, '0')); };
  for (std::size_t i = 0; i < r.Rows.size(); ++i) {
    const ExportRow& row = r.Rows[i];
    rank = std::max(rank, Tenths(std::to_string(row.Rank)));
    value = std::max(value, Tenths(ValueText(row.Value, digits[i])));
    phone = std::max(phone, Tenths(ValueText(row.Value)));
    narrow = std::max(narrow, Tenths(ValueText(row.Value)));
    if (row.TieBreaker) {
      value = std::max(value, small(TieText(r, *row.TieBreaker)));
      phone = std::max(phone, small(TieText(r, *row.TieBreaker)));
      narrow = std::max(narrow, small(std::to_string(*row.TieBreaker)));
    }
    move = std::max(move, Tenths(MovementCellOf(row.Moves[static_cast<std::size_t>(baseline)]).Text));
  }
  auto em = [](int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "em"; };
  out += " style=\"--rank:" + em(rank) + ";--value:" + em(value) + ";--move:" + em(move) + ";--value-p:" + em(phone) +
         ";--value-n:" + em(narrow) + "\"";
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

// Copies `skeleton` to `out`, calling `fill` in place of each {{name}} in it.
void FillPageSkeleton(std::string_view skeleton, std::string& out,
                      const std::function<void(std::string_view name)>& fill) {
  for (;;) {
    const std::size_t open = skeleton.find("{{");
    if (open == std::string_view::npos) break;
    const std::size_t close = skeleton.find("}}", open);
    if (close == std::string_view::npos) break;
    out.append(skeleton.data(), open);
    fill(skeleton.substr(open + 2, close - open - 2));
    skeleton.remove_prefix(close + 2);
  }
  out.append(skeleton.data(), skeleton.size());
}

}  // namespace

ValueTextParts ValueParts(std::uint32_t value, int shownDigits) {
  const std::string digits = std::to_string(value);
  if (digits.size() <= 4) return {digits, "", ""};
  const std::size_t unit = digits.size() > 8 ? 8 : 4;
  const std::size_t whole = digits.size() - unit;
  const auto fraction = [&](std::size_t n) {
    std::string f = digits.substr(whole, std::max(n, whole) - whole);
    while (!f.empty() && f.back() == '0') f.pop_back();
    return f.empty() ? f : "." + f;
  };
  const std::string four = fraction(4);
  const std::string more = shownDigits > 4 ? fraction(static_cast<std::size_t>(shownDigits)) : four;
  return {digits.substr(0, whole) + four, more.substr(four.size()), unit == 8 ? "\xE4\xBA\xBF" : "\xE4\xB8\x87"};  // 亿, 万
}

std::string ValueText(std::uint32_t value, int digits) {
  const ValueTextParts parts = ValueParts(value, digits);
  return parts.Four + parts.More + parts.Unit;
}

std::vector<int> ValueDigits(const std::vector<ExportRow>& rows) {
  std::vector<int> digits(rows.size(), 4);
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i + 1;
    int need = 4;
    const std::string text = ValueText(rows[i].Value);
    for (; j < rows.size() && ValueText(rows[j].Value) == text; ++j) {
      if (rows[j].Value == rows[j - 1].Value) continue;
      const std::string a = std::to_string(rows[j - 1].Value), b = std::to_string(rows[j].Value);
      std::size_t d = 0;
      while (d < a.size() && d < b.size() && a[d] == b[d]) ++d;
      need = std::max(need, static_cast<int>(d) + 1);
    }
    for (std::size_t k = i; k < j; ++k) digits[k] = need;
    i = j;
  }
  return digits;
}

std::string NextComputationText(const platform::LocalDateTime& computed, const platform::LocalDateTime& next) {
  const std::string minute = platform::FormatDateTime(next).substr(0, 16);
  // 下次更新
  return "\xE4\xB8\x8B\xE6\xAC\xA1\xE6\x9B\xB4\xE6\x96\xB0 " +
         (UtcSeconds(next) - UtcSeconds(computed) < 24 * 60 * 60 ? minute.substr(11) : minute.substr(5));
}

std::string ExactValueText(std::uint32_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string_view TieLabel(const ExportRanking& r) {
  return r.TiesByProgress ? "\xE8\xBF\x9B\xE5\xBA\xA6" : "Lv";  // 进度
}

std::string TieText(const ExportRanking& r, std::uint32_t tieBreaker) {
  return std::string(TieLabel(r)) + " " + std::to_string(tieBreaker);
}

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
  const std::string title = HtmlEscape(snapshot.Info.Title);
  const ExportRanking& shown = snapshot.Rankings[0];
  const std::vector<int> digits = ValueDigits(shown.Rows);
  FillPageSkeleton(kRankingPageHtml, out, [&](std::string_view name) {
    if (name == "title") {
      out += title;
    } else if (name == "style") {
      out += kRankingPageCss;
    } else if (name == "computed") {
      // 上次计算:<time>
      out += HtmlEscape(DecodeGbkToUtf8(ranking::kStatusLastComputedPrefix));
      out += "<time datetime=\"" + HtmlEscape(platform::FormatIso8601(snapshot.Info.ComputedAt)) + "\">" +
             HtmlEscape(platform::FormatDateTime(snapshot.Info.ComputedAt)) + "</time>";
    } else if (name == "next") {
      // Its own line under the time, laid out from the start and shown by the script while the
      // time is still to come.
      if (snapshot.Info.NextComputation) {
        out += "<p class=\"time pending\" id=\"next\">" +
               HtmlEscape(NextComputationText(snapshot.Info.ComputedAt, *snapshot.Info.NextComputation)) + "</p>\n";
      }
    } else if (name == "baseline-chooser") {
      AppendBaselineChooser(out, snapshot);
    } else if (name == "baseline-sentence") {
      AppendBaselineSentence(out, snapshot);
    } else if (name == "tabs") {
      // One compact row of tabs, scrolling sideways on a phone.
      for (const ExportRanking& r : snapshot.Rankings) {
        const std::string i = std::to_string(r.Index);
        const bool first = r.Index == 0;
        out += "<button type=\"button\" role=\"tab\" id=\"tab-" + i + "\" data-index=\"" + i +
               "\" aria-controls=\"panel\" aria-selected=\"" + (first ? "true" : "false") + "\" tabindex=\"" +
               (first ? "0" : "-1") + "\">" + HtmlEscape(r.Caption) + "</button>\n";
      }
    } else if (name == "header-row") {
      AppendHeaderRow(out, shown);
    } else if (name == "rows") {
      for (std::size_t i = 0; i < shown.Rows.size() && i < kPageFirstRows; ++i) {
        AppendRow(out, shown, i, snapshot.DefaultBaseline, digits[i]);
      }
    } else if (name == "board-style") {
      AppendColumnWidths(out, shown, snapshot.DefaultBaseline, digits);
    } else if (name == "empty-hidden") {
      if (!shown.Rows.empty()) out += " hidden";
    }
  });
}

std::string RenderRankingPage(const ExportSnapshot& snapshot) {
  std::string out;
  RenderRankingPage(snapshot, out);
  return out;
}

}  // namespace kelvash::web
