/*
 * Reads JSON by recursive descent over one text, with a single cursor that only moves forward.
 * Value picks the reader from the first character, and nesting recurses through the callbacks
 * given to Object and Array. ParseJson builds a whole tree this way and then requires the end of
 * the text. After a false result the cursor may stand in the middle of a token, so the stream
 * cannot be resumed.
 */
#include "support/json_reader.h"

#include <charconv>
#include <cmath>

#include "export/text_bytes.h"

namespace kelvash::web {

namespace {

// Deep enough for any file we write, shallow enough that a hostile one cannot exhaust the stack.
constexpr int kMaxDepth = 32;

}  // namespace

void JsonStream::SkipBlanks() {
  while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r')) ++p_;
}

bool JsonStream::AtEnd() {
  SkipBlanks();
  return p_ == s_.size();
}

// Skips blanks even when the answer is false, but leaves the character itself for the caller to
// consume.
bool JsonStream::Peek(char c) {
  SkipBlanks();
  return p_ < s_.size() && s_[p_] == c;
}

bool JsonStream::Literal(std::string_view word) {
  if (s_.substr(p_, word.size()) != word) return false;
  p_ += word.size();
  return true;
}

bool JsonStream::Object(const std::function<bool(const std::string& key)>& onMember) {
  if (!Peek('{')) return false;
  ++p_;
  if (Peek('}')) {
    ++p_;
    return true;
  }
  std::string key;
  for (;;) {
    key.clear();
    // A name is required after each comma too, which refuses {"a":1,}.
    if (!Peek('"') || !RawString(&key) || !Peek(':')) return false;
    ++p_;
    if (!onMember(key)) return false;
    if (Peek('}')) {
      ++p_;
      return true;
    }
    if (!Peek(',')) return false;
    ++p_;
  }
}

bool JsonStream::Array(const std::function<bool()>& onItem) {
  if (!Peek('[')) return false;
  ++p_;
  if (Peek(']')) {
    ++p_;
    return true;
  }
  for (;;) {
    // In [1,] the item reader meets the closing bracket, so refusing a trailing comma depends on
    // onItem failing there.
    if (!onItem()) return false;
    if (Peek(']')) {
      ++p_;
      return true;
    }
    if (!Peek(',')) return false;
    ++p_;
  }
}

bool JsonStream::String(std::string& out) {
  out.clear();
  return Peek('"') && RawString(&out);
}

bool JsonStream::Integer(std::int64_t& out) {
  JsonValue v;
  if (!Number(v.number)) return false;
  v.kind = JsonValue::Kind::Number;
  // The number went through a double, so 1e3 and 2.0 count as integers and 1.5 does not.
  const auto whole = v.AsInteger();
  if (!whole) return false;
  out = *whole;
  return true;
}

bool JsonStream::Value(JsonValue* out, int depth) {
  // The outermost value has depth 0, so 33 nested arrays are accepted and a 34th is refused.
  if (depth > kMaxDepth) return false;
  SkipBlanks();
  if (p_ >= s_.size()) return false;
  JsonValue ignored;
  JsonValue& v = out != nullptr ? *out : ignored;
  switch (s_[p_]) {
    case '{':
      v.kind = JsonValue::Kind::Object;
      return Object([&](const std::string& key) {
        if (out == nullptr) return Value(nullptr, depth + 1);
        JsonValue member;
        if (!Value(&member, depth + 1)) return false;
        // emplace keeps the first of two equal keys: {"a":1,"a":2} gives 1, though the second
        // value is still checked.
        v.members.emplace(key, std::move(member));
        return true;
      });
    case '[':
      v.kind = JsonValue::Kind::Array;
      return Array([&] {
        if (out == nullptr) return Value(nullptr, depth + 1);
        v.items.emplace_back();
        // The item is filled in place; deeper values go into its own lists, so this pointer stays
        // valid meanwhile.
        return Value(&v.items.back(), depth + 1);
      });
    case '"':
      v.kind = JsonValue::Kind::String;
      // A skipped string is still checked, but not kept.
      return RawString(out != nullptr ? &v.text : nullptr);
    case 't':
      v.kind = JsonValue::Kind::Bool;
      v.boolean = true;
      return Literal("true");
    case 'f':
      v.kind = JsonValue::Kind::Bool;
      return Literal("false");
    case 'n':
      return Literal("null");
    default:
      v.kind = JsonValue::Kind::Number;
      return Number(v.number);
  }
}

bool JsonStream::Hex4(unsigned& out) {
  if (p_ + 4 > s_.size()) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = s_[p_++];
    out <<= 4;
    if (c >= '0' && c <= '9') out |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') out |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') out |= static_cast<unsigned>(c - 'A' + 10);
    else return false;
  }
  return true;
}

