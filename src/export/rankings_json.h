#pragma once
// rankings.json: what the web export computed, for the operator's own pages and scripts. The
// program never reads it back: the history store is the movement's only base.

#include <optional>
#include <string>
#include <string_view>

#include "export/ranking_snapshot.h"

namespace kelvash::web {

inline constexpr std::string_view kRankingsFormat = "kelvash-rankings";

std::string WriteRankingsJson(const ExportSnapshot& snapshot);
// The same into `out`, replacing what it held: one buffer can serve both files in turn.
void WriteRankingsJson(const ExportSnapshot& snapshot, std::string& out);

// JSON string literal of UTF-8 text, quotes included. Characters that could close a surrounding
// HTML element (<, >, &) and the line separators are escaped too.
std::string JsonString(std::string_view utf8);

const char* MovementName(MoveKind kind);
// Control characters (and DEL) are escaped, or, for text shown in the page, replaced by U+FFFD
// as the page shows them in its own text.
enum class ControlCharacters { Escaped, Replaced };
void AppendJsonString(std::string& out, std::string_view utf8, ControlCharacters controls = ControlCharacters::Escaped);

}  // namespace kelvash::web
