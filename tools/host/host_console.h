#pragma once
// A stand-in for the host console that starts the plug-in: it owns a window, starts the plug-in
// with that window's handle on the command line, records every WM_COPYDATA it receives byte for
// byte, and can send the close command. It also reads and drives the plug-in's window from the
// outside, as the end-to-end tests and the demo need.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/form_layout.h"

namespace kelvash::tools {

struct ReceivedMessage {
  std::uint32_t wParam;
  std::uintptr_t dwData;
  std::uint32_t cbData;
  std::string block;  // the cbData bytes
};

class HostConsole {
 public:
  HostConsole();
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  HWND Window() const { return hwnd_; }
  // When set, the first handle notice is answered by sending this command to the plug-in from
  // inside our message handler, while the plug-in is still in its start-up.
  std::optional<std::uint32_t> commandOnFirstNotice;

  // Starts `exe` in `folder` with the arguments given (the host's own handle is not added for
  // you: pass HandleArgument() where it belongs).
  bool Start(const std::wstring& exe, const std::wstring& folder, const std::vector<std::wstring>& args);
  std::wstring HandleArgument() const;

  // Handles window messages until `done` is true or `ms` have passed; returns `done()`.
  bool PumpUntil(const std::function<bool()>& done, DWORD ms);
  void Pump(DWORD ms) { PumpUntil([] { return false; }, ms); }

  const std::vector<ReceivedMessage>& Received() const { return received_; }
  bool HasReceived(std::uint16_t code) const;
  // The plug-in's main window, as its handle notice announced it.
  HWND PluginWindow() const;
  bool PluginRunning() const;
  bool WaitForExit(DWORD ms);
  // The plug-in's exit code once it has ended; none while it runs or when it was never started.
  std::optional<DWORD> ExitCode() const;
  void Kill();

  // The plug-in's main window found among the top-level windows, without its notices.
  HWND FindPluginMainWindow() const;
  // Sends WM_COPYDATA with no block to the plug-in's window (the close command, or any other).
  bool SendCommand(std::uint32_t wParam);
  bool SendCommandTo(HWND window, std::uint32_t wParam, const std::string& block = {});

  // Reading and driving the plug-in's controls.
  HWND Control(app::ControlId id) const;
  std::wstring Text(app::ControlId id) const;
  void Click(app::ControlId id) const;  // posted, so a modal box it opens does not block us
  int GridRowCount() const;             // body rows
  std::wstring GridHeader(int column) const;
  std::wstring GridCell(int item, int column) const;
  // Double-clicks a cell, which opens the grid's in-place editor there.
  void DoubleClickGridCell(int item, int column) const;
  void SelectTab(int index) const;
  int SelectedTab() const;
  // A top-level window of the plug-in's process with this class ("#32770" for a message box).
  HWND FindPluginDialog(const wchar_t* className = L"#32770") const;
  static std::wstring WindowText(HWND window);
  // Saves what is on the screen where the plug-in's window is.
  bool Screenshot(const std::string& pngPath) const;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  // Memory in the plug-in's process for messages that carry pointers.
  std::vector<std::uint8_t> RemoteCall(HWND target, UINT message, WPARAM wParam,
                                       const std::vector<std::uint8_t>& in, std::size_t textOffset,
                                       std::size_t outBytes, LRESULT* result = nullptr) const;

  HWND hwnd_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::vector<ReceivedMessage> received_;
};

}  // namespace kelvash::tools
