#pragma once
// Excluded character names. Names are GBK bytes compared as whole strings, with the ASCII letters
// compared without case. A byte of 0x81 or above starts a two-byte character whose two bytes must
// match exactly: its trail byte may look like an ASCII letter and must not be folded.

#include <string>
#include <string_view>
#include <vector>

namespace kelvash::settings {

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// True when `names` holds an item equal to `name` under NamesEqualIgnoringCase.
bool ContainsName(const std::vector<std::string>& names, std::string_view name);

}  // namespace kelvash::settings
