#pragma once
// The players' ranking page: index.html, small, with the first rows of the default ranking in its
// HTML so that a phone shows them at once, and rankings-data.js beside it holding every ranking's
// rows and the script that shows them. The page asks for nothing outside its folder; every text
// from the database is escaped, and the script puts names in as text, never as markup.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/ranking_snapshot.h"

namespace kelvash::web {

// The rows of the default ranking that index.html carries itself: a tall phone's screenful. The
// fewer rows the first layout has, the sooner a phone can answer a tap.
inline constexpr std::size_t kPageFirstRows = 16;

std::string RenderRankingPage(const ExportSnapshot& snapshot);
// The same into `out`, replacing what it held: one buffer can serve both files in turn.
void RenderRankingPage(const ExportSnapshot& snapshot, std::string& out);

// rankings-data.js beside the page: every ranking's rows as script data, which the page loads after
// it has shown its first rows (a <script src> works from a file as well as over http).
inline constexpr std::string_view kPageDataFileName = "rankings-data.js";
void RenderRankingData(const ExportSnapshot& snapshot, std::string& out);

// A value as the page shows it (UTF-8): up to 9999 as it is, then in 万 or 亿 with its first four
// digits (or `digits` of them), cut ("572万", "1.234亿"); and exactly, its digits grouped by three
// ("5,720,000"). The page's script (page_text.js) writes the same texts for the rows it builds.
std::string ValueText(std::uint32_t value, int digits = 4);
// The same in three: the text with four digits but without its unit, the digits past four, the
// unit (5720001 with seven: "572", ".0001", "万").
struct ValueTextParts {
  std::string Four, More, Unit;
};
ValueTextParts ValueParts(std::uint32_t value, int digits);
// The digits each row's value is shown with: 4, or where neighbouring rows' four digits look alike
// but their values differ, as many as tell the values of that run of rows apart (572.0009万,
// 572.0001万), so that every rank is explained by what is shown; on a phone the value's column
// keeps four digits, and such a row shows its exact value under its name. Equal values keep
// equal texts.
std::vector<int> ValueDigits(const std::vector<ExportRow>& rows);
std::string ExactValueText(std::uint32_t value);
// The line under the computation's time that says when the plug-in's schedule computes next
// (UTF-8): 下次更新 06:00 when that is within a day of the computation, else with the date,
// 下次更新 12-20 06:00. The page's script writes the same (page_text.js) and shows it until then.
std::string NextComputationText(const platform::LocalDateTime& computed, const platform::LocalDateTime& next);
// What a ranking calls its tie-breaker on a row (进度, the level-progress counter, or Lv), and the
// row's line under its value that shows it: 进度 123, Lv 150.
std::string_view TieLabel(const ExportRanking& r);
std::string TieText(const ExportRanking& r, std::uint32_t tieBreaker);

// A character's name as the page, its data and the history files all show it, so that the chart
// finds a row's history by it: control characters and DEL as U+FFFD, and an empty name as
// （无名）, so that its row still says something and its button has a name.
std::string ShownName(std::string_view utf8);
inline constexpr std::string_view kNamelessName = "\xEF\xBC\x88\xE6\x97\xA0\xE5\x90\x8D\xEF\xBC\x89";  // （无名）

// UTF-8 text as HTML character data or attribute value.
std::string HtmlEscape(std::string_view utf8);
void AppendHtml(std::string& out, std::string_view utf8);

// What the page shows in a row's movement cell: "▲3", "▼1", "新" or nothing (UTF-8), and the
// cell's class ("move up", ...). Rows without that baseline show nothing.
struct MovementCell {
  std::string Text;
  std::string_view Class;
};
// Whether the export measured any movement against `baseline` (its time known, or rows measured).
bool HasMovement(const ExportSnapshot& snapshot, std::size_t baseline);

MovementCell MovementCellOf(const std::optional<Movement>& move);

}  // namespace kelvash::web
