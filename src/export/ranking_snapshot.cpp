/*
 * Turns the computed ranking lists into an ExportSnapshot with UTF-8 texts, ranks and movement.
 * BuildSnapshotAgainst copies each list row by row in list order, then hands the snapshot to
 * MeasureMovement, which has to come last because it compares finished ranks. MeasureMovement can
 * run again on the same snapshot with other baselines, as the export does after recording the
 * computation. Rows are matched with earlier ones by their GBK name bytes, not by the decoded
 * text.
 */
#include "export/ranking_snapshot.h"

#include <string_view>

#include "export/gbk_decoder.h"
#include "ranking/category_rules.h"
#include "ranking/show_ranking.h"

namespace kelvash::web {

namespace {

// The grid's header texts, exactly as the window's display writes them.
class HeaderGrid final : public ranking::IStringGrid {
 public:
  std::array<std::string, ranking::kGridColumnCount> Headers;
  void SetCellText(int column, int row, std::string_view gbkText) override {
    // Cells below the header row or outside the columns are dropped, which also keeps the index
    // within Headers.
    if (row == 0 && column >= 0 && column < ranking::kGridColumnCount) {
      Headers[static_cast<std::size_t>(column)] = DecodeGbkToUtf8(gbkText);
    }
  }
  void SetRowCount(int) override {}
};

std::optional<int> RankThen(const PreviousRanks& ranks, std::size_t ranking, const std::string& name,
                            std::size_t occurrence) {
  // An unlisted name, a missing k-th bearer and a stored rank of 0 all give nullopt, which
  // MovementSince turns into New.
  const auto found = ranks[ranking].find(name);
  if (found == ranks[ranking].end() || occurrence >= found->second.size() || found->second[occurrence] <= 0) {
    return std::nullopt;
  }
  return found->second[occurrence];
}

}  // namespace

// A smaller rank is better, and each branch subtracts so that Places stays positive: 12 to 9 is Up
// 3, 9 to 12 is Down 3.
Movement MovementSince(std::optional<int> previousRank, int rank) {
  if (!previousRank) return {MoveKind::New, 0};
  if (*previousRank == rank) return {MoveKind::Same, 0};
  if (*previousRank > rank) return {MoveKind::Up, *previousRank - rank};
  return {MoveKind::Down, rank - *previousRank};
}

ExportSnapshot BuildSnapshotAgainst(const ranking::RankingLists& lists, const ExportInfo& info,
                                    const MovementBases& bases) {
  ExportSnapshot snapshot;
  snapshot.Info = info;
  // Job and gender texts repeat on every row: decode each code once.
  std::array<std::string, 256> jobs, genders;
  // The counter is an int because a std::uint8_t could never reach 256.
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
    out.TiesByProgress = ranking::TiesByProgress(c);

    const ranking::TQuickPointList& list = lists[c];
    out.Rows.reserve(static_cast<std::size_t>(list.Count()));
    for (std::int32_t p = 0; p < list.Count(); ++p) {
      const ranking::RankEntry& entry = *list.GetData(p);
      ExportRow& row = out.Rows.emplace_back();  // filled in place: no row is moved
      // Competition rank: rows of equal key share the rank of the first of them.
      const bool tiesTheRowAbove =
          p > 0 && ranking::TQuickPointList::CompareKeys(list.GetKey(p - 1), list.GetKey(p)) == 0;
      // Keys 9, 7, 7, 5 give ranks 1, 2, 2, 4. The row being filled is already the last one in
      // out.Rows, so the row above it is at size() - 2.
      row.Rank = tiesTheRowAbove ? out.Rows[out.Rows.size() - 2].Rank : static_cast<int>(p) + 1;
      row.NameGbk = ranking::EntryName(entry);
      row.Name = DecodeGbkToUtf8(row.NameGbk);
      row.Profession = jobs[entry.Job];
      row.Gender = genders[entry.Gender];
      row.Value = entry.Value;
    }
    // A second pass, because a row can be compared with the one below only once that one is
    // filled. Row i still stands for list position i, so GetKey(i) is its key.
    for (std::size_t i = 0; i < out.Rows.size(); ++i) {
      const bool tied = (i > 0 && out.Rows[i - 1].Value == out.Rows[i].Value) ||
                        (i + 1 < out.Rows.size() && out.Rows[i + 1].Value == out.Rows[i].Value);
      if (tied) {
        out.Rows[i].TieBreaker =
            ranking::TieBreakerOf(c, out.Rows[i].Value, list.GetKey(static_cast<std::int32_t>(i)));
      }
    }
  }
  MeasureMovement(snapshot, bases);
  return snapshot;
}

void MeasureMovement(ExportSnapshot& snapshot, const MovementBases& bases) {
  for (std::size_t b = 0; b < kBaselineCount; ++b) snapshot.BaselineTimes[b] = bases[b] ? bases[b]->Time : std::nullopt;
  snapshot.DefaultBaseline =
      bases[static_cast<std::size_t>(Baseline::OneDay)] ? Baseline::OneDay : Baseline::Previous;
  for (std::size_t index = 0; index < snapshot.Rankings.size(); ++index) {
    std::unordered_map<std::string_view, std::size_t> occurrences;
    for (ExportRow& row : snapshot.Rankings[index].Rows) {
      // The count before the increment is the row's place among its namesakes: with earlier ranks
      // {5, 8}, namesakes now at 3 and 8 get Up 2 and Same. The map's keys are views into the
      // rows' own names, which must not change during the loop.
      const std::size_t occurrence = occurrences[row.NameGbk]++;
      for (std::size_t b = 0; b < kBaselineCount; ++b) {
        // Drops what an earlier measurement left for a baseline that is now absent.
        row.Moves[b].reset();
        if (bases[b]) row.Moves[b] = MovementSince(RankThen(bases[b]->Ranks, index, row.NameGbk, occurrence), row.Rank);
      }
    }
  }
}

ExportSnapshot BuildSnapshot(const ranking::RankingLists& lists, const ExportInfo& info,
                             const PreviousRanks& previous) {
  MovementBases bases;
  // Without a time the rows still get their moves, but BaselineTimes stays empty for this
  // baseline.
  bases[static_cast<std::size_t>(Baseline::Previous)] = MovementBase{std::nullopt, previous};
  return BuildSnapshotAgainst(lists, info, bases);
}

}  // namespace kelvash::web
