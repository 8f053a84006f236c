#pragma once
// The main window's controls as its handlers use them. The Win32 side implements these over real
// controls; the tests implement them with plain fields. Texts are GBK bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "ranking/show_ranking.h"

namespace kelvash::app {

class IEnablable {
 public:
  virtual ~IEnablable() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// An integer field with up and down arrows. Every change of its text is a change event.
class ISpinEdit : public IEnablable {
 public:
  // The integer that the text reads as, or MinValue() when it does not read as one; while the
  // user types it may lie outside the range.
  virtual std::int32_t Value() const = 0;
  // Clamps to the range, then sets the text.
  virtual void SetValue(std::int32_t value) = 0;
  virtual std::int32_t MinValue() const = 0;
  virtual std::int32_t MaxValue() const = 0;
};

class ICheckBox : public IEnablable {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

// Checking one radio button of the group unchecks the other.
class IRadioButton : public IEnablable {
 public:
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool checked) = 0;
};

class IButton : public IEnablable {};

enum class LabelColor { Red, Blue };

class ILabel {
 public:
  virtual ~ILabel() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(std::string_view gbkText) = 0;
  virtual void SetColor(LabelColor color) = 0;
};

class IListBox {
 public:
  virtual ~IListBox() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  virtual void Add(std::string_view gbkText) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  // The selected item, or -1.
  virtual int ItemIndex() const = 0;
};

class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual int Position() const = 0;
  virtual void SetPosition(int position) = 0;
};

class ITabControl {
 public:
  virtual ~ITabControl() = default;
  virtual int TabIndex() const = 0;
};

// Every control that a handler touches, by the name the handlers use.
struct FormControls {
  ITabControl& TabControl;
  IRadioButton& Radio1;
  ISpinEdit& EditHour1;
  ISpinEdit& EditMinute1;
  IRadioButton& Radio2;
  ISpinEdit& EditHour2;
  ISpinEdit& EditMinute2;
  ICheckBox& CheckBoxAuto;
  ISpinEdit& EditMaxLevel;
  ISpinEdit& EditMinLevel;
  ISpinEdit& EditMaxCount;
  IListBox& ListBoxNames;
  IButton& Button1;
  IButton& Button2;
  IButton& Button3;
  IProgressBar& PBar;
  ILabel& LabelHint;
  ranking::IStringGrid& TopGrid;
  ILabel& Label5;
  ILabel& Label6;
};

}  // namespace kelvash::app
