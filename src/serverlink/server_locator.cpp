#include "serverlink/server_locator.h"

#include <optional>
#include <string>

namespace kelvash::serverlink {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('\\');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool IsWanted(const std::optional<std::string>& path, std::string_view wantedPath) {
  return path && SameServerPath(wantedPath, *path);
}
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
  const std::string_view wantedName = FileNameOf(wantedPath);
  for (const platform::ProcessEntry& process : *processes) {
    // A process of another name cannot have the wanted path; it is not even opened, which keeps
    // the walk cheap and out of the way of security monitors.
    if (!SameServerPath(wantedName, process.exeName)) continue;
    // The resolved path needs the least access. The path as started (a substituted drive, a
    // junction) is asked for only when that one differs, and only where access allows.
    if (IsWanted(system.ResolvedImagePath(process.id), wantedPath) ||
        IsWanted(system.ModuleFileName(process.id), wantedPath)) {
      return FindProcessWindow(system, process.id);
    }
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
