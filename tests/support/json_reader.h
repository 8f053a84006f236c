#pragma once
// A small, strict JSON reader for files this program wrote itself. Anything that is not one whole
// JSON value (truncated, foreign, nested too deep) reads as nothing, never as an error.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvash::web {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // UTF-8
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue, std::less<>> members;

  JsonValue() = default;
  JsonValue(const JsonValue&) = default;
  JsonValue& operator=(const JsonValue&) = default;
  // Declared noexcept so that a growing array moves its items instead of copying them whole.
  JsonValue(JsonValue&&) noexcept = default;
  JsonValue& operator=(JsonValue&&) noexcept = default;

  const JsonValue* Member(std::string_view key) const;
  // The number when it is a whole number within the range of int64.
  std::optional<std::int64_t> AsInteger() const;
};

std::optional<JsonValue> ParseJson(std::string_view text);

// The same reader one value at a time, for large files of which only a few fields matter: no
// tree is built, yet the whole text is checked. Each call returns false on malformed text.
class JsonStream {
 public:
  explicit JsonStream(std::string_view text) : s_(text) {}

  // Calls onMember with each key; onMember must read or skip that member's value.
  bool Object(const std::function<bool(const std::string& key)>& onMember);
  // Calls onItem for each item; onItem must read or skip it.
  bool Array(const std::function<bool()>& onItem);
  bool String(std::string& out);
  bool Integer(std::int64_t& out);
  // Reads any value, into `out` when given.
  bool Value(JsonValue* out, int depth = 0);
  // True when only blanks are left.
  bool AtEnd();

 private:
  void SkipBlanks();
  bool Literal(std::string_view word);
  bool Hex4(unsigned& out);
  // Appends the text to `out` when given; checks it either way.
  bool RawString(std::string* out);
  bool Number(double& out);
  bool Peek(char c);

  std::string_view s_;
  std::size_t p_ = 0;
};

}  // namespace kelvash::web
