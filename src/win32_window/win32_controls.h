#pragma once
// The main window's controls over the standard Windows controls. Each wrapper turns the
// control's notifications into a plain callback, so the window procedure only routes them.

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "app/form_layout.h"

namespace kelvash::win32_window {

// Placement in the window's client area, already scaled to the monitor.
struct PixelRect {
  int x, y, width, height;
};

class Win32SpinEdit final : public app::ISpinEdit {
 public:
  Win32SpinEdit(HWND parent, int id, const app::SpinSettings& settings, bool enabled);
  std::function<void()> OnChange;

  bool Enabled() const override;
  void SetEnabled(bool enabled) override;
  std::int32_t Value() const override;
  void SetValue(std::int32_t value) override;
  std::int32_t MinValue() const override { return settings_.min; }
  std::int32_t MaxValue() const override { return settings_.max; }

  void Place(const PixelRect& r, int arrowWidth);
  void HandleCommand(WORD code);
  void HandleDeltaPos(int delta) { Step(delta); }
  HWND Edit() const { return edit_; }
  HWND Arrows() const { return arrows_; }

 private:
  static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void Step(int direction);
  bool AcceptsTyped(wchar_t c) const;

  HWND edit_;
  HWND arrows_;
  app::SpinSettings settings_;
};

// A check box, or one of a pair of radio buttons.
class Win32CheckButton final : public app::ICheckBox, public app::IRadioButton {
 public:
  Win32CheckButton(HWND parent, int id, const std::wstring& text, bool radio, bool checked, bool enabled);
  std::function<void()> OnClick;
  Win32CheckButton* partner = nullptr;  // the other radio button of the pair

  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { ::EnableWindow(hwnd_, enabled); }
  bool Checked() const override;
  void SetChecked(bool checked) override;
  void HandleClicked();
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
  bool radio_;
};

class Win32Button final : public app::IButton {
 public:
  Win32Button(HWND parent, int id, const std::wstring& text, bool enabled);
  std::function<void()> OnClick;
  bool Enabled() const override { return ::IsWindowEnabled(hwnd_) != FALSE; }
  void SetEnabled(bool enabled) override { ::EnableWindow(hwnd_, enabled); }
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class Win32Label final : public app::ILabel {
 public:
  Win32Label(HWND parent, int id, std::string_view gbkText, app::LabelColor color, bool colored);
  std::string Text() const override { return text_; }
  void SetText(std::string_view gbkText) override;
  void SetColor(app::LabelColor color) override;
  bool Colored() const { return colored_; }
  COLORREF TextColor() const { return color_ == app::LabelColor::Red ? RGB(255, 0, 0) : RGB(0, 0, 255); }
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
  std::string text_;
  app::LabelColor color_;
  bool colored_;
};

class Win32ListBox final : public app::IListBox {
 public:
  Win32ListBox(HWND parent, int id);
  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Item(int index) const override { return items_.at(static_cast<std::size_t>(index)); }
  void Add(std::string_view gbkText) override;
  void Delete(int index) override;
  void Clear() override;
  int ItemIndex() const override;
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
  std::vector<std::string> items_;  // the exact GBK bytes; the control shows them decoded
};

class Win32ProgressBar final : public app::IProgressBar {
 public:
  Win32ProgressBar(HWND parent, int id);
  int Position() const override;
  void SetPosition(int position) override;
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
};

class Win32TabControl final : public app::ITabControl {
 public:
  Win32TabControl(HWND parent, int id);
  std::function<void()> OnChange;
  int TabIndex() const override;
  void FitTabs(int dpi);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// The ranking grid: a virtual list view. Grid row 0 is the header; row r is item r - 1. The
// texts live here and the list view asks for what it shows, so 2000 rows cost nothing.
class Win32Grid final : public ranking::IStringGrid {
 public:
  Win32Grid(HWND parent, int id);
  void SetCellText(int column, int row, std::string_view gbkText) override;
  void SetRowCount(int rows) override;
  void SetColumnWidths(const std::array<int, 5>& widths);
  void SetRowHeight(int pixels);

  // Notifications from the list view, routed by the window procedure.
  bool HandleNotify(NMHDR* header, LRESULT& result);
  HWND Handle() const { return hwnd_; }

 private:
  static LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void BeginEdit(int item, int column);
  int FindRowByName(const NMLVFINDITEMW& find) const;
  void EndEdit(bool keep);

  HWND hwnd_;
  HWND editor_ = nullptr;
  int editItem_ = -1;
  int editColumn_ = -1;
  std::array<std::wstring, 5> headers_;
  std::vector<std::array<std::wstring, 5>> rows_;
};

}  // namespace kelvash::win32_window
