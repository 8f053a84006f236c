// Program entry of the plug-in: one window, run until it closes.

#include <windows.h>

#include "win32_window/win32_main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // A computation handles no messages while it runs; Windows would soon replace the window with
  // a "(Not Responding)" ghost that hides the progress bar and offers to end the program.
  ::DisableProcessWindowsGhosting();
  return kelvash::win32_window::RunMainWindow(instance);
}
