#pragma once
// Small byte-level helpers shared by the export's writers and readers.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvash::web {

// The UTF-8 form of one code point (up to U+10FFFF).
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A lookup of the bytes an escaper must look at: every control character and those in `others`.
constexpr std::array<bool, 256> ControlsAnd(std::string_view others) {
  std::array<bool, 256> marked{};
  for (int c = 0; c < 0x20; ++c) marked[static_cast<std::size_t>(c)] = true;
  for (const char c : others) marked[static_cast<unsigned char>(c)] = true;
  return marked;
}

}  // namespace kelvash::web
