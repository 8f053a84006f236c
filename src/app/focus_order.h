#pragma once
// Where the Tab key moves the focus among the main window's controls.

#include <functional>
#include <optional>

#include "app/form_layout.h"

namespace kelvash::app {

struct FocusState {
  // Whether the control can take the focus now (enabled and visible).
  std::function<bool(ControlId)> canFocus;
  // Whether a radio button is checked.
  std::function<bool(ControlId)> checked;
};

// The control that Tab (or Shift+Tab when `backwards`) gives the focus to, coming from `current`
// (none when the focus is on no control of the window); none when no control can take it.
std::optional<ControlId> NextFocus(std::optional<ControlId> current, bool backwards, const FocusState& state);

}  // namespace kelvash::app
