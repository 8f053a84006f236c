/*
 * Parses in one pass, from blanks through sign and prefix to the digits, gathering an unsigned
 * magnitude and applying the sign and the range check last. Trailing blanks make the text invalid.
 */
#include "settings/int_text.h"

namespace kelvash::settings {

std::optional<std::int32_t> ParseInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects empty text as well as a sign or prefix with no digits, such as "-" or "0x".
  if (i == text.size()) return std::nullopt;

  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
  }

  if (base == 16) {
    // Hexadecimal spells the 32-bit pattern: $FFFFFFFF is -1.
    const auto pattern = static_cast<std::uint32_t>(magnitude);
    const auto value = static_cast<std::int32_t>(pattern);
    // Negated as unsigned, where wrapping is defined: -$1 becomes 0xFFFFFFFF, which is -1.
    return negative ? static_cast<std::int32_t>(0u - pattern) : value;
  }
  if (negative) {
    if (magnitude > 0x80000000ull) return std::nullopt;
    // Widened first because 2147483648, the magnitude of the lowest value, does not fit in 32
    // signed bits.
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  }
  if (magnitude > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

}  // namespace kelvash::settings
