#pragma once
// Excluded character names and the names of settings keys and sections. Names are GBK bytes
// compared as whole strings, with the ASCII letters compared without case. A byte from 0x81 to
// 0xFE starts a two-byte character whose two bytes must match exactly: its trail byte may look
// like an ASCII letter and must not be folded.

#include <string>
#include <string_view>
#include <vector>

namespace kelvash::settings {

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// The name with every single-byte lower-case ASCII letter made upper-case: two names are equal
// under NamesEqualIgnoringCase exactly when their folded forms are equal byte for byte.
std::string FoldName(std::string_view name);

// True when `names` holds an item equal to `name` under NamesEqualIgnoringCase.
bool ContainsName(const std::vector<std::string>& names, std::string_view name);

}  // namespace kelvash::settings
