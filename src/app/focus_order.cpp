#include "app/focus_order.h"

#include <algorithm>
#include <vector>

namespace kelvash::app {

namespace {

// A radio group's stop gives the focus to its checked button, as in any dialog; the others are
// reached with the mouse only.
ControlId FocusAtStop(ControlId stop, const FocusState& state) {
  for (const ControlId member : RadioGroupOf(stop)) {
    if (state.checked(member)) return member;
  }
  return stop;
}

// The stop a control belongs to: a radio button's is its group's.
ControlId StopOf(ControlId id) {
  const std::vector<ControlId> group = RadioGroupOf(id);
  return group.empty() ? id : group.front();
}

}  // namespace

std::optional<ControlId> NextFocus(std::optional<ControlId> current, bool backwards, const FocusState& state) {
  const std::span<const ControlId> order = TabSequence();
  const std::size_t n = order.size();
  if (n == 0) return std::nullopt;
  const auto found = current ? std::find(order.begin(), order.end(), StopOf(*current)) : order.end();
  std::size_t at = found == order.end() ? (backwards ? 0 : n - 1) : static_cast<std::size_t>(found - order.begin());
  for (std::size_t step = 0; step < n; ++step) {
    at = backwards ? (at + n - 1) % n : (at + 1) % n;
    const ControlId target = FocusAtStop(order[at], state);
    if (state.canFocus(target)) return target;
  }
  return std::nullopt;
}

}  // namespace kelvash::app
