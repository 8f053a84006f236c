/*
 * Hands the text to the settings parser with no checks of its own.
 */
#include "app/spin_edit_text.h"

#include "settings/int_text.h"

namespace kelvash::app {

std::optional<std::int32_t> ReadSpinEditText(std::string_view text) { return settings::ParseInt32(text); }

}  // namespace kelvash::app
