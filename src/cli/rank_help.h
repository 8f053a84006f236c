#pragma once
// The text of kelvash-rank --help.

#include <string>
#include <string_view>

#include "platform/ui_locale.h"

namespace kelvash::cli {

// `settingsPath` is the settings file the program reads by default, as the program holds it.
std::string RankHelpText(platform::UiLanguage language, platform::PathStyle paths, std::string_view settingsPath);

}  // namespace kelvash::cli
