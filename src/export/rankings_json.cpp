/*
 * Serializes an ExportSnapshot as JSON text in one fixed layout. WriteRankingsJson writes the
 * head, then each ranking with its rows, and the small append helpers add numbers, hex bytes and
 * escaped strings straight to the one output buffer. Member order, spaces and line breaks are part
 * of the format, because ReadRanksAsWritten matches them literally; a change here needs the same
 * change there. Text of unknown content has to go through AppendJsonString, which adds the quotes
 * itself.
 */
#include "export/rankings_json.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "export/history_time.h"
#include "export/text_bytes.h"

namespace kelvash::web {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Indexed by the value of Baseline, so the order must follow that enum. A baseline added without a
// name here would leave a null pointer.
constexpr std::array<const char*, kBaselineCount> kBaselineNames = {"previous", "oneDay", "sevenDays"};

// E2 is marked only as a candidate: it starts U+2028 (E2 80 A8) but also the euro sign (E2 82 AC),
// so AppendJsonString looks at the next two bytes before it escapes.
constexpr std::array<bool, 256> kJsonSpecial = ControlsAnd("\"\\<>&\x7F\xE2");

void AppendHex(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * 2);
  // Taken after the resize, which may move the buffer.
  char* hex = out.data() + start;
  for (const char b : bytes) {
    // Through unsigned char, since a negative char would give a negative index into kHexDigits.
    // The byte B0 becomes "b0".
    const auto u = static_cast<unsigned char>(b);
    *hex++ = kHexDigits[u >> 4];
    *hex++ = kHexDigits[u & 0xF];
  }
}

void AppendNumber(std::string& out, std::uint32_t value) {
  // The largest value, 4294967295, has ten digits, so to_chars cannot run out of room and its
  // error code needs no check.
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Every baseline the history reaches, with its time.
void AppendBaselines(std::string& out, const ExportSnapshot& snapshot) {
  out += "  \"baselines\": {";
  bool first = true;
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (!snapshot.BaselineTimes[b]) continue;
    out += first ? "" : ", ";
    first = false;
    out += JsonString(kBaselineNames[b]) + ": " + JsonString(platform::FormatIso8601(*snapshot.BaselineTimes[b]));
  }
  out += "},\n";
}

// The row's movement against each baseline the history reaches.
void AppendMoves(std::string& out, const ExportRow& row) {
  // Also tells at the end whether the object was opened: a row with no movement at all gets no
  // "moves" member. Otherwise the result looks like , "moves": {"previous": ["up", 2], "oneDay":
  // ["new", 0]}.
  bool first = true;
  for (std::size_t b = 0; b < kBaselineCount; ++b) {
    if (!row.Moves[b]) continue;
    out += first ? ", \"moves\": {\"" : ", \"";
    first = false;
    out += kBaselineNames[b];
    out += "\": [\"";
    out += MovementName(row.Moves[b]->Kind);
    out += "\", ";
    AppendNumber(out, static_cast<std::uint32_t>(row.Moves[b]->Places));
    out += "]";
  }
  if (!first) out += "}";
}

}  // namespace

const char* MovementName(MoveKind kind) {
  switch (kind) {
    case MoveKind::Up: return "up";
    case MoveKind::Down: return "down";
    case MoveKind::Same: return "same";
    case MoveKind::New: break;
  }
  return "new";
}

// For a<b the loop reaches '<' at i = 1, appends the run "a", then the escape, and restarts the
// run at 2; the "b" follows after the loop. The text must not be a view into `out`, whose buffer
// may move while it grows.
void AppendJsonString(std::string& out, std::string_view utf8, ControlCharacters controls) {
  out.push_back('"');
  // Plain runs go in whole; only the few bytes that need it are replaced.
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!kJsonSpecial[c]) continue;
    // U+2028 and U+2029 end a line inside a script; any other character from E2 stays as it is.
    const bool lineSeparator = c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                                static_cast<unsigned char>(utf8[i + 2]) == 0xA9);
    // The run is left open, so this character is copied along with its plain neighbours.
    if (c == 0xE2 && !lineSeparator) continue;
    out.append(utf8.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case 0xE2:
        out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
        // Together with the loop's own ++i this passes all three bytes of the separator.
        i += 2;
        run = i + 1;
        break;
      default:
        // Comes before the short escapes, so in this mode line breaks and tabs are replaced as
        // well.
        if (controls == ControlCharacters::Replaced) {
          out += "\\ufffd";
        } else if (c == '\n') {
          out += "\\n";
        } else if (c == '\r') {
          out += "\\r";
        } else if (c == '\t') {
          out += "\\t";
        } else {
          const char escaped[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
          out.append(escaped, sizeof escaped);
        }
    }
  }
  out.append(utf8.data() + run, utf8.size() - run);
  out.push_back('"');
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

