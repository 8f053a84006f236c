#pragma once
// index.html: one self-contained page of the fourteen rankings for players. Styles and script
// are inline and the page asks for nothing from the network; every text from the database is
// escaped, so a name shows as text whatever it holds.

#include <string>
#include <string_view>

#include "export/ranking_snapshot.h"

namespace kelvash::web {

std::string RenderRankingPage(const ExportSnapshot& snapshot);
// The same into `out`, replacing what it held: one buffer can serve both files in turn.
void RenderRankingPage(const ExportSnapshot& snapshot, std::string& out);

// rankings-data.js beside the page: every ranking's rows as script data, which the page loads after
// it has shown its first rows (a <script src> works from a file as well as over http).
inline constexpr std::string_view kPageDataFileName = "rankings-data.js";
void RenderRankingData(const ExportSnapshot& snapshot, std::string& out);

// UTF-8 text as HTML character data or attribute value.
std::string HtmlEscape(std::string_view utf8);

}  // namespace kelvash::web
