// kelvash-host: the stand-in host console as a command. It starts the plug-in with its own
// window handle, prints every message the plug-in sends it, and can press the refresh button,
// pick a tab, save a screenshot and send the close command.
//
//   kelvash-host --plugin PATH [--folder DIR] [--server PATH] [--position X Y] [--refresh]
//                [--wait-file PATH] [--tab N] [--screenshot FILE.png] [--close WPARAM]
//
// --server starts that program in the folder first (the stand-in game server) and ends it at
// the end; --wait-file waits until the file exists (what the game server writes on receipt).

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_console.h"
#include "platform/win32/win32_text.h"

namespace {

using kelvash::app::ControlId;

std::string Narrow(const std::wstring& w) { return kelvash::platform::win32::WideToUtf8(w); }

std::wstring FromGbk(const std::string& gbk) { return kelvash::platform::win32::GbkToWide(gbk); }

int Fail(const char* what) {
  std::fprintf(stderr, "kelvash-host: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring plugin, folder, screenshot, server, waitFile;
  std::vector<std::wstring> position;
  bool refresh = false;
  int tab = -1;
  long long closeWParam = -1;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    const bool more = i + 1 < argc;
    if (a == L"--plugin" && more) plugin = argv[++i];
    else if (a == L"--folder" && more) folder = argv[++i];
    else if (a == L"--server" && more) server = argv[++i];
    else if (a == L"--wait-file" && more) waitFile = argv[++i];
    else if (a == L"--position" && i + 2 < argc) position = {argv[i + 1], argv[i + 2]}, i += 2;
    else if (a == L"--refresh") refresh = true;
    else if (a == L"--tab" && more) tab = std::stoi(argv[++i]);
    else if (a == L"--screenshot" && more) screenshot = argv[++i];
    else if (a == L"--close" && more) closeWParam = std::stoll(argv[++i], nullptr, 0);
    else return Fail("usage: kelvash-host --plugin PATH [--folder DIR] [--server PATH] [--position X Y] [--refresh] "
                     "[--wait-file PATH] [--tab N] [--screenshot FILE.png] [--close WPARAM]");
  }
  if (plugin.empty()) return Fail("--plugin is required");

  // The game server runs beside the plug-in for as long as this command does.
  PROCESS_INFORMATION serverProcess{};
  struct EndServer {
    PROCESS_INFORMATION& p;
    ~EndServer() {
      if (p.hProcess == nullptr) return;
      ::TerminateProcess(p.hProcess, 0);
      ::WaitForSingleObject(p.hProcess, 5000);
      ::CloseHandle(p.hProcess);
      ::CloseHandle(p.hThread);
    }
  } endServer{serverProcess};
  if (!server.empty()) {
    std::wstring commandLine = L"\"" + server + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(server.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &serverProcess)) {
      return Fail("the game server could not be started");
    }
    std::printf("game server started: %s\n", Narrow(server).c_str());
  }

  kelvash::tools::HostConsole host;
  std::vector<std::wstring> args = {host.HandleArgument()};
  args.insert(args.end(), position.begin(), position.end());
  if (!host.Start(plugin, folder, args)) return Fail("the plug-in could not be started");
  if (!host.PumpUntil([&] { return host.HasReceived(1002); }, 30000)) return Fail("the plug-in did not finish starting");
  for (const auto& m : host.Received()) {
    const std::string text = m.block.empty() ? "" : Narrow(FromGbk(m.block.substr(0, m.block.size() - 1)));
    std::printf("received code %u tag %u cbData %u: %s\n", m.wParam >> 16, m.wParam & 0xFFFF, m.cbData, text.c_str());
  }

  if (refresh) {
    host.Click(ControlId::Button3);
    const std::wstring done = L"\x4E0A\x6B21";  // 上次, the start of the completion time
    if (!host.PumpUntil([&] { return host.Text(ControlId::LabelHint).rfind(done, 0) == 0; }, 60000)) {
      return Fail("the refresh did not complete");
    }
    std::printf("status line: %s\n", Narrow(host.Text(ControlId::LabelHint)).c_str());
    std::printf("grid rows: %d\n", host.GridRowCount());
  }
  if (!waitFile.empty()) {
    if (!host.PumpUntil([&] { return ::GetFileAttributesW(waitFile.c_str()) != INVALID_FILE_ATTRIBUTES; }, 120000)) {
      return Fail("the awaited file did not appear");
    }
    host.Pump(1000);
    std::printf("appeared: %s\n", Narrow(waitFile).c_str());
  }
  if (tab >= 0) {
    host.SelectTab(tab);
    host.PumpUntil([&] { return host.SelectedTab() == tab; }, 5000);
    host.Pump(300);
    std::printf("tab %d: column 4 is %s\n", host.SelectedTab(), Narrow(host.GridHeader(4)).c_str());
  }
  if (!screenshot.empty()) {
    host.Pump(500);
    if (!host.Screenshot(Narrow(screenshot))) return Fail("no screenshot");
    std::printf("screenshot: %s\n", Narrow(screenshot).c_str());
  }
  if (closeWParam >= 0) {
    host.SendCommand(static_cast<std::uint32_t>(closeWParam));
    if (!host.WaitForExit(15000)) return Fail("the plug-in did not close");
    std::printf("the plug-in closed\n");
  }
  return 0;
}
