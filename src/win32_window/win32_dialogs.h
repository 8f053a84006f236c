#pragma once
// Modal boxes of the main window. Texts come in as GBK and are shown through code page 936.

#include <windows.h>

#include <string>
#include <string_view>

namespace kelvash::win32_window {

// The error box of an error raised inside a handler: caption "Kelvash", error icon, OK.
void ShowErrorBox(HWND owner, std::string_view utf8Message);
bool AskYesNo(HWND owner, std::string_view gbkCaption, std::string_view gbkQuestion);
// A caption, a prompt, an edit field (at most 255 characters) and OK / Cancel; returns the
// edited text after OK and `gbkInitial` after Cancel, as GBK.
std::string InputBox(HWND owner, HFONT font, std::string_view gbkCaption, std::string_view gbkPrompt,
                     std::string_view gbkInitial);

}  // namespace kelvash::win32_window
