#pragma once
// The program's one window: builds the designed controls, hands their events to TFrmKelvash and
// runs each handler inside the error guard that turns an exception into the error box.

#include <windows.h>

namespace kelvash::win32_window {

// Creates the window, runs FormCreate, shows the window and runs the message loop until the
// window has closed. Returns the process exit code.
int RunMainWindow(HINSTANCE instance);

}  // namespace kelvash::win32_window
