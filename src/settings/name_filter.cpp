/*
 * Compares and folds GBK names byte by byte, stepping over two-byte characters as a unit. FoldName
 * and NamesEqualIgnoringCase must walk the bytes by the same rule, or their results would
 * disagree.
 */
#include "settings/name_filter.h"

#include <algorithm>

namespace kelvash::settings {

namespace {
bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
unsigned char FoldAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const auto c = static_cast<unsigned char>(folded[i]);
    // A lead byte that ends the name has no trail byte; it takes the other branch, where folding
    // leaves it unchanged.
    if (IsLeadByte(c) && i + 1 < folded.size()) {
      ++i;  // the trail byte stays as it is
    } else {
      folded[i] = static_cast<char>(FoldAsciiLetter(c));
    }
  }
  return folded;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    // Testing only the byte from a is enough: if just b has a lead byte here, the folded bytes
    // differ. The equal sizes keep b[i + 1] in range.
    if (IsLeadByte(ca) && i + 1 < a.size()) {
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
