#include "serverlink/server_locator.h"

namespace kelvash::serverlink {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameServerPath(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::uint32_t FindServerWindow(platform::IProcessWindows& system, std::string_view wantedPath) {
  const auto processes = system.ListProcesses();
  if (!processes) return 0;
  for (const std::uint32_t id : *processes) {
    const auto path = system.ExecutablePath(id);
    if (path && SameServerPath(wantedPath, *path)) return FindProcessWindow(system, id);
  }
  return 0;
}

std::uint32_t FindProcessWindow(platform::IProcessWindows& system, std::uint32_t processId) {
  if (processId == 0) return 0;
  std::uint32_t found = 0;
  system.EnumTopLevelWindows([&](std::uint32_t window, std::uint32_t owner) {
    if (owner == processId && system.IsWindowVisible(window) && system.IsWindowEnabled(window)) {
      found = window;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace kelvash::serverlink
