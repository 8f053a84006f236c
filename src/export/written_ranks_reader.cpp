/*
 * Reads the ranks per name back from JSON text laid out exactly as WriteRankingsJson writes it.
 * ReadRanksAsWritten drives a Cursor through the expected literals in order, keeps only ranking
 * index, rank and name bytes, and checks and skips the rest. It is no general JSON parser: a
 * different space or member order makes it return nullopt, and a partial result is never handed
 * out. The helpers return false on a mismatch, and the chained conditions stop there, so their
 * order is the order of the text.
 */
#include "export/written_ranks_reader.h"

#include <cstdint>
#include <string>
#include <vector>

#include "export/rankings_json.h"

namespace kelvash::web {

namespace {

// Moves along the text; each step either matches and advances or fails for good.
class Cursor {
 public:
  // Keeps only a view, so the text must outlive the cursor.
  explicit Cursor(std::string_view text) : s_(text) {}

  // A mismatch leaves the position alone, so callers can probe for optional members and closing
  // brackets. p_ never passes the end of the text, which substr would answer with an exception.
  bool Literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  bool Next(char c) {
    if (p_ >= s_.size() || s_[p_] != c) return false;
    ++p_;
    return true;
  }

  // A string as JSON allows it; false also for a surrogate escape, which this program never
  // writes, so that the general reader judges it.
  bool SkipString() {
    // Unlike Literal, a failure further on leaves the cursor inside the string, so the caller has
    // to give up.
    if (!Next('"')) return false;
    while (p_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[p_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (p_ >= s_.size()) return false;
      const char e = s_[p_++];
      if (e == 'u') {
        unsigned unit = 0;
        for (int i = 0; i < 4; ++i) {
          const int digit = p_ < s_.size() ? HexDigit(s_[p_++]) : -1;
          if (digit < 0) return false;
          unit = unit * 16 + static_cast<unsigned>(digit);
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  // A whole number as this program writes it: no leading zero, no fraction, at most 15 digits.
  bool Integer(std::int64_t& out) {
    const bool negative = Next('-');
    const std::size_t start = p_;
    std::int64_t value = 0;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9' && p_ - start < 15) value = value * 10 + (s_[p_++] - '0');
    const std::size_t digits = p_ - start;
    // A single 0 is accepted, 07 is not.
    if (digits == 0 || (digits > 1 && s_[start] == '0')) return false;
    // The loop stops after 15 digits, which keeps the value well within int64; a 16th digit is
    // caught here, as is the '.' of 1.5, instead of being left for the next literal.
    if (p_ < s_.size() && ((s_[p_] >= '0' && s_[p_] <= '9') || s_[p_] == '.' || s_[p_] == 'e' || s_[p_] == 'E')) {
      return false;
    }
    out = negative ? -value : value;
    return true;
  }

  // The bytes spelt by a lower- or upper-case hex string.
  bool HexString(std::string& out) {
    if (!Next('"')) return false;
    out.clear();
    // Takes two digits at a time: "b0a1" gives the bytes B0 A1. With an odd count the closing
    // quote is taken as the low digit and refused.
    while (p_ + 1 < s_.size() && s_[p_] != '"') {
      const int high = HexDigit(s_[p_]);
      const int low = HexDigit(s_[p_ + 1]);
      if (high < 0 || low < 0) return false;
      out.push_back(static_cast<char>(high * 16 + low));
      p_ += 2;
    }
    return Next('"');
  }

  bool AtEnd() const { return p_ == s_.size(); }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view s_;
  std::size_t p_ = 0;
};

// `start` holds the separator, the quoted key and the colon with its space, so one literal checks
// them all.
bool SkipIntegerMember(Cursor& c, std::string_view start) {
  std::int64_t ignored = 0;
  return c.Literal(start) && c.Integer(ignored);
}

bool SkipStringMember(Cursor& c, std::string_view start) { return c.Literal(start) && c.SkipString(); }

// `, "moves": {"previous": ["up", 1], ...}` when the row has movement against any baseline.
bool SkipMoves(Cursor& c) {
  // An absent member is a success and leaves the cursor where it was; once the opening matched,
  // any deviation is a failure.
  if (!c.Literal(", \"moves\": {")) return true;
  if (c.Next('}')) return true;
  do {
    std::int64_t places = 0;
    if (!c.SkipString() || !c.Literal(": [") || !c.SkipString() || !c.Literal(", ") || !c.Integer(places) ||
        !c.Next(']')) {
      return false;
    }
  } while (c.Literal(", "));
  return c.Next('}');
}

// `,\n  "baselines": {"previous": "<time>", ...}`, absent from files of older versions.
bool SkipBaselines(Cursor& c) {
  if (!c.Literal(",\n  \"baselines\": {")) return true;
  if (c.Next('}')) return true;
  do {
    if (!c.SkipString() || !c.Literal(": ") || !c.SkipString()) return false;
  } while (c.Literal(", "));
  return c.Next('}');
}

// False only when the member is there but its string is malformed.
bool SkipOptionalString(Cursor& c, std::string_view start) { return !c.Literal(start) || c.SkipString(); }

// Appends the ranks in file order, so the k-th number under a name belongs to the k-th row that
// bears it, as PreviousRanks requires. Ranks 3 and 8 of two namesakes become {3, 8}.
bool ReadEntries(Cursor& c, std::unordered_map<std::string, std::vector<int>>& names) {
  if (c.Literal("]\n    }")) return true;
  std::string bytes;
  for (bool first = true;; first = false) {
    std::int64_t rank = 0;
    // The upper bound on the rank keeps the later cast to int exact.
    if (!c.Literal(first ? "\n        {\"rank\": " : ",\n        {\"rank\": ") || !c.Integer(rank) ||
        rank < 1 || rank > INT32_MAX || !SkipStringMember(c, ", \"name\": ") || !c.Literal(", \"nameGbk\": ") ||
        !c.HexString(bytes) || !SkipStringMember(c, ", \"profession\": ") || !SkipStringMember(c, ", \"gender\": ") ||
        !SkipIntegerMember(c, ", \"value\": ") || !SkipStringMember(c, ", \"movement\": ") ||
        !SkipIntegerMember(c, ", \"places\": ") || !SkipMoves(c) || !c.Next('}')) {
      return false;
    }
    names[bytes].push_back(static_cast<int>(rank));
    // If neither this ending nor a comma and a new row follows, the next round's first literal
    // fails, so the loop always ends.
    if (c.Literal("\n      ]\n    }")) return true;
  }
}

}  // namespace

std::optional<PreviousRanks> ReadRanksAsWritten(std::string_view json) {
  Cursor c(json);
  // The version is matched without its comma, which opens the next literal: a version 10 would
  // match up to the 1 and then fail on the 0.
  if (!c.Literal("{\n  \"format\": \"") || !c.Literal(kRankingsFormat) || !c.Literal("\",\n  \"version\": 1") ||
      !SkipStringMember(c, ",\n  \"computedAt\": ") || !SkipStringMember(c, ",\n  \"computedAtLocal\": ") ||
      !SkipIntegerMember(c, ",\n  \"minLevel\": ") || !SkipIntegerMember(c, ",\n  \"maxLevel\": ") ||
      !SkipIntegerMember(c, ",\n  \"maxCount\": ") || !SkipOptionalString(c, ",\n  \"title\": ") ||
      !SkipOptionalString(c, ",\n  \"defaultBaseline\": ") || !SkipBaselines(c) ||
      !c.Literal(",\n  \"rankings\": [")) {
    return std::nullopt;
  }
  PreviousRanks read;
  // The closing text is tried before each ranking, so an empty array is accepted too.
  for (bool first = true; !c.Literal("\n  ]\n}\n"); first = false) {
    std::int64_t index = -1;
    // The range check must come before `index` is used as a subscript of `read`. The index, not
    // the position in the file, picks the slot, and a ranking that is absent leaves its map empty.
    if (!c.Literal(first ? "\n    {\n      \"index\": " : ",\n    {\n      \"index\": ") || !c.Integer(index) ||
        index < 0 || index >= ranking::kRankingCategoryCount || !SkipStringMember(c, ",\n      \"key\": ") ||
        !SkipStringMember(c, ",\n      \"caption\": ") || !SkipStringMember(c, ",\n      \"valueHeader\": ") ||
        !c.Literal(",\n      \"columns\": [")) {
      return std::nullopt;
    }
    if (!c.Next(']')) {
      do {
        if (!c.SkipString()) return std::nullopt;
      } while (c.Literal(", "));
      if (!c.Next(']')) return std::nullopt;
    }
    if (!c.Literal(",\n      \"entries\": [") || !ReadEntries(c, read[static_cast<std::size_t>(index)])) {
      return std::nullopt;
    }
  }
  // Text after the final line break means the file is not as written, so the ranks read so far are
  // dropped.
  if (!c.AtEnd()) return std::nullopt;
  return read;
}

}  // namespace kelvash::web
