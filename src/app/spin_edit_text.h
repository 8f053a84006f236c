#pragma once
// The number that a spin edit's text reads as. The window reads it by the same rules as the
// settings file, so a value typed into a field and the same value in the file mean one thing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvash::app {

// Nothing when the text does not read as a 32-bit integer.
std::optional<std::int32_t> ReadSpinEditText(std::string_view text);

}  // namespace kelvash::app
