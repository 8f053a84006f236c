#pragma once
// The running processes and top-level windows, as the game-server locator needs them.
// Window handles are the 32-bit numbers other programs use; 0 means none. Paths and names are
// bytes in the system's ANSI code page, as the platform reports them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvash::platform {

struct ProcessEntry {
  std::uint32_t id = 0;
  std::string exeName;  // the executable's file name as the process list gives it, without folder
};

class IProcessWindows {
 public:
  virtual ~IProcessWindows() = default;
  // The processes in the platform's order; nullopt when no snapshot could be taken.
  virtual std::optional<std::vector<ProcessEntry>> ListProcesses() = 0;
  // The full path of the process's main executable after the system has resolved it (a
  // junction's target, a substituted drive's real volume, a mapped drive's network path). Needs
  // only the least access; nullopt when it cannot be read.
  virtual std::optional<std::string> ResolvedImagePath(std::uint32_t processId) = 0;
  // The main module's path in the form the process was started with. Needs wider access, which
  // a process of another user or a higher integrity level refuses; nullopt then.
  virtual std::optional<std::string> ModuleFileName(std::uint32_t processId) = 0;
  // Visits the top-level windows in the platform's order until `visit` returns false.
  virtual void EnumTopLevelWindows(const std::function<bool(std::uint32_t window, std::uint32_t processId)>& visit) = 0;
  virtual bool IsWindowVisible(std::uint32_t window) = 0;
  virtual bool IsWindowEnabled(std::uint32_t window) = 0;
};

}  // namespace kelvash::platform
