// Processes and windows for the game-server locator. Each path read opens the process with the
// least access that function needs (the resolved path also works for a server of the other
// bitness or one run by another user); every handle is closed on every way out.

#include "platform/win32/win32_process_windows.h"

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <memory>

namespace kelvash::platform::win32 {

namespace {

// Tests both failure values because the sources differ: OpenProcess reports failure as null,
// CreateToolhelp32Snapshot as INVALID_HANDLE_VALUE, and unique_ptr skips its deleter only for
// null.
struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// A window handle has 32 significant bits even in a 64-bit process and is widened with its sign,
// so 0x80000001 has to become 0xFFFFFFFF80000001; FromWindow drops the upper bits again.
HWND ToWindow(std::uint32_t handle) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}

std::uint32_t FromWindow(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// In the ANSI code page, like the paths the A functions return.
std::string AnsiName(const wchar_t* name) {
  // Room for two bytes per UTF-16 unit. The length of -1 makes n count the terminating null, which
  // the returned string leaves out; a failed conversion gives an empty name.
  char bytes[MAX_PATH * 2 + 1] = {};
  const int n = ::WideCharToMultiByte(CP_ACP, 0, name, -1, bytes, static_cast<int>(sizeof bytes), nullptr, nullptr);
  return n > 0 ? std::string(bytes, static_cast<std::size_t>(n - 1)) : std::string();
}

class Win32ProcessWindows final : public IProcessWindows {
 public:
  std::optional<std::vector<ProcessEntry>> ListProcesses() override {
    const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    std::vector<ProcessEntry> processes;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
      processes.push_back({entry.th32ProcessID, AnsiName(entry.szExeFile)});
    }
    return processes;
  }

  std::optional<std::string> ResolvedImagePath(std::uint32_t processId) override {
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::nullopt;
    char path[MAX_PATH + 1] = {};
    // Going in, size is the room including the null; coming out, the path's length without it. A
    // path that does not fit fails the call and gives nullopt.
    DWORD size = MAX_PATH;
    if (!::QueryFullProcessImageNameA(process.get(), 0, path, &size)) return std::nullopt;
    return std::string(path, size);
  }

  std::optional<std::string> ModuleFileName(std::uint32_t processId) override {
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) return std::nullopt;
    char path[MAX_PATH + 1] = {};
    // A null module asks for the process's own executable.
    const DWORD length = ::K32GetModuleFileNameExA(process.get(), nullptr, path, MAX_PATH);
    if (length == 0) return std::nullopt;
    return std::string(path, length);
  }

  // Passing the address of visit is enough because EnumWindows makes its calls to Visit before it
  // returns.
  void EnumTopLevelWindows(const std::function<bool(std::uint32_t, std::uint32_t)>& visit) override {
    ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&visit));
  }

  bool IsWindowVisible(std::uint32_t window) override { return ::IsWindowVisible(ToWindow(window)) != FALSE; }
  bool IsWindowEnabled(std::uint32_t window) override { return ::IsWindowEnabled(ToWindow(window)) != FALSE; }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM data) {
    const auto& visit = *reinterpret_cast<const std::function<bool(std::uint32_t, std::uint32_t)>*>(data);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // FALSE ends the enumeration, so a visitor stops it by returning false.
    return visit(FromWindow(window), owner) ? TRUE : FALSE;
  }
};

}  // namespace

// Built on the first call and shared by the callers, who must not delete it.
IProcessWindows& NativeProcessWindows() {
  static Win32ProcessWindows instance;
  return instance;
}

}  // namespace kelvash::platform::win32
