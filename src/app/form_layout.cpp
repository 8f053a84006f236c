/*
 * Keeps the window's design as one constant table and answers questions about it by scanning the
 * rows: a control's record, its place in the window, its radio group and the Tab order. Rows name
 * their parent by id, so positions, groups and tab stops are derived from those links rather than
 * stored. Only the Tab order is kept after it has been worked out; the other lookups scan again on
 * each call.
 */
#include "app/form_layout.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kelvash::app {

namespace {

using K = ControlKind;
using C = ControlId;

// Builds a row without spin settings. To set a later flag a row must also spell out the ones
// before it, as Label5 does with true, false, true to get red text.
ControlLayout Plain(ControlId id, ControlKind kind, std::optional<ControlId> parent, int left, int top, int width,
                    int height, std::string_view text, int tabOrder, bool enabled = true, bool checked = false,
                    bool redText = false) {
  return ControlLayout{id, kind, parent, left, top, width, height, text, tabOrder, enabled, checked, redText, std::nullopt};
}

// The text stays empty here because a spin field's designed number is held in its settings.
ControlLayout Spin(ControlId id, ControlId parent, int left, int top, int width, int height, int tabOrder, bool enabled,
                   SpinSettings settings) {
  return ControlLayout{id, K::SpinEdit, parent, left, top, width, height, "", tabOrder, enabled, false, false, settings};
}

// GBK texts; the UTF-8 in the comments.
const ControlLayout kLayout[] = {
    Plain(C::GroupBox2, K::GroupBox, std::nullopt, 8, 8, 226, 186, "\xb9\xfd\xc2\xcb\xc9\xe8\xd6\xc3", 2),  // 过滤设置
    Plain(C::Label1, K::Label, C::GroupBox2, 11, 20, 48, 12, "\xb5\xc8\xbc\xb6  \xa1\xdd", -1),  // 等级  ≥
    Spin(C::EditMinLevel, C::GroupBox2, 65, 16, 66, 21, 1, true, SpinSettings{0, 65535, 65535, 1, true, 5}),
    Plain(C::Label2, K::Label, C::GroupBox2, 137, 20, 12, 12, "\xa1\xdc", -1),  // ≤
    Spin(C::EditMaxLevel, C::GroupBox2, 155, 16, 66, 21, 0, true, SpinSettings{0, 65535, 65535, 1, true, 5}),
    Plain(C::Label4, K::Label, C::GroupBox2, 11, 43, 48, 12, "\xc8\xcb\xce\xef\xc3\xfb\xb3\xc6", -1),  // 人物名称
    Plain(C::ListBoxNames, K::ListBox, C::GroupBox2, 65, 43, 108, 134, "", 2),
    Plain(C::Button1, K::Button, C::GroupBox2, 179, 43, 41, 21, "\xd4\xf6\xbc\xd3", 3),  // 增加
    Plain(C::Button2, K::Button, C::GroupBox2, 179, 70, 41, 21, "\xc9\xbe\xb3\xfd", 4),  // 删除
    Plain(C::GroupBox1, K::GroupBox, std::nullopt, 8, 200, 226, 97, "\xb6\xa8\xca\xb1\xc9\xe8\xd6\xc3", 1),  // 定时设置
    Plain(C::CheckBoxAuto, K::CheckBox, C::GroupBox1, 11, 20, 105, 17,
        "\xd7\xd4\xb6\xaf\xbc\xc6\xcb\xe3\xc5\xc5\xd0\xd0\xb0\xf1", 6),  // 自动计算排行榜
    Plain(C::Button3, K::Button, C::GroupBox1, 147, 16, 62, 21, "\xca\xd6\xb6\xaf\xcb\xa2\xd0\xc2", 7),  // 手动刷新
    Plain(C::Radio1, K::RadioButton, C::GroupBox1, 11, 46, 49, 17, "\xc3\xbf\xcc\xec", 0, false, true),  // 每天
    Spin(C::EditHour1, C::GroupBox1, 67, 43, 42, 21, 1, false, SpinSettings{0, 23, 6, 1, false, 0}),
    Plain(C::Label59, K::Label, C::GroupBox1, 112, 47, 12, 12, "\xb5\xe3", -1),  // 点
    Spin(C::EditMinute1, C::GroupBox1, 147, 43, 42, 21, 2, false, SpinSettings{0, 59, 0, 1, false, 0}),
    Plain(C::Label61, K::Label, C::GroupBox1, 193, 47, 12, 12, "\xb7\xd6", -1),  // 分
    Plain(C::Radio2, K::RadioButton, C::GroupBox1, 11, 67, 49, 17, "\xc3\xbf\xb8\xf4", 3, false, false),  // 每隔
    Spin(C::EditHour2, C::GroupBox1, 67, 66, 42, 21, 4, false, SpinSettings{0, 100, 1, 1, false, 0}),
    Plain(C::Label60, K::Label, C::GroupBox1, 112, 71, 24, 12, "\xd0\xa1\xca\xb1", -1),  // 小时
    Spin(C::EditMinute2, C::GroupBox1, 147, 66, 42, 21, 5, false, SpinSettings{0, 59, 0, 1, false, 0}),
    Plain(C::Label62, K::Label, C::GroupBox1, 193, 71, 12, 12, "\xb7\xd6", -1),  // 分
    Plain(C::GroupBox3, K::GroupBox, std::nullopt, 8, 303, 226, 50, "\xbb\xf9\xb1\xbe\xc9\xe8\xd6\xc3", 3),  // 基本设置
    Plain(C::Label3, K::Label, C::GroupBox3, 11, 20, 48, 12, "\xcd\xb3\xbc\xc6\xca\xfd\xc1\xbf", -1),  // 统计数量
    Spin(C::EditMaxCount, C::GroupBox3, 65, 16, 48, 21, 0, true, SpinSettings{20, 2000, 100, 10, false, 0}),
    Plain(C::Label5, K::Label, C::GroupBox3, 119, 13, 84, 12, "R4Server: \xce\xb4\xd6\xaa", -1, true, false, true),  // 未知
    Plain(C::Label6, K::Label, C::GroupBox3, 119, 28, 84, 12, "VIZuvida: \xce\xb4\xd6\xaa", -1, true, false, true),
    Plain(C::LabelHint, K::Label, std::nullopt, 8, 360, 226, 12, "\xb5\xc8\xb4\xfd\xca\xd6\xb6\xaf\xcb\xa2\xd0\xc2...", -1),  // 等待手动刷新...
    Plain(C::PBar, K::ProgressBar, std::nullopt, 8, 378, 226, 12, "", 4),
    Plain(C::TabControl, K::TabControl, std::nullopt, 240, 13, 441, 372, "", 0),
    Plain(C::TopGrid, K::Grid, std::nullopt, 240, 63, 439, 327, "", 5),
};

}  // namespace

