#pragma once
// The running processes and top-level windows, as the game-server locator needs them.
// Window handles are the 32-bit numbers other programs use; 0 means none. Paths are bytes in the
// system's ANSI code page, as the platform reports them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvash::platform {

class IProcessWindows {
 public:
  virtual ~IProcessWindows() = default;
  // The process ids in the platform's order; nullopt when no snapshot could be taken.
  virtual std::optional<std::vector<std::uint32_t>> ListProcesses() = 0;
  // The full path of the process's main executable; nullopt when it cannot be read.
  virtual std::optional<std::string> ExecutablePath(std::uint32_t processId) = 0;
  // Visits the top-level windows in the platform's order until `visit` returns false.
  virtual void EnumTopLevelWindows(const std::function<bool(std::uint32_t window, std::uint32_t processId)>& visit) = 0;
  virtual bool IsWindowVisible(std::uint32_t window) = 0;
  virtual bool IsWindowEnabled(std::uint32_t window) = 0;
};

}  // namespace kelvash::platform
