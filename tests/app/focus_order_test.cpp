/*
 * Steps NextFocus through the window's tab order. It takes the control that has the focus, or
 * none, a direction, and a state made of two predicates: whether a control is enabled and whether
 * it is checked. Window builds that state from two flags; the tests then check single steps from a
 * table, one whole round, and a state in which nothing is enabled.
 */
#include "app/focus_order.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvash::app {
namespace {

using C = ControlId;

// The window as the schedule settings leave it: the radio buttons and each mode's spin edits are
// enabled only with automatic computation on, the spin edits of the mode not chosen never.
FocusState Window(bool automatic, bool daily) {
  // Both lambdas capture the flags by value, so the returned state stays valid after this function
  // has ended.
  return {[=](ControlId id) {
            switch (id) {
              case C::Radio1:
              case C::Radio2: return automatic;
              case C::EditHour1:
              case C::EditMinute1: return automatic && daily;
              case C::EditHour2:
              case C::EditMinute2: return automatic && !daily;
              // Any other control counts as enabled, so if a walk leaves one of them out, that is
              // NextFocus's own doing and not this state's.
              default: return true;
            }
          },
          [=](ControlId id) { return id == C::Radio1 ? daily : id == C::Radio2 && !daily; }};
}

TEST(FocusOrder, TabVisitsTheCheckedRadioButtonOnlyAndNeverTheProgressBar) {
  struct Case {
    bool automatic, daily;
    std::optional<ControlId> from;
    bool backwards;
    ControlId to;
  };
  // In the seventh row Radio1 is enabled but unchecked, so going back from Radio2 skips it and
  // lands on TabControl. With automatic off, TabControl leads straight to CheckBoxAuto. No focus
  // at all starts at the first stop forwards and at the last one backwards.
  const Case cases[] = {
      {true, true, C::TabControl, false, C::Radio1},
      {true, true, C::Radio1, false, C::EditHour1},
      {true, true, C::EditMinute1, false, C::CheckBoxAuto},
      {true, true, C::EditHour1, true, C::Radio1},
      {true, false, C::TabControl, false, C::Radio2},
      {true, false, C::Radio2, false, C::EditHour2},
      {true, false, C::Radio2, true, C::TabControl},
      {true, false, C::EditHour2, true, C::Radio2},
      {false, true, C::TabControl, false, C::CheckBoxAuto},
      {false, true, C::CheckBoxAuto, true, C::TabControl},
      {true, true, C::EditMaxCount, false, C::TopGrid},
      {true, true, C::TopGrid, true, C::EditMaxCount},
      {true, true, C::TopGrid, false, C::TabControl},
      {true, true, std::nullopt, false, C::TabControl},
      {true, true, std::nullopt, true, C::TopGrid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextFocus(c.from, c.backwards, Window(c.automatic, c.daily)), c.to)
        << "from " << (c.from ? static_cast<int>(*c.from) : -1) << (c.backwards ? " backwards" : " forwards")
        << ", automatic " << c.automatic << ", daily " << c.daily;
  }
}

TEST(FocusOrder, AFullRoundVisitsEveryStopOnce) {
  const FocusState state = Window(true, false);
  std::vector<ControlId> visited;
  std::optional<ControlId> at = C::TopGrid;
  // Starting on the last stop makes the first step wrap to TabControl, and coming back to TopGrid
  // closes the round. The limit of 100 ends the loop if a wrong order circles without reaching
  // TopGrid.
  do {
    at = NextFocus(at, false, state);
    ASSERT_TRUE(at.has_value());
    visited.push_back(*at);
  } while (*at != C::TopGrid && visited.size() < 100);
  const std::vector<ControlId> expected = {C::TabControl,  C::Radio2,       C::EditHour2,    C::EditMinute2,
                                           C::CheckBoxAuto, C::Button3,     C::EditMaxLevel, C::EditMinLevel,
                                           C::ListBoxNames, C::Button1,     C::Button2,      C::EditMaxCount,
                                           C::TopGrid};
  EXPECT_EQ(visited, expected);
}

TEST(FocusOrder, NothingToFocusGivesNone) {
  const FocusState nothing{[](ControlId) { return false; }, [](ControlId) { return false; }};
  EXPECT_EQ(NextFocus(C::TabControl, false, nothing), std::nullopt);
}

}  // namespace
}  // namespace kelvash::app
