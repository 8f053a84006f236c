#pragma once
// A small, strict JSON reader for files this program wrote itself. Anything that is not one whole
// JSON value (truncated, foreign, nested too deep) reads as nothing, never as an error.

#include <cstdint>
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

  const JsonValue* Member(std::string_view key) const;
  // The number when it is a whole number within the range of int64.
  std::optional<std::int64_t> AsInteger() const;
};

std::optional<JsonValue> ParseJson(std::string_view text);

}  // namespace kelvash::web
