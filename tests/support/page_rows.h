#pragma once
// The rows that index.html shows, read back from the data its script builds them from: each row
// as the texts of its cells (rank, name, profession, gender, value, movement mark).

#include <string>
#include <string_view>
#include <vector>

#include "export/json_reader.h"

namespace kelvash::testing {

using PageRow = std::vector<std::string>;

// The rows of every ranking in the page; empty when the page holds no readable data.
inline std::vector<std::vector<PageRow>> PageRows(const std::string& page) {
  auto between = [&page](std::string_view start, std::string_view end) -> std::string {
    const auto from = page.find(start);
    if (from == std::string::npos) return {};
    const auto to = page.find(end, from + start.size());
    return to == std::string::npos ? std::string() : page.substr(from + start.size(), to - from - start.size());
  };
  const auto rankings = web::ParseJson(between("var rankings = ", ";\n"));
  const auto texts = web::ParseJson(between("var texts = ", ";\n"));
  if (!rankings || !texts) return {};
  auto text = [&texts](const web::JsonValue& index) {
    const auto i = index.AsInteger();
    return i && *i >= 0 && static_cast<std::size_t>(*i) < texts->items.size() ? texts->items[*i].text : "?";
  };
  std::vector<std::vector<PageRow>> out;
  for (const web::JsonValue& ranking : rankings->items) {
    std::vector<PageRow>& rows = out.emplace_back();
    const auto& v = ranking.items;
    for (std::size_t i = 0; i + 5 < v.size(); i += 6) {
      std::string move;
      const auto places = v[i + 5].AsInteger();
      if (v[i + 5].kind == web::JsonValue::Kind::Null) move = "\xE6\x96\xB0";  // 新
      else if (places && *places > 0) move = "\xE2\x96\xB2" + std::to_string(*places);  // ▲
      else if (places && *places < 0) move = "\xE2\x96\xBC" + std::to_string(-*places);  // ▼
      rows.push_back({std::to_string(v[i].AsInteger().value_or(-1)), v[i + 1].text, text(v[i + 2]), text(v[i + 3]),
                      std::to_string(v[i + 4].AsInteger().value_or(-1)), move});
    }
  }
  return out;
}

// The names of one ranking's rows, in order.
inline std::vector<std::string> PageNames(const std::string& page, std::size_t ranking) {
  std::vector<std::string> names;
  const auto all = PageRows(page);
  if (ranking < all.size()) {
    for (const PageRow& row : all[ranking]) names.push_back(row[1]);
  }
  return names;
}

}  // namespace kelvash::testing
