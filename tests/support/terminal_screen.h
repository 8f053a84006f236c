#pragma once
// What a console shows after it received some text: carriage return goes back to the line's
// start, line feed to the next line, and each character overwrites the cells under it (two for
// a CJK character, as consoles draw them).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvash::testing {

class TerminalScreen {
 public:
  explicit TerminalScreen(std::string_view utf8) {
    lines_.emplace_back();
    for (std::size_t at = 0; at < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      if (lead == '\r') {
        column_ = 0;
        ++at;
        continue;
      }
      if (lead == '\n') {
        lines_.emplace_back();
        column_ = 0;
        ++at;
        continue;
      }
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      const std::size_t width = lead >= 0xE0 ? 2 : 1;
      Put(std::string(utf8.substr(at, length)), width);
      at += length;
    }
  }

  // The lines with their trailing blanks, and trailing empty lines, taken off.
  std::string Text() const {
    std::vector<std::string> shown;
    for (const auto& cells : lines_) {
      std::string line;
      for (const std::string& cell : cells) line += cell;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      shown.push_back(line);
    }
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) text += (i > 0 ? "\n" : "") + shown[i];
    return text;
  }
  std::size_t CursorColumn() const { return column_; }

 private:
  // A wide character fills its first cell; the second holds nothing.
  void Put(const std::string& character, std::size_t width) {
    auto& cells = lines_.back();
    if (cells.size() < column_ + width) cells.resize(column_ + width, " ");
    cells[column_] = character;
    if (width == 2) cells[column_ + 1] = "";
    column_ += width;
  }

  std::vector<std::vector<std::string>> lines_;
  std::size_t column_ = 0;
};

}  // namespace kelvash::testing
