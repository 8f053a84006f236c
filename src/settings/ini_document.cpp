#include "settings/ini_document.h"

#include <unordered_map>

#include "settings/name_filter.h"

namespace kelvash::settings {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) { return NamesEqualIgnoringCase(a, b); }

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
  if (IsComment(line)) return std::nullopt;
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, eq));
  if (key.empty()) return std::nullopt;
  std::string_view value = Trim(line.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyValue{key, value};
}

// A key whose written line "key=" reads back as exactly this key and as nothing else (no
// comment, no header, no "=" inside, no blanks to trim).
bool ReadsBackAsWritten(std::string_view key) {
  if (key.empty() || IsBlank(key.front()) || IsBlank(key.back())) return false;
  if (key.front() == ';' || key.front() == '[') return false;
  return key.find_first_of("=\r\n") == std::string_view::npos;
}

}  // namespace

std::vector<IniDocument::Line> IniDocument::Lines() const {
  std::vector<Line> lines;
  std::size_t begin = 0;
  while (begin < bytes_.size()) {
    const std::size_t end = bytes_.find_first_of("\r\n", begin);
    if (end == std::string::npos) {
      lines.push_back({begin, bytes_.size(), bytes_.size()});
      break;
    }
    const bool crlf = bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n';
    const std::size_t next = end + (crlf ? 2 : 1);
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

// New lines take the line end that the file uses most; a file without any gets CRLF, as Windows
// writes it.
std::string IniDocument::LineEnd() const {
  std::size_t crlf = 0;
  std::size_t lf = 0;
  std::size_t cr = 0;
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (bytes_[i] == '\n') {
      ++lf;
    } else if (bytes_[i] == '\r') {
      if (i + 1 < bytes_.size() && bytes_[i + 1] == '\n') {
        ++crlf;
        ++i;
      } else {
        ++cr;
      }
    }
  }
  if (crlf >= lf && crlf >= cr) return "\r\n";
  return lf >= cr ? "\n" : "\r";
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
  // A key that appears twice reads as its first value, both times.
  std::unordered_map<std::string, std::string_view> firstValue;
  for (std::size_t i = span->header + 1; i < span->afterLast; ++i) {
    const auto kv = ParseKeyValue(Text(lines[i]));
    if (!kv) continue;
    const std::string_view value = firstValue.try_emplace(FoldName(kv->key), kv->value).first->second;
    std::string line(kv->key);
    line += '=';
    line += value;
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
    if (!lines.empty() && lines.back().end == lines.back().next) added += eol;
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
      // The line keeps its own line end.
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
  // The last line of a file may have no line end of its own.
  const std::string insert = after.end == after.next ? eol + newLine : newLine + eol;
  bytes_.insert(after.next, insert);
}

void IniDocument::EraseSection(std::string_view section) {
  const auto lines = Lines();
  std::string kept;
  kept.reserve(bytes_.size());
  bool erasing = false;
  for (const Line& line : lines) {
    if (const auto name = SectionName(Text(line))) erasing = SameName(*name, section);
    if (!erasing) kept.append(bytes_, line.begin, line.next - line.begin);
  }
  bytes_ = std::move(kept);
}

void IniDocument::RewriteSection(std::string_view section, const std::vector<std::string>& keys) {
  EraseSection(section);
  for (const std::string& key : keys) {
    if (!ReadsBackAsWritten(key)) {
      // Such a key can change how the lines after it read; only one write at a time gives
      // the same bytes.
      for (const std::string& each : keys) WriteString(section, each, "");
      return;
    }
  }
  if (keys.empty()) return;
  // The erased section is gone, so the first write adds it at the end of the file and every
  // later one either replaces an earlier key of the same name or goes after the last line.
  const std::string eol = LineEnd();
  std::vector<const std::string*> written;
  std::unordered_map<std::string, std::size_t> lineOfKey;
  for (const std::string& key : keys) {
    const auto [at, added] = lineOfKey.try_emplace(FoldName(key), written.size());
    if (added) {
      written.push_back(&key);
    } else {
      written[at->second] = &key;
    }
  }
  std::string text;
  if (!bytes_.empty() && bytes_.back() != '\n' && bytes_.back() != '\r') text += eol;
  text += '[';
  text += section;
  text += ']';
  text += eol;
  for (const std::string* key : written) {
    text += *key;
    text += '=';
    text += eol;
  }
  bytes_ += text;
}

}  // namespace kelvash::settings
