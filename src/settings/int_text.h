#pragma once
// Text to a signed 32-bit integer, as the settings file and the command line are read: optional
// leading blanks, an optional sign, then decimal digits or hexadecimal after "0x" or "$".
// Anything else, or a number outside 32 bits, gives the default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvash::settings {

std::optional<std::int32_t> ParseInt32(std::string_view text);

inline std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) {
  return ParseInt32(text).value_or(defaultValue);
}

}  // namespace kelvash::settings
