#pragma once

#include "platform/process_windows.h"

namespace kelvash::platform::win32 {

// The running processes and top-level windows of this Windows session.
IProcessWindows& NativeProcessWindows();

}  // namespace kelvash::platform::win32
