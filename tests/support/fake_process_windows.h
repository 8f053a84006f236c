#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process_windows.h"

namespace kelvash::testing {

// Processes and windows as plain lists, in the order the system would give them.
class FakeProcessWindows final : public platform::IProcessWindows {
 public:
  struct Process {
    std::uint32_t id;
    std::optional<std::string> path;  // nullopt: cannot be read
  };
  struct Window {
    std::uint32_t handle;
    std::uint32_t owner;
    bool visible = true;
    bool enabled = true;
  };
  std::optional<std::vector<Process>> processes = std::vector<Process>{};
  std::vector<Window> windows;
  std::vector<std::uint32_t> pathsRead;
  int enumerations = 0;

  std::optional<std::vector<std::uint32_t>> ListProcesses() override {
    if (!processes) return std::nullopt;
    std::vector<std::uint32_t> ids;
    for (const Process& p : *processes) ids.push_back(p.id);
    return ids;
  }
  std::optional<std::string> ExecutablePath(std::uint32_t id) override {
    pathsRead.push_back(id);
    for (const Process& p : *processes) {
      if (p.id == id) return p.path;
    }
    return std::nullopt;
  }
  void EnumTopLevelWindows(const std::function<bool(std::uint32_t, std::uint32_t)>& visit) override {
    ++enumerations;
    for (const Window& w : windows) {
      if (!visit(w.handle, w.owner)) return;
    }
  }
  bool IsWindowVisible(std::uint32_t handle) override { return Find(handle).visible; }
  bool IsWindowEnabled(std::uint32_t handle) override { return Find(handle).enabled; }

 private:
  const Window& Find(std::uint32_t handle) const {
    for (const Window& w : windows) {
      if (w.handle == handle) return w;
    }
    throw std::out_of_range("no such window");
  }
};

}  // namespace kelvash::testing