// The cursor must be on the opening quote. Text is appended, so callers clear the string first.
bool JsonStream::RawString(std::string* out) {
  ++p_;
  std::string ignored;
  std::string& text = out != nullptr ? *out : ignored;
  while (p_ < s_.size()) {
    // A run of plain characters: checked, and kept whole when wanted.
    const std::size_t run = p_;
    while (p_ < s_.size() && s_[p_] != '"' && s_[p_] != '\\' && static_cast<unsigned char>(s_[p_]) >= 0x20) ++p_;
    if (out != nullptr) text.append(s_.data() + run, p_ - run);
    if (p_ >= s_.size()) return false;
    const char c = s_[p_++];
    if (c == '"') return true;
    // Neither quote nor backslash means an unescaped control character stopped the run.
    if (c != '\\') return false;
    if (p_ >= s_.size()) return false;
    const char e = s_[p_++];
    switch (e) {
      case '"': case '\\': case '/': text.push_back(e); break;
      case 'b': text.push_back('\b'); break;
      case 'f': text.push_back('\f'); break;
      case 'n': text.push_back('\n'); break;
      case 'r': text.push_back('\r'); break;
      case 't': text.push_back('\t'); break;
      case 'u': {
        unsigned unit = 0;
        if (!Hex4(unit)) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          unsigned low = 0;
          if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
          // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          return false;
        }
        AppendUtf8(text, unit);
        break;
      }
      default:
        return false;
    }
    // Decoded escapes of a skipped string land in the scratch string; emptying it stops it
    // growing.
    if (out == nullptr) text.clear();
  }
  return false;
}

bool JsonStream::Number(double& out) {
  SkipBlanks();
  const std::size_t start = p_;
  if (p_ < s_.size() && s_[p_] == '-') ++p_;
  const std::size_t digits = p_;
  while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
  // Zero may only stand alone before the point: 0.5 passes, 01 does not.
  if (p_ == digits || (s_[digits] == '0' && p_ - digits > 1)) return false;
  if (p_ < s_.size() && s_[p_] == '.') {
    const std::size_t fraction = ++p_;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
    if (p_ == fraction) return false;
  }
  if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
    ++p_;
    if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
    const std::size_t exponent = p_;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
    if (p_ == exponent) return false;
  }
  // from_chars alone would also take forms such as 1. or inf, hence the checks above. A value too
  // large for a double, such as 1e999, fails here.
  const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + p_, out);
  return ec == std::errc() && end == s_.data() + p_;
}

// The pointer refers into this value's own map, so it is good only while that entry exists.
const JsonValue* JsonValue::Member(std::string_view key) const {
  if (kind != Kind::Object) return nullptr;
  const auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> JsonValue::AsInteger() const {
  // The limit lies just below 2^53, up to which a double holds whole numbers exactly; larger ones
  // are refused although int64 could hold them.
  if (kind != Kind::Number || std::trunc(number) != number || std::fabs(number) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(number);
}

std::optional<JsonValue> ParseJson(std::string_view text) {
  JsonStream stream(text);
  JsonValue value;
  // Without the AtEnd check, text after a complete value, as in {} x, would be accepted.
  if (!stream.Value(&value) || !stream.AtEnd()) return std::nullopt;
  return value;
}

}  // namespace kelvash::web
