#pragma once
// The text of the error box that reports an error raised inside a handler: the message, with a
// full stop added when its last character's code is above the full stop's.

#include <string>
#include <string_view>

namespace kelvash::app {

inline constexpr std::string_view kApplicationTitle = "Kelvash";

std::string ErrorBoxText(std::string_view message);

}  // namespace kelvash::app
