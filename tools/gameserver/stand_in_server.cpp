// A stand-in for the game server, copied into a server folder as R4Server.exe for the tests and
// the demo. It shows one window, answers the plug-in's probe, and records every WM_COPYDATA it
// receives: byte for byte in R4Server.log (one line per message: wParam, cbData, the block in
// hex), and readably in R4Server-rankings.txt (each ranking's top five, names in UTF-8).
//
//   R4Server.exe [--answer N] [--slow MS] [--slow-rankings MS] [--hidden-first] [--disabled]

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text_codec.h"
#include "ranking/rank_entry.h"
#include "ranking/ranking_category.h"
#include "ranking/show_ranking.h"

namespace {

UINT g_answer = 1;
DWORD g_slowMs = 0;          // every message
DWORD g_slowRankingsMs = 0;  // ranking messages only

std::string Utf8FromGbk(std::string_view gbk) { return kelvash::platform::GbkToUtf8(gbk); }

void Record(WPARAM wParam, const COPYDATASTRUCT& data) {
  const auto* bytes = static_cast<const unsigned char*>(data.lpData);
  if (FILE* log = std::fopen("R4Server.log", "ab")) {
    std::fprintf(log, "%08lx %lu ", static_cast<unsigned long>(wParam), static_cast<unsigned long>(data.cbData));
    for (DWORD i = 0; bytes != nullptr && i < data.cbData; ++i) std::fprintf(log, "%02x", bytes[i]);
    std::fprintf(log, "\n");
    std::fclose(log);
  }
  if ((wParam >> 16) != 1001 || bytes == nullptr || data.cbData < 3) return;
  const int category = bytes[0];
  const unsigned count = bytes[1] | (bytes[2] << 8u);
  FILE* summary = std::fopen("R4Server-rankings.txt", "ab");
  if (summary == nullptr) return;
  const auto c = kelvash::ranking::CategoryAt(category);
  std::fprintf(summary, "%s (category %d): %u entries\n",
               category < kelvash::ranking::kRankingCategoryCount ? Utf8FromGbk(kelvash::ranking::TabCaption(c)).c_str() : "?",
               category, count);
  for (unsigned k = 0; k < count && k < 5 && 3 + 21 * (k + 1) <= data.cbData; ++k) {
    kelvash::ranking::RankEntry e{};
    std::memcpy(&e, bytes + 3 + 21 * k, sizeof e);
    const std::uint32_t value = e.Value;
    std::fprintf(summary, "  %u. %s  %s %s  %lu\n", k + 1, Utf8FromGbk(kelvash::ranking::EntryName(e)).c_str(),
                 Utf8FromGbk(kelvash::ranking::JobText(e.Job)).c_str(),
                 Utf8FromGbk(kelvash::ranking::GenderText(e.Gender)).c_str(), static_cast<unsigned long>(value));
  }
  std::fclose(summary);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COPYDATA:
      Record(wParam, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      // A server that hangs while it handles a message.
      if (g_slowMs > 0) ::Sleep(g_slowMs);
      if (g_slowRankingsMs > 0 && (wParam >> 16) == 1001) ::Sleep(g_slowRankingsMs);
      return (wParam >> 16) == 1000 ? static_cast<LRESULT>(g_answer) : 1;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  bool hiddenFirst = false;
  bool disabled = false;
  int argc = 0;
  LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--answer" && i + 1 < argc) g_answer = static_cast<UINT>(std::wcstoul(argv[++i], nullptr, 0));
    else if (a == L"--slow" && i + 1 < argc) g_slowMs = std::wcstoul(argv[++i], nullptr, 0);
    else if (a == L"--slow-rankings" && i + 1 < argc) g_slowRankingsMs = std::wcstoul(argv[++i], nullptr, 0);
    else if (a == L"--hidden-first") hiddenFirst = true;
    else if (a == L"--disabled") disabled = true;
  }
  ::LocalFree(argv);

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &Proc;
  cls.hInstance = instance;
  cls.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  cls.lpszClassName = L"R4ServerStandIn";
  ::RegisterClassExW(&cls);
  if (hiddenFirst) {
    ::CreateWindowExW(0, cls.lpszClassName, L"R4Server (hidden)", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                      nullptr, instance, nullptr);
  }
  HWND window = ::CreateWindowExW(0, cls.lpszClassName, L"R4Server (stand-in)", WS_OVERLAPPEDWINDOW, 900, 20, 300,
                                  120, nullptr, nullptr, instance, nullptr);
  if (disabled) ::EnableWindow(window, FALSE);
  ::ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}
