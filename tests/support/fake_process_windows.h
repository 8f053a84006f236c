/*
 * Stands in for the system's process and window queries, answering from lists that a test fills in
 * and may change between calls. Lookups go by id or handle through the two Find overloads, and an
 * unlisted one throws. Path reads and window enumerations are recorded as they happen, so a test
 * can check what was asked for as well as the outcome.
 */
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
    std::optional<std::string> path;                       // the resolved path; nullopt: cannot be read
    std::optional<std::string> modulePath = std::nullopt;  // the path as started; nullopt: access refused
    std::optional<std::string> exeName = std::nullopt;     // nullopt: the file name of path or modulePath
  };
  struct Window {
    std::uint32_t handle;
    std::uint32_t owner;
    bool visible = true;
    bool enabled = true;
  };
  // An empty list is a system without processes; nullopt makes ListProcesses itself return
  // nullopt.
  std::optional<std::vector<Process>> processes = std::vector<Process>{};
  std::vector<Window> windows;
  std::vector<std::uint32_t> pathsRead;    // resolved-path reads, in order
  std::vector<std::uint32_t> modulesRead;  // module-path reads, in order
  int enumerations = 0;

  std::optional<std::vector<platform::ProcessEntry>> ListProcesses() override {
    if (!processes) return std::nullopt;
    std::vector<platform::ProcessEntry> list;
    for (const Process& p : *processes) list.push_back({p.id, ExeName(p)});
    return list;
  }
  std::optional<std::string> ResolvedImagePath(std::uint32_t id) override {
    // Noted before the lookup, so a read of an unlisted id is recorded even though Find then
    // throws.
    pathsRead.push_back(id);
    return Find(*processes, id).path;
  }
  std::optional<std::string> ModuleFileName(std::uint32_t id) override {
    modulesRead.push_back(id);
    return Find(*processes, id).modulePath;
  }
  void EnumTopLevelWindows(const std::function<bool(std::uint32_t, std::uint32_t)>& visit) override {
    ++enumerations;
    for (const Window& w : windows) {
      // A false from the visitor ends the walk, and the later windows are not shown to it.
      if (!visit(w.handle, w.owner)) return;
    }
  }
  bool IsWindowVisible(std::uint32_t handle) override { return Find(handle).visible; }
  bool IsWindowEnabled(std::uint32_t handle) override { return Find(handle).enabled; }

 private:
  static std::string ExeName(const Process& p) {
    if (p.exeName) return *p.exeName;
    // The last choice is a temporary, so the whole expression yields a copy, which the reference
    // keeps alive until the function returns.
    const std::string& path = p.path ? *p.path : p.modulePath ? *p.modulePath : std::string();
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  static const Process& Find(const std::vector<Process>& list, std::uint32_t id) {
    for (const Process& p : list) {
      if (p.id == id) return p;
    }
    // Throwing keeps an unknown id apart from a listed process whose path is nullopt.
    throw std::out_of_range("no such process");
  }
  const Window& Find(std::uint32_t handle) const {
    for (const Window& w : windows) {
      if (w.handle == handle) return w;
    }
    throw std::out_of_range("no such window");
  }
};

}  // namespace kelvash::testing
