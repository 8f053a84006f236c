#pragma once
// history/<index>.json: each character's rank at the last computation of each of the last 90 days
// before the newest computation's day, for the page's rank chart (layout beside
// kHistoryFolderName in web_export.h). Today's point is not in it: the page takes it from its
// data, which every computation writes anyway. So a file only changes once a day, and the export
// replaces it only then.

#include <string>
#include <string_view>
#include <vector>

#include "export/rank_history.h"
#include "export/ranking_snapshot.h"

namespace kelvash::web {

// `history` holds the current computation as its newest.
void WriteHistoryJson(const RankHistory& history, int index, std::string& out);
// The start of a file that WriteHistoryJson wrote, up to and with its digest of the rest: two
// files with the same head and size hold the same.
std::string_view HistoryFileHead(std::string_view file);

// For each of the current ranking's rows, which of its shown name's arrays in the history file is
// its own (-1 for none): empty where the k-th row bearing a shown name is simply that name's k-th
// array, which is so unless two characters' name bytes read the same on the page.
std::vector<int> HistoryArraysOfRows(const RankHistory& history, const ExportRanking& current);

}  // namespace kelvash::web
