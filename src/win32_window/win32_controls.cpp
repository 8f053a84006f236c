#include "win32_window/win32_controls.h"

#include <commctrl.h>

#include <algorithm>

#include "app/spin_edit_text.h"
#include "platform/win32/win32_text.h"

namespace kelvash::win32_window {

using namespace platform::win32;  // the text conversions and process lookups below the window

namespace {

HWND Create(const wchar_t* cls, const wchar_t* text, DWORD style, HWND parent, int id, DWORD exStyle = 0) {
  return ::CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
}

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

wchar_t DecimalSeparator() {
  wchar_t separator[4] = L".";
  ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4);
  return separator[0];
}

}  // namespace

// ---- spin edit --------------------------------------------------------------------------------

Win32SpinEdit::Win32SpinEdit(HWND parent, int id, const app::SpinSettings& settings, bool enabled)
    : settings_(settings) {
  DWORD style = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
  if (!settings.typing) style |= ES_READONLY;
  edit_ = Create(WC_EDITW, std::to_wstring(settings.designed).c_str(), style, parent, id, WS_EX_CLIENTEDGE);
  arrows_ = Create(UPDOWN_CLASSW, L"", UDS_ARROWKEYS, parent, id + 1000);
  ::SendMessageW(arrows_, UDM_SETRANGE32, 0, 100);  // only the direction of a click is used
  if (settings.maxLength > 0) ::SendMessageW(edit_, EM_SETLIMITTEXT, static_cast<WPARAM>(settings.maxLength), 0);
  ::SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
  ::SetWindowSubclass(edit_, &Win32SpinEdit::EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SetEnabled(enabled);
}

bool Win32SpinEdit::Enabled() const { return ::IsWindowEnabled(edit_) != FALSE; }

void Win32SpinEdit::SetEnabled(bool enabled) {
  ::EnableWindow(edit_, enabled);
  ::EnableWindow(arrows_, enabled);
}

std::int32_t Win32SpinEdit::Value() const {
  return app::ReadSpinEditText(WideToUtf8(TextOf(edit_))).value_or(settings_.min);
}

void Win32SpinEdit::SetValue(std::int32_t value) {
  const std::int32_t clamped = std::clamp(value, settings_.min, settings_.max);
  ::SetWindowTextW(edit_, std::to_wstring(clamped).c_str());  // the edit reports the change
}

void Win32SpinEdit::Place(const PixelRect& r, int arrowWidth) {
  ::MoveWindow(edit_, r.x, r.y, r.width - arrowWidth, r.height, TRUE);
  ::MoveWindow(arrows_, r.x + r.width - arrowWidth, r.y, arrowWidth, r.height, TRUE);
}

void Win32SpinEdit::HandleCommand(WORD code) {
  if (code == EN_CHANGE) {
    if (OnChange) OnChange();
  } else if (code == EN_KILLFOCUS) {
    // A number typed outside the range is pulled back to the nearer bound when the field is
    // left; a text that is no number stays as it is.
    const auto typed = app::ReadSpinEditText(WideToUtf8(TextOf(edit_)));
    if (typed && (*typed < settings_.min || *typed > settings_.max)) SetValue(*typed);
  }
}

void Win32SpinEdit::Step(int direction) {
  if (!Enabled()) return;
  const std::int64_t next = static_cast<std::int64_t>(Value()) + static_cast<std::int64_t>(direction) * settings_.step;
  SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(next, settings_.min, settings_.max)));
}

bool Win32SpinEdit::AcceptsTyped(wchar_t c) const {
  return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == DecimalSeparator();
}

LRESULT CALLBACK Win32SpinEdit::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data) {
  auto* self = reinterpret_cast<Win32SpinEdit*>(data);
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_DOWN) {
        self->Step(wParam == VK_UP ? 1 : -1);
        return 0;
      }
      break;
    case WM_CHAR:
      // Control characters (backspace, clipboard keys) pass; printable keys must be number keys.
      if (self->settings_.typing && wParam >= 0x20 && !self->AcceptsTyped(static_cast<wchar_t>(wParam))) {
        ::MessageBeep(MB_OK);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, &Win32SpinEdit::EditProc, 1);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---- check box and radio buttons ------------------------------------------------------------

