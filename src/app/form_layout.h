#pragma once
// The main window as designed: every control with its parent, place and size at 96 dpi (relative
// to the parent's client area), text, designed state and tab order. The window system builds the
// window from this table and scales it to the monitor.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvash::app {

enum class ControlId {
  TabControl,
  GroupBox1,
  Radio1,
  EditHour1,
  Label59,
  EditMinute1,
  Label61,
  Radio2,
  EditHour2,
  Label60,
  EditMinute2,
  Label62,
  CheckBoxAuto,
  GroupBox2,
  Label1,
  EditMaxLevel,
  EditMinLevel,
  Label2,
  GroupBox3,
  EditMaxCount,
  Label3,
  ListBoxNames,
  Label4,
  Button1,
  Button2,
  Button3,
  PBar,
  LabelHint,
  TopGrid,
  Label5,
  Label6,
};

enum class ControlKind { GroupBox, Label, SpinEdit, ListBox, Button, CheckBox, RadioButton, ProgressBar, TabControl, Grid };

struct SpinSettings {
  std::int32_t min;
  std::int32_t max;
  std::int32_t designed;
  std::int32_t step;
  bool typing;         // digits may be typed; otherwise only the arrows change it
  int maxLength;       // characters that can be typed; 0 for no limit
};

struct ControlLayout {
  ControlId id;
  ControlKind kind;
  std::optional<ControlId> parent;  // none: the window itself
  int left, top, width, height;
  std::string_view text;  // GBK
  int tabOrder;           // within the parent; -1 for controls that take no focus
  bool enabled = true;
  bool checked = false;
  bool redText = false;
  std::optional<SpinSettings> spin;
};

inline constexpr int kClientWidth = 685;
inline constexpr int kClientHeight = 398;
inline constexpr int kDesignDpi = 96;
inline constexpr int kFontHeight = 12;  // pixels at 96 dpi
inline constexpr std::string_view kWindowCaption = "\xc5\xc5\xd0\xd0\xb0\xf1(\xb2\xe5\xbc\xfe)";  // 排行榜(插件)
inline constexpr int kGridDesignedRows = 50;  // header row included
inline constexpr int kGridRowHeight = 20;
inline constexpr std::array<int, 5> kGridColumnWidths = {64, 107, 64, 64, 113};

std::span<const ControlLayout> FormLayout();
const ControlLayout& LayoutOf(ControlId id);

// Left and top in the window's client area (the designed places are relative to the parent).
struct Point {
  int x, y;
};
Point WindowPosition(const ControlLayout& control);

// The tab stops, in the order the Tab key visits them: the window's controls by their tab order,
// each group box followed by its own controls by theirs. A radio group is one stop, at its first
// button; the progress bar is none.
std::span<const ControlId> TabSequence();

// The radio buttons that share `member`'s parent, in tab order; empty for any other control.
std::vector<ControlId> RadioGroupOf(ControlId member);

}  // namespace kelvash::app
