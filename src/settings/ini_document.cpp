#include "settings/ini_document.h"

#include <algorithm>

namespace kelvash::settings {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// "[name]" (blanks allowed around it) gives the name.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && line.front() == ';';
}

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyValue> ParseKeyValue(std::string_view line) {
  if (IsComment(line) || Trim(line).empty()) return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return KeyValue{Trim(line), {}};
  std::string_view value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyValue{Trim(line.substr(0, eq)), value};
}

}  // namespace

std::vector<IniDocument::Line> IniDocument::Lines() const {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < bytes_.size()) {
    const std::size_t lf = bytes_.find('\n', begin);
    const std::size_t next = lf == std::string::npos ? bytes_.size() : lf + 1;
    std::size_t end = lf == std::string::npos ? bytes_.size() : lf;
    if (end > begin && bytes_[end - 1] == '\r') --end;
    lines.push_back({begin, end, next});
    begin = next;
  }
  return lines;
}

std::string_view IniDocument::Text(const Line& line) const {
  return std::string_view(bytes_).substr(line.begin, line.end - line.begin);
}

std::optional<IniDocument::SectionSpan> IniDocument::FindSection(const std::vector<Line>& lines,
                                                                  std::string_view section) const {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(Text(lines[i]));
    if (!name || !SameName(*name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && !SectionName(Text(lines[j]))) ++j;
    return SectionSpan{i, j};
  }
  return std::nullopt;
}

// New lines follow the file's own convention; a new file gets CRLF, as Windows writes it.
std::string IniDocument::LineEnd() const {
  const auto lf = bytes_.find('\n');
  if (lf != std::string::npos && (lf == 0 || bytes_[lf - 1] != '\r')) return "\n";
  return "\r\n";
}

std::optional<std::string> IniDocument::ReadString(std::string_view section, std::string_view key) const {
  const auto lines = Lines();
  const auto span = FindSection(lines, section);
  if (!span) return std::nullopt;
  for (std::size_t i = span->header + 1; i < span->afterLast; ++i) {
    const auto kv = ParseKeyValue(Text(lines[i]));
    if (kv && SameName(kv->key, key)) return std::string(kv->value);
  }
  return std::nullopt;
}

std::vector<std::string> IniDocument::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> values;
  const auto lines = Lines();
  const auto span = FindSection(lines, section);
  if (!span) return values;
  std::vector<KeyValue> entries;
  for (std::size_t i = span->header + 1; i < span->afterLast; ++i) {
    const auto kv = ParseKeyValue(Text(lines[i]));
    if (kv && !kv->key.empty()) entries.push_back(*kv);
  }
  for (const KeyValue& entry : entries) {
    // A key that appears twice reads as its first value, both times.
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [&entry](const KeyValue& e) { return SameName(e.key, entry.key); });
    std::string line(entry.key);
    line += '=';
    line += first->value;
    values.push_back(std::move(line));
  }
  return values;
}

void IniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const auto lines = Lines();
  const std::string eol = LineEnd();
  std::string newLine(key);
  newLine += '=';
  newLine += value;

  const auto span = FindSection(lines, section);
  if (!span) {
    std::string added;
    if (!bytes_.empty() && bytes_.back() != '\n') added += eol;
    added += '[';
    added += section;
    added += ']';
    added += eol;
    added += newLine;
    added += eol;
    bytes_ += added;
    return;
  }
  for (std::size_t i = span->header + 1; i < span->afterLast; ++i) {
    const auto kv = ParseKeyValue(Text(lines[i]));
    if (kv && SameName(kv->key, key)) {
      bytes_.replace(lines[i].begin, lines[i].end - lines[i].begin, newLine);
      return;
    }
  }
  // After the section's last line that is not blank, so the blank lines before the next
  // section stay where they are.
  std::size_t last = span->header;
  for (std::size_t i = span->header + 1; i < span->afterLast; ++i) {
    if (!Trim(Text(lines[i])).empty()) last = i;
  }
  const Line& after = lines[last];
  std::string insert = newLine + eol;
  // The last line of a file that does not end in a line feed (a lone CR is no line end here).
  if (bytes_[after.next - 1] != '\n') insert = eol + newLine;
  bytes_.insert(after.next, insert);
}

void IniDocument::EraseSection(std::string_view section) {
  for (;;) {
    const auto lines = Lines();
    const auto span = FindSection(lines, section);
    if (!span) return;
    const std::size_t from = lines[span->header].begin;
    const std::size_t to = span->afterLast < lines.size() ? lines[span->afterLast].begin : bytes_.size();
    bytes_.erase(from, to - from);
  }
}

}  // namespace kelvash::settings
