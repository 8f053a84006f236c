#include "export/ranking_snapshot.h"

#include "export/gbk_decoder.h"
#include "ranking/show_ranking.h"

namespace kelvash::web {

namespace {

// The grid's header texts, exactly as the window's display writes them.
class HeaderGrid final : public ranking::IStringGrid {
 public:
  std::array<std::string, ranking::kGridColumnCount> Headers;
  void SetCellText(int column, int row, std::string_view gbkText) override {
    if (row == 0 && column >= 0 && column < ranking::kGridColumnCount) {
      Headers[static_cast<std::size_t>(column)] = DecodeGbkToUtf8(gbkText);
    }
  }
  void SetRowCount(int) override {}
};

}  // namespace

Movement MovementSince(std::optional<int> previousRank, int rank) {
  if (!previousRank) return {MoveKind::New, 0};
  if (*previousRank == rank) return {MoveKind::Same, 0};
  if (*previousRank > rank) return {MoveKind::Up, *previousRank - rank};
  return {MoveKind::Down, rank - *previousRank};
}

ExportSnapshot BuildSnapshot(const ranking::RankingLists& lists, const ExportInfo& info,
                             const PreviousRanks& previous) {
  ExportSnapshot snapshot;
  snapshot.Info = info;
  // Job and gender texts repeat on every row: decode each code once.
  std::array<std::string, 256> jobs, genders;
  for (int code = 0; code < 256; ++code) {
    jobs[static_cast<std::size_t>(code)] = DecodeGbkToUtf8(ranking::JobText(static_cast<std::uint8_t>(code)));
    genders[static_cast<std::size_t>(code)] = DecodeGbkToUtf8(ranking::GenderText(static_cast<std::uint8_t>(code)));
  }
  HeaderGrid headers;
  ranking::RankingLists empty;
  for (const ranking::RankingCategory c : ranking::kAllCategories) {
    const auto index = static_cast<std::size_t>(ranking::Index(c));
    ExportRanking& out = snapshot.Rankings[index];
    out.Index = ranking::Index(c);
    out.Key = std::string(ranking::CategoryName(c));
    out.Caption = DecodeGbkToUtf8(ranking::TabCaption(c));
    ranking::ShowRanking(empty, out.Index, headers);
    out.Columns = headers.Headers;

    const ranking::TQuickPointList& list = lists[c];
    const auto& before = previous[index];
    out.Rows.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t p = 0; p < list.Count(); ++p) {
      const ranking::RankEntry& entry = *list.GetData(p);
      ExportRow& row = out.Rows.emplace_back();  // filled in place: no row is moved
      row.Rank = static_cast<int>(p) + 1;
      row.NameGbk = ranking::EntryName(entry);
      row.Name = DecodeGbkToUtf8(row.NameGbk);
      row.Profession = jobs[entry.Job];
      row.Gender = genders[entry.Gender];
      row.Value = entry.Value;
      const auto found = before.find(row.NameGbk);
      row.Moves[static_cast<std::size_t>(Baseline::Previous)] =
          MovementSince(found == before.end() ? std::nullopt : std::optional<int>(found->second), row.Rank);
    }
  }
  return snapshot;
}

}  // namespace kelvash::web
