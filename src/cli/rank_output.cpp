/*
 * Writes finished ranking lists to a stream as aligned tables, JSON or raw blocks. Names and
 * captions arrive in GBK; tables and JSON convert them to UTF-8 while writing, and blocks go out
 * as the server link builds them. A table is first drawn into an in-memory grid through
 * ShowRanking, then measured and printed. Stream failures are not reported here, so the caller has
 * to test the stream afterwards.
 */
#include "cli/rank_output.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/rank_messages.h"
#include "platform/text_codec.h"
#include "ranking/show_ranking.h"
#include "serverlink/ranking_block.h"

namespace kelvash::cli {

namespace {

using ranking::RankingCategory;

// Collects what the plug-in's grid would show.
class TextGrid final : public ranking::IStringGrid {
 public:
  void SetCellText(int column, int row, std::string_view gbkText) override {
    // A cell may arrive before the row count is set, so its row is added when needed. The column
    // is not checked and must be below kGridColumnCount.
    if (static_cast<std::size_t>(row) >= rows_.size()) rows_.resize(static_cast<std::size_t>(row) + 1);
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::string(gbkText);
  }
  void SetRowCount(int rows) override { rows_.resize(static_cast<std::size_t>(rows)); }
  const std::vector<std::array<std::string, ranking::kGridColumnCount>>& Rows() const { return rows_; }

 private:
  std::vector<std::array<std::string, ranking::kGridColumnCount>> rows_;
};

// Names come from the database: keep terminal control bytes out of the output.
std::string PrintableUtf8(std::string_view gbk) {
  std::string text = platform::GbkToUtf8(gbk);
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and pass. One byte is replaced by
    // one, so the text still fits the width measured for it.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return text;
}

// In GBK a two-byte character is two columns wide on a terminal and an ASCII byte one, so the
// byte count is the width.
void WriteCategoryTable(const ranking::RankingLists& lists, RankingCategory c, platform::UiLanguage language,
                        std::ostream& out) {
  TextGrid grid;
  ranking::ShowRanking(lists, ranking::Index(c), grid);
  const auto count = lists[c].Count();
  out << Message(language, count == 1 ? MessageId::TableHeadingOneEntry : MessageId::TableHeadingEntries,
                 {{"caption", PrintableUtf8(ranking::TabCaption(c))},
                  {"name", std::string(ranking::CategoryName(c))},
                  {"count", std::to_string(count)}})
      << '\n';

  const auto& rows = grid.Rows();
  // An empty list prints row 0 alone, however many rows the grid was given, so ShowRanking has to
  // have filled that row.
  const std::size_t shown = count == 0 ? 1 : rows.size();
  std::array<std::size_t, ranking::kGridColumnCount> width{};
  for (std::size_t r = 0; r < shown; ++r) {
    // Measured before the conversion to UTF-8: two Chinese characters are 4 bytes in GBK and 4
    // columns wide, but would count as 6 bytes in UTF-8.
    for (std::size_t col = 0; col < width.size(); ++col) width[col] = std::max(width[col], rows[r][col].size());
  }
  for (std::size_t r = 0; r < shown; ++r) {
    std::string line;
    for (std::size_t col = 0; col < width.size(); ++col) {
      const std::string& cell = rows[r][col];
      const bool rightAligned = (col == 0 || col == 4) && r > 0;
      const std::string pad(width[col] - cell.size(), ' ');
      if (col > 0) line += "  ";
      line += rightAligned ? pad + PrintableUtf8(cell) : PrintableUtf8(cell) + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  if (count == 0) out << Message(language, MessageId::TableNoEntries) << '\n';
}

// Expects UTF-8: bytes from 0x80 up are copied unchanged. A control byte becomes a four-digit
// escape, so 0x1F ends in 001f.
std::string JsonString(std::string_view utf8) {
  std::string text = "\"";
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (u < 0x20 || u == 0x7F) {
      static const char* const hex = "0123456789abcdef";
      text += "\\u00";
      text += hex[u >> 4];
      text += hex[u & 0xF];
    } else {
      text += c;
    }
  }
  return text + '"';
}

// Two digits for a byte, high half first: 0xB0 gives b0. The cast to unsigned char keeps the index
// within 0 to 15 where char is signed.
std::string Hex(std::string_view bytes) {
  static const char* const digits = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    text += digits[u >> 4];
    text += digits[u & 0xF];
  }
  return text;
}

}  // namespace

void WriteTable(const ranking::RankingLists& lists, std::optional<int> category, platform::UiLanguage language,
                std::ostream& out) {
  bool first = true;
  for (RankingCategory c : ranking::kAllCategories) {
    if (category && ranking::Index(c) != *category) continue;
    if (!first) out << '\n';
    first = false;
    WriteCategoryTable(lists, c, language, out);
  }
}

void WriteJson(const ranking::RankingLists& lists, const ranking::ComputationSummary& summary,
               std::ostream& out) {
  out << "{\n  \"file_found\": " << (summary.FileFound ? "true" : "false")
      << ",\n  \"record_count\": " << summary.RecordCount
      << ",\n  \"records_read\": " << summary.RecordsRead
      << ",\n  \"records_qualified\": " << summary.RecordsQualified << ",\n  \"categories\": [";
  for (RankingCategory c : ranking::kAllCategories) {
    const ranking::TQuickPointList& list = lists[c];
    // Index 0 opens the array without a comma, which relies on kAllCategories beginning with it.
    out << (ranking::Index(c) == 0 ? "\n" : ",\n") << "    {\"index\": " << ranking::Index(c)
        << ", \"name\": " << JsonString(ranking::CategoryName(c))
        << ", \"caption\": " << JsonString(platform::GbkToUtf8(ranking::TabCaption(c)))
        << ", \"value_header\": " << JsonString(platform::GbkToUtf8(ranking::ValueColumnHeader(c)))
        << ", \"entries\": [";
    for (std::int32_t i = 0; i < list.Count(); ++i) {
      const ranking::RankEntry& entry = *list.GetData(i);
      const std::uint32_t value = entry.Value;
      // The rank is the position in the list counted from 1. unsigned{} makes a byte-sized field
      // print as a number instead of a character.
      out << (i == 0 ? "\n" : ",\n") << "      {\"rank\": " << i + 1
          << ", \"name\": " << JsonString(platform::GbkToUtf8(ranking::EntryName(entry)))
          << ", \"name_hex\": \"" << Hex(ranking::EntryName(entry)) << "\", \"job\": "
          << unsigned{entry.Job} << ", \"gender\": " << unsigned{entry.Gender}
          << ", \"value\": " << value << ", \"key\": " << list.GetKey(i) << '}';
    }
    out << (list.Count() == 0 ? "]}" : "\n    ]}");
  }
  out << "\n  ]\n}\n";
}

// Blocks follow one another with nothing between them, and an empty ranking leaves no gap or
// marker.
void WriteBlocks(const ranking::RankingLists& lists, std::ostream& out) {
  for (RankingCategory c : ranking::kAllCategories) {
    if (lists[c].Count() == 0) continue;
    const std::vector<std::byte> block = serverlink::BuildRankingBlock(c, lists[c]);
    // write() is given the length, so zero bytes inside a block go out too.
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
  }
}

}  // namespace kelvash::cli