Win32CheckButton::Win32CheckButton(HWND parent, int id, const std::wstring& text, bool radio, bool checked, bool enabled)
    : radio_(radio) {
  hwnd_ = Create(WC_BUTTONW, text.c_str(), WS_TABSTOP | (radio ? BS_RADIOBUTTON : BS_AUTOCHECKBOX), parent, id);
  ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  ::EnableWindow(hwnd_, enabled);
}

bool Win32CheckButton::Checked() const { return ::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Setting the state from the program clicks like the user does: a check box on every change,
// a radio button when it becomes checked.
void Win32CheckButton::SetChecked(bool checked) {
  const bool changed = checked != Checked();
  ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (radio_ && checked && partner != nullptr) ::SendMessageW(partner->hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
  if (changed && (!radio_ || checked) && OnClick) OnClick();
}

void Win32CheckButton::HandleClicked() {
  if (!radio_) {
    if (OnClick) OnClick();  // the automatic check box has already changed its state
  } else if (!Checked()) {
    SetChecked(true);
  }
}

// ---- button ---------------------------------------------------------------------------------

Win32Button::Win32Button(HWND parent, int id, const std::wstring& text, bool enabled) {
  hwnd_ = Create(WC_BUTTONW, text.c_str(), WS_TABSTOP | BS_PUSHBUTTON, parent, id);
  ::EnableWindow(hwnd_, enabled);
}

// ---- label ----------------------------------------------------------------------------------

Win32Label::Win32Label(HWND parent, int id, std::string_view gbkText, app::LabelColor color, bool colored)
    : text_(gbkText), color_(color), colored_(colored) {
  hwnd_ = Create(WC_STATICW, GbkToWide(gbkText).c_str(), SS_LEFT | SS_NOPREFIX, parent, id);
}

// Repainted at once: the computation writes the status line while it keeps the thread busy.
void Win32Label::SetText(std::string_view gbkText) {
  if (gbkText == text_) return;  // the heartbeat rewrites the status labels every tick
  text_ = std::string(gbkText);
  ::SetWindowTextW(hwnd_, GbkToWide(gbkText).c_str());
  ::UpdateWindow(hwnd_);
}

void Win32Label::SetColor(app::LabelColor color) {
  if (color == color_) return;
  color_ = color;
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

// ---- list box -------------------------------------------------------------------------------

Win32ListBox::Win32ListBox(HWND parent, int id) {
  hwnd_ = Create(WC_LISTBOXW, L"", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, parent, id,
                 WS_EX_CLIENTEDGE);
}

void Win32ListBox::Add(std::string_view gbkText) {
  items_.emplace_back(gbkText);
  ::SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GbkToWide(gbkText).c_str()));
}

void Win32ListBox::Delete(int index) {
  items_.erase(items_.begin() + index);
  ::SendMessageW(hwnd_, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void Win32ListBox::Clear() {
  items_.clear();
  ::SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
}

int Win32ListBox::ItemIndex() const { return static_cast<int>(::SendMessageW(hwnd_, LB_GETCURSEL, 0, 0)); }

// ---- progress bar ---------------------------------------------------------------------------

Win32ProgressBar::Win32ProgressBar(HWND parent, int id) {
  hwnd_ = Create(PROGRESS_CLASSW, L"", 0, parent, id);
  ::SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
}

int Win32ProgressBar::Position() const { return static_cast<int>(::SendMessageW(hwnd_, PBM_GETPOS, 0, 0)); }

void Win32ProgressBar::SetPosition(int position) {
  if (position == Position()) return;
  // The themed bar animates towards a higher position over later messages, which a running
  // computation does not process; a step back is drawn at once, so go one past and come back.
  if (position < 100) ::SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position + 1), 0);
  ::SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  ::UpdateWindow(hwnd_);
}

// ---- tab control ----------------------------------------------------------------------------

Win32TabControl::Win32TabControl(HWND parent, int id) {
  hwnd_ = Create(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_MULTILINE, parent, id);
  for (const ranking::RankingCategory c : ranking::kAllCategories) {
    std::wstring caption = GbkToWide(ranking::TabCaption(c));
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption.data();
    ::SendMessageW(hwnd_, TCM_INSERTITEMW, static_cast<WPARAM>(ranking::Index(c)), reinterpret_cast<LPARAM>(&item));
  }
  ::SendMessageW(hwnd_, TCM_SETCURSEL, 0, 0);
}

// Tabs as wide as their captions, so that all fourteen fit in the strip above the grid.
void Win32TabControl::FitTabs(int dpi) {
  ::SendMessageW(hwnd_, TCM_SETMINTABWIDTH, 0, 0);
  ::SendMessageW(hwnd_, TCM_SETPADDING, 0, MAKELPARAM(::MulDiv(3, dpi, 96), ::MulDiv(3, dpi, 96)));
  // The tab sizes are worked out again when the font is set.
  ::SendMessageW(hwnd_, WM_SETFONT, static_cast<WPARAM>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0)), TRUE);
}

