#pragma once
// Finds the game server's window: the first running process whose executable has the wanted
// path, then that process's first visible, enabled top-level window.

#include <cstdint>
#include <string_view>

#include "platform/process_windows.h"

namespace kelvash::serverlink {

inline constexpr std::string_view kServerExecutable = "\\R4Server.exe";

// Same length, and every byte equal once a-z are mapped to A-Z (wherever they stand, also as the
// second byte of a double-byte character). Nothing else is normalised: not separators, "..", short
// names or drive mappings.
bool SameServerPath(std::string_view a, std::string_view b);

// A process has the wanted path when either the path the system resolved for it or the path its
// main module was loaded from is the same. Only processes whose executable name is the wanted
// path's file name are looked at. 0 when the first process with the wanted path has no such
// window, or no process has the path; later processes with the same path are not looked at.
std::uint32_t FindServerWindow(platform::IProcessWindows& system, std::string_view wantedPath);
std::uint32_t FindProcessWindow(platform::IProcessWindows& system, std::uint32_t processId);

}  // namespace kelvash::serverlink
