// Program entry of the plug-in: one window, run until it closes.

#include <windows.h>

#include "platform/win32/win32_main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return kelvash::platform::win32::RunMainWindow(instance);
}