std::span<const ControlLayout> FormLayout() { return kLayout; }

// Throws for an id without a row, so a new ControlId needs a row in the table before it is looked
// up. The reference points into the static table and stays valid while the program runs.
const ControlLayout& LayoutOf(ControlId id) {
  for (const ControlLayout& c : kLayout) {
    if (c.id == id) return c;
  }
  throw std::out_of_range("no such control");
}

Point WindowPosition(const ControlLayout& control) {
  if (!control.parent) return {control.left, control.top};
  // Adds up the offsets along the parent chain, which must therefore not loop. EditHour1 at (67,
  // 43) in GroupBox1 at (8, 200) gives (75, 243).
  const Point origin = WindowPosition(LayoutOf(*control.parent));
  return {origin.x + control.left, origin.y + control.top};
}

std::vector<ControlId> RadioGroupOf(ControlId member) {
  const ControlLayout& of = LayoutOf(member);
  if (of.kind != ControlKind::RadioButton) return {};
  std::vector<const ControlLayout*> group;
  for (const ControlLayout& c : kLayout) {
    // Parents are compared as optionals, so radio buttons placed directly on the window would form
    // one group too.
    if (c.kind == ControlKind::RadioButton && c.parent == of.parent) group.push_back(&c);
  }
  // A stable sort keeps table order between equal tab orders, so the group's first button, which
  // stands for it as a tab stop, is the same on each call.
  std::stable_sort(group.begin(), group.end(),
                   [](const ControlLayout* a, const ControlLayout* b) { return a->tabOrder < b->tabOrder; });
  std::vector<ControlId> ids;
  for (const ControlLayout* c : group) ids.push_back(c->id);
  return ids;
}

std::span<const ControlId> TabSequence() {
  // Built on the first call and kept for the life of the program, which keeps the returned span
  // valid. Disabled controls are included, since the sequence depends on the design alone.
  static const std::vector<ControlId> sequence = [] {
    auto byTabOrder = [](std::optional<ControlId> parent) {
      std::vector<const ControlLayout*> children;
      for (const ControlLayout& c : kLayout) {
        // The progress bar has tab order 4, so the test for negative orders would not drop it.
        if (c.parent != parent || c.tabOrder < 0 || c.kind == ControlKind::ProgressBar) continue;
        // The group contains at least this button, so front() has an element. Radio1 (0) stays and
        // Radio2 (3) is dropped.
        if (c.kind == ControlKind::RadioButton && RadioGroupOf(c.id).front() != c.id) continue;
        children.push_back(&c);
      }
      std::stable_sort(children.begin(), children.end(),
                       [](const ControlLayout* a, const ControlLayout* b) { return a->tabOrder < b->tabOrder; });
      return children;
    };
    std::vector<ControlId> order;
    for (const ControlLayout* c : byTabOrder(std::nullopt)) {
      if (c->kind != ControlKind::GroupBox) {
        order.push_back(c->id);
        continue;
      }
      // Group boxes are opened one level deep only: one nested in another would itself become a
      // stop. With the present table the order starts TabControl, Radio1, EditHour1 and ends
      // EditMaxCount, TopGrid.
      for (const ControlLayout* child : byTabOrder(c->id)) order.push_back(child->id);
    }
    return order;
  }();
  return sequence;
}

}  // namespace kelvash::app
