#include "settings/name_filter.h"

#include <algorithm>

namespace kelvash::settings {

namespace {
unsigned char FoldAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
}  // namespace

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x81 && i + 1 < a.size()) {
      // Lead byte and trail byte of one GBK character: both exact.
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAsciiLetter(ca) != FoldAsciiLetter(cb)) {
      return false;
    }
  }
  return true;
}

bool ContainsName(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](const std::string& item) { return NamesEqualIgnoringCase(item, name); });
}

}  // namespace kelvash::settings