int Win32TabControl::TabIndex() const { return static_cast<int>(::SendMessageW(hwnd_, TCM_GETCURSEL, 0, 0)); }

// ---- grid -----------------------------------------------------------------------------------

Win32Grid::Win32Grid(HWND parent, int id) {
  hwnd_ = Create(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, parent, id,
                 WS_EX_CLIENTEDGE);
  ::SendMessageW(hwnd_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  for (int column = 0; column < 5; ++column) {
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.cx = app::kGridColumnWidths[static_cast<std::size_t>(column)];
    c.pszText = headers_[static_cast<std::size_t>(column)].data();
    c.iSubItem = column;
    ::SendMessageW(hwnd_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
  }
  SetRowCount(app::kGridDesignedRows);
}

void Win32Grid::SetCellText(int column, int row, std::string_view gbkText) {
  if (column < 0 || column >= 5 || row < 0) return;
  if (row == 0) {
    headers_[static_cast<std::size_t>(column)] = GbkToWide(gbkText);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = headers_[static_cast<std::size_t>(column)].data();
    ::SendMessageW(hwnd_, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    return;
  }
  if (static_cast<std::size_t>(row) > rows_.size()) SetRowCount(row + 1);
  rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = GbkToWide(gbkText);
  ::SendMessageW(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(row - 1), static_cast<LPARAM>(row - 1));
}

void Win32Grid::SetRowCount(int rows) {
  EndEdit(false);
  rows_.resize(static_cast<std::size_t>(std::max(rows - 1, 0)));
  ::SendMessageW(hwnd_, LVM_SETITEMCOUNT, rows_.size(), LVSICF_NOSCROLL);
  ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void Win32Grid::SetColumnWidths(const std::array<int, 5>& widths) {
  for (int column = 0; column < 5; ++column) {
    ::SendMessageW(hwnd_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), widths[static_cast<std::size_t>(column)]);
  }
}

// A list view takes its row height from its small image list. The list view still uses the old
// list until the new one is attached, so the old one is destroyed only afterwards; the last one
// goes with the list view.
void Win32Grid::SetRowHeight(int pixels) {
  HIMAGELIST fresh = ::ImageList_Create(1, pixels, ILC_COLOR, 1, 0);
  auto old = reinterpret_cast<HIMAGELIST>(
      ::SendMessageW(hwnd_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(fresh)));
  if (old != nullptr && old != fresh) ::ImageList_Destroy(old);
}

// Typing in the grid moves to the next row whose name begins with the typed text. The list view
// asks because it holds no rows of its own; unanswered, it would jump to the first row.
int Win32Grid::FindRowByName(const NMLVFINDITEMW& find) const {
  const LVFINDINFOW& info = find.lvfi;
  if ((info.flags & (LVFI_STRING | LVFI_PARTIAL)) == 0 || info.psz == nullptr) return -1;
  const int wantedLength = ::lstrlenW(info.psz);
  const int count = static_cast<int>(rows_.size());
  if (wantedLength == 0 || count == 0) return -1;
  const int start = find.iStart >= 0 && find.iStart < count ? find.iStart : 0;
  const int steps = (info.flags & LVFI_WRAP) != 0 ? count : count - start;
  for (int step = 0; step < steps; ++step) {
    const int row = (start + step) % count;
    const std::wstring& name = rows_[static_cast<std::size_t>(row)][1];
    const bool partial = (info.flags & LVFI_PARTIAL) != 0;
    const int length = static_cast<int>(name.size());
    if (partial ? length < wantedLength : length != wantedLength) continue;
    if (::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(), wantedLength, info.psz, wantedLength) ==
        CSTR_EQUAL) {
      return row;
    }
  }
  return -1;
}

bool Win32Grid::HandleNotify(NMHDR* header, LRESULT& result) {
  if (header->hwndFrom != hwnd_) return false;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      const auto item = static_cast<std::size_t>(info->item.iItem);
      const auto column = static_cast<std::size_t>(info->item.iSubItem);
      if ((info->item.mask & LVIF_TEXT) != 0 && item < rows_.size() && column < 5) {
        // The list view copies the text before our strings can change.
        info->item.pszText = rows_[item][column].data();
      }
      result = 0;
      return true;
    }
    case NM_DBLCLK: {
      // Any cell can be edited in place; the edit changes only what is shown.
      const auto* activate = reinterpret_cast<NMITEMACTIVATE*>(header);
      LVHITTESTINFO hit{};
      hit.pt = activate->ptAction;
      if (::SendMessageW(hwnd_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) >= 0 && hit.iItem >= 0) {
        BeginEdit(hit.iItem, hit.iSubItem);
      }
      result = 0;
      return true;
    }
    case LVN_ODFINDITEMW:
      result = FindRowByName(*reinterpret_cast<const NMLVFINDITEMW*>(header));
      return true;
    case LVN_KEYDOWN: {
      const auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
      if (key->wVKey == VK_F2) {
        const int focused = static_cast<int>(::SendMessageW(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
        if (focused >= 0) BeginEdit(focused, 0);
      }
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

void Win32Grid::BeginEdit(int item, int column) {
  EndEdit(true);
  if (item < 0 || static_cast<std::size_t>(item) >= rows_.size() || column < 0 || column >= 5) return;
  RECT cell{};
  cell.top = column;
  cell.left = LVIR_LABEL;
  ::SendMessageW(hwnd_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell));
  if (column == 0) {
    // The first column's rectangle spans the whole row; narrow it to the column.
    cell.right = cell.left + static_cast<LONG>(::SendMessageW(hwnd_, LVM_GETCOLUMNWIDTH, 0, 0));
  }
  editItem_ = item;
  editColumn_ = column;
  editor_ = ::CreateWindowExW(0, WC_EDITW, rows_[static_cast<std::size_t>(item)][static_cast<std::size_t>(column)].c_str(),
                              WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, cell.left, cell.top,
                              cell.right - cell.left, cell.bottom - cell.top, hwnd_, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(editor_, WM_SETFONT, ::SendMessageW(hwnd_, WM_GETFONT, 0, 0), TRUE);
  ::SetWindowSubclass(editor_, &Win32Grid::EditProc, 2, reinterpret_cast<DWORD_PTR>(this));
  ::SendMessageW(editor_, EM_SETSEL, 0, -1);
  ::SetFocus(editor_);
}

void Win32Grid::EndEdit(bool keep) {
  if (editor_ == nullptr) return;
  HWND editor = editor_;
  editor_ = nullptr;
  if (keep && static_cast<std::size_t>(editItem_) < rows_.size()) {
    rows_[static_cast<std::size_t>(editItem_)][static_cast<std::size_t>(editColumn_)] = TextOf(editor);
    ::SendMessageW(hwnd_, LVM_REDRAWITEMS, static_cast<WPARAM>(editItem_), static_cast<LPARAM>(editItem_));
  }
  // The edit may be ending inside the editor's own message handling: let it go afterwards.
  ::ShowWindow(editor, SW_HIDE);
  ::PostMessageW(editor, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK Win32Grid::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* self = reinterpret_cast<Win32Grid*>(data);
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        self->EndEdit(wParam == VK_RETURN);
        ::SetFocus(self->hwnd_);
        return 0;
      }
      break;
    case WM_KILLFOCUS:
      if (self->editor_ == hwnd) self->EndEdit(true);
      return 0;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, &Win32Grid::EditProc, 2);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace kelvash::win32_window
