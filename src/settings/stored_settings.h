#pragma once
// Where the settings live in the settings file, shared by the plug-in and kelvash-rank.

#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace kelvash::settings {

inline constexpr std::string_view kSetupSection = "Setup";
inline constexpr std::string_view kNamesSection = "Names";

// The excluded names of [Names], in file order. Each line reads back as key "=" value; the
// lines the program writes have an empty value, so dropping the last byte gives the name (a
// hand-written abc=xyz gives abc=xy).
std::vector<std::string> ReadExcludedNames(const IniFile& ini);
std::vector<std::string> ReadExcludedNames(const IniDocument& document);

}  // namespace kelvash::settings