void WriteRankingsJson(const ExportSnapshot& snapshot, std::string& out) {
  const ExportInfo& info = snapshot.Info;
  out.clear();
  std::size_t rows = 0;
  for (const ExportRanking& r : snapshot.Rankings) rows += r.Rows.size();
  out.reserve(1024 + rows * 200);  // a row takes some 170 bytes: one allocation for the whole file
  out += "{\n  \"format\": " + JsonString(kRankingsFormat) + ",\n  \"version\": 1,\n";
  out += "  \"computedAt\": " + JsonString(platform::FormatIso8601(info.ComputedAt)) + ",\n";
  out += "  \"computedAtLocal\": " + JsonString(platform::FormatDateTime(info.ComputedAt)) + ",\n";
  out += "  \"minLevel\": " + std::to_string(info.MinLevel) + ",\n";
  out += "  \"maxLevel\": " + std::to_string(info.MaxLevel) + ",\n";
  out += "  \"maxCount\": " + std::to_string(info.MaxCount) + ",\n";
  out += "  \"title\": " + JsonString(info.Title) + ",\n";
  // The same index picks the name written here and each row's "movement" and "places" below, so
  // the two agree.
  const auto defaultBaseline = static_cast<std::size_t>(snapshot.DefaultBaseline);
  out += "  \"defaultBaseline\": " + JsonString(kBaselineNames[defaultBaseline]) + ",\n";
  AppendBaselines(out, snapshot);
  out += "  \"rankings\": [";
  bool firstRanking = true;
  for (const ExportRanking& r : snapshot.Rankings) {
    out += firstRanking ? "\n" : ",\n";
    firstRanking = false;
    out += "    {\n      \"index\": " + std::to_string(r.Index) + ",\n";
    out += "      \"key\": " + JsonString(r.Key) + ",\n";
    out += "      \"caption\": " + JsonString(r.Caption) + ",\n";
    out += "      \"valueHeader\": " + JsonString(r.Columns.back()) + ",\n";
    out += "      \"columns\": [";
    for (std::size_t i = 0; i < r.Columns.size(); ++i) out += (i ? ", " : "") + JsonString(r.Columns[i]);
    out += "],\n      \"entries\": [";
    bool firstRow = true;
    // The bulk of the file: appended piece by piece, with no temporary strings.
    for (const ExportRow& row : r.Rows) {
      out += firstRow ? "\n" : ",\n";
      firstRow = false;
      out += "        {\"rank\": ";
      AppendNumber(out, static_cast<std::uint32_t>(row.Rank));
      out += ", \"name\": ";
      AppendJsonString(out, row.Name);
      out += ", \"nameGbk\": \"";
      AppendHex(out, row.NameGbk);
      out += "\", \"profession\": ";
      AppendJsonString(out, row.Profession);
      out += ", \"gender\": ";
      AppendJsonString(out, row.Gender);
      out += ", \"value\": ";
      AppendNumber(out, row.Value);
      // A missing default baseline is shown as "new" with 0 places, like a real newcomer. Only
      // "moves", which leaves that baseline out, tells the two apart.
      const Movement shown = row.Moves[defaultBaseline].value_or(Movement{});
      out += ", \"movement\": \"";
      out += MovementName(shown.Kind);
      out += "\", \"places\": ";
      AppendNumber(out, static_cast<std::uint32_t>(shown.Places));
      AppendMoves(out, row);
      out += "}";
    }
    // An empty list closes on the same line as "entries": []; ReadEntries tests for exactly this
    // form first.
    out += firstRow ? "]\n    }" : "\n      ]\n    }";
  }
  out += "\n  ]\n}\n";
}

std::string WriteRankingsJson(const ExportSnapshot& snapshot) {
  std::string out;
  WriteRankingsJson(snapshot, out);
  return out;
}

}  // namespace kelvash::web
