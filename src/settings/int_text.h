#pragma once
// Text to a signed 32-bit integer, as the settings file and the command line are read: optional
// leading blanks, an optional sign, then decimal digits or hexadecimal after "0x" or "$".
// Anything else, or a number outside 32 bits, gives the default.

#include <cstdint>
#include <string_view>

namespace kelvash::settings {

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue);

}  // namespace kelvash::settings
