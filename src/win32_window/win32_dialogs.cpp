/*
 * Shows the main window's modal boxes: system message boxes for errors and yes/no questions, and a
 * text prompt laid out in code. The prompt's template is assembled in memory as 16-bit words and
 * run by DialogBoxIndirectParamW. A state struct on the caller's stack carries the font and texts
 * in and the typed text out. Text becomes UTF-16 on the way to Windows, and the prompt's answer is
 * turned back into GBK.
 */
#include "win32_window/win32_dialogs.h"

#include <vector>

#include "app/error_box.h"
#include "platform/win32/win32_text.h"

namespace kelvash::win32_window {

using namespace platform::win32;  // the text conversions and process lookups below the window

void ShowErrorBox(HWND owner, std::string_view utf8Message) {
  const std::wstring text = Utf8ToWide(app::ErrorBoxText(utf8Message));
  const std::wstring caption = Utf8ToWide(app::kApplicationTitle);
  ::MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

bool AskYesNo(HWND owner, std::string_view gbkCaption, std::string_view gbkQuestion) {
  return ::MessageBoxW(owner, GbkToWide(gbkQuestion).c_str(), GbkToWide(gbkCaption).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

namespace {

constexpr int kPromptId = 100;
constexpr int kEditId = 101;
constexpr int kMaxTyped = 255;

struct InputState {
  HFONT font;
  std::wstring prompt;
  std::wstring text;
};

// An in-memory dialog template: header, then each item aligned to a DWORD.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& caption, short cx, short cy) {
    Dword(DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Dword(0);
    // Remembers where the item count sits, so that each Add can raise it in place. An index stays
    // valid when the vector grows; a pointer would not.
    count_ = words_.size();
    Word(0);  // item count, filled in by Add
    Word(0);
    Word(0);
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0);  // no menu
    Word(0);  // standard class
    Text(caption);
  }
  void Add(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, const std::wstring& text) {
    // An item has to start on a DWORD boundary. The vector counts 16-bit words, so an odd size,
    // say 27, takes one word of padding and the item starts at word 28.
    if (words_.size() % 2 != 0) Word(0);
    Dword(WS_CHILD | WS_VISIBLE | style);
    Dword(0);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(id);
    // 0xFFFF says that the next word is a predefined class atom and not the start of a class name:
    // 0x0080 is a button, 0x0081 an edit field, 0x0082 a static text.
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0);  // no creation data
    ++words_[count_];
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) {
    Word(LOWORD(d));
    Word(HIWORD(d));
  }
  void Text(const std::wstring& s) {
    for (const wchar_t c : s) Word(static_cast<WORD>(c));
    Word(0);
  }
  std::vector<WORD> words_;
  std::size_t count_ = 0;
};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InputState*>(::GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // DWLP_USER is still zero at this message, so the pointer comes from lParam and is stored
      // for the WM_COMMAND that reads it later.
      state = reinterpret_cast<InputState*>(lParam);
      ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
      }
      ::SetDlgItemTextW(dialog, kPromptId, state->prompt.c_str());
      ::SetDlgItemTextW(dialog, kEditId, state->text.c_str());
      ::SendDlgItemMessageW(dialog, kEditId, EM_SETLIMITTEXT, kMaxTyped, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // One more than the edit limit: 255 characters and the terminating null fill 256.
        wchar_t buffer[kMaxTyped + 1] = {};
        ::GetDlgItemTextW(dialog, kEditId, buffer, kMaxTyped + 1);
        state->text = buffer;
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

std::string InputBox(HWND owner, HFONT font, std::string_view gbkCaption, std::string_view gbkPrompt,
                     std::string_view gbkInitial) {
  DialogTemplate dialog(GbkToWide(gbkCaption), 180, 62);
  dialog.Add(0x0082, SS_LEFT | SS_NOPREFIX, 8, 8, 164, 10, kPromptId, L"");
  dialog.Add(0x0081, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 20, 164, 12, kEditId, L"");
  dialog.Add(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 68, 40, 50, 14, IDOK, L"OK");
  dialog.Add(0x0080, BS_PUSHBUTTON | WS_TABSTOP, 122, 40, 50, 14, IDCANCEL, L"Cancel");
  InputState state{font, GbkToWide(gbkPrompt), GbkToWide(gbkInitial)};
  const INT_PTR answer = ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), dialog.Get(), owner, &InputProc,
                                                   reinterpret_cast<LPARAM>(&state));
  // Everything but IDOK keeps the initial text, including the 0 or -1 that reports a dialog that
  // could not be created.
  return answer == IDOK ? WideToGbk(state.text) : std::string(gbkInitial);
}

}  // namespace kelvash::win32_window
