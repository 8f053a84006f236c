// kelvash-export-timing: the plug-in under the stand-in host and game server on a generated
// database, timed from outside while the refresh button is clicked again and again, with the web
// export on and off in turn (the plug-in reads [Export] at every computation):
//   - how long after the click the game server gets its first ranking message;
//   - the longest the window takes to answer a message (WM_NULL, sent over and over from another
//     thread) between the click and the export's last file, and the longest of those gaps that
//     begin once the refresh button is enabled again, that is while the export is written.
// The click falls at a different point of the 2-second heartbeat in each round, as a user's does.
//
//   kelvash-export-timing.exe [--records N] [--rounds R] [--plugin PATH-TO-kelvash.exe]
// Windows only (runs under Wine); the stand-in game server is taken from beside this program.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "character_db_writer.h"
#include "host_console.h"

namespace {

namespace fs = std::filesystem;
using kelvash::app::ControlId;

double NowMs() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency);
}

fs::path BesideMe(const wchar_t* name) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

// The game server's log, read as it grows: when each message arrived (to within a millisecond).
class LogWatcher {
 public:
  explicit LogWatcher(fs::path path) : path_(std::move(path)), thread_([this] { Loop(); }) {}
  ~LogWatcher() {
    stop_ = true;
    thread_.join();
  }
  // Arrival times of the messages with this code after `from`.
  std::vector<double> Arrivals(std::uint16_t code, double from) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double> times;
    for (const auto& [time, c] : events_) {
      if (c == code && time > from) times.push_back(time);
    }
    return times;
  }

 private:
  void Loop() {
    std::string pending;
    std::uint64_t offset = 0;
    while (!stop_) {
      ::Sleep(1);
      HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) continue;
      const double seen = NowMs();
      LARGE_INTEGER size{};
      ::GetFileSizeEx(file, &size);
      if (static_cast<std::uint64_t>(size.QuadPart) > offset) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        std::string chunk(static_cast<std::size_t>(static_cast<std::uint64_t>(size.QuadPart) - offset), '\0');
        DWORD got = 0;
        ::ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr);
        chunk.resize(got);
        offset += got;
        pending += chunk;
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
          const std::uint32_t wParam = static_cast<std::uint32_t>(std::strtoul(pending.substr(0, 8).c_str(), nullptr, 16));
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            events_.emplace_back(seen, static_cast<std::uint16_t>(wParam >> 16));
          }
          pending.erase(0, end + 1);
        }
      }
      ::CloseHandle(file);
    }
  }
  fs::path path_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::pair<double, std::uint16_t>> events_;
  std::thread thread_;
};

// Sends WM_NULL to the window over and over; when each answer came.
class Prober {
 public:
  explicit Prober(HWND window) : window_(window), thread_([this] { Loop(); }) {}
  ~Prober() {
    stop_ = true;
    thread_.join();
  }
  std::vector<double> Answers(double from, double to) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<double> times;
    for (const double t : answers_) {
      if (t >= from && t <= to) times.push_back(t);
    }
    return times;
  }

 private:
  void Loop() {
    while (!stop_) {
      DWORD_PTR result = 0;
      ::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &result);
      const double t = NowMs();
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(t);
      }
      ::Sleep(1);
    }
  }
  HWND window_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<double> answers_;
  std::thread thread_;
};

// The longest time between two answers, among the pairs whose first answer came at or after
// `from` and whose second came at or before `to`.
double LargestGap(const std::vector<double>& answers, double from, double to) {
  double largest = 0;
  for (std::size_t i = 1; i < answers.size(); ++i) {
    if (answers[i - 1] >= from && answers[i] <= to) largest = std::max(largest, answers[i] - answers[i - 1]);
  }
  return largest;
}

// Handles the host window's messages until `done` or the time is up; polls every millisecond.
template <typename Done>
bool PumpUntil(Done done, double timeoutMs) {
  const double end = NowMs() + timeoutMs;
  while (!done()) {
    if (NowMs() > end) return false;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(1);
  }
  return true;
}

void PumpFor(double until) {
  PumpUntil([until] { return NowMs() >= until; }, until - NowMs() + 1000);
}

std::uint64_t WriteTime(const fs::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

struct Round {
  bool exportOn;
  double phase;
  double firstMessage;   // click to the game server's first ranking message
  double enabledAgain;   // click to the refresh button enabled again
  double exported;       // click to rankings.json written; 0 with the export off
  double largestGap;     // between the click and the end of the round's work
  double gapAfterEnabled;  // the largest gap that began once the button was enabled again
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t records = 20000;
  int rounds = 16;
  fs::path plugin = BesideMe(L"kelvash.exe");
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--records") records = std::strtoul(argv[i + 1], nullptr, 10);
    else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (a == "--plugin") plugin = fs::path(argv[i + 1]);
  }

  std::random_device seed;
  const fs::path root = fs::temp_directory_path() / (L"kelvash-timing-" + std::to_wstring(seed()));
  const fs::path server = root / L"R4";
  fs::create_directories(server);
  fs::create_directories(root / L"VIZuvida" / L"DB");
  kelvash::tools::WriteCharacterDb((root / L"VIZuvida" / L"DB" / L"Qel.DB").string(),
                                   kelvash::tools::RandomPopulation(records, 20));
  fs::copy_file(BesideMe(L"kelvash-gameserver.exe"), server / L"R4Server.exe", fs::copy_options::overwrite_existing);
  const fs::path settings = server / L"VurIzavu.ini";
  const auto writeSettings = [&](bool exportOn) {
    std::ofstream(settings, std::ios::binary) << "[Setup]\r\nRunMode=1\r\nAutoRun=0\r\n"
                                              << (exportOn ? "[Export]\r\nFolder=web\r\n" : "");
  };
  writeSettings(false);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION gameServer{};
  std::wstring commandLine = L"\"" + (server / L"R4Server.exe").wstring() + L"\"";
  if (!::CreateProcessW((server / L"R4Server.exe").c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        server.c_str(), &startup, &gameServer)) {
    std::fprintf(stderr, "the stand-in game server did not start\n");
    return 1;
  }
  int status = 0;
  {
    LogWatcher log(server / L"R4Server.log");
    kelvash::tools::HostConsole host;
    if (!host.Start(plugin.wstring(), server.wstring(), {host.HandleArgument()}) ||
        !host.PumpUntil([&] { return host.HasReceived(1002); }, 60000)) {
      std::fprintf(stderr, "the plug-in did not start\n");
      status = 1;
    } else if (!PumpUntil([&] { return !log.Arrivals(1000, 0).empty(); }, 20000)) {
      std::fprintf(stderr, "the plug-in never found the game server\n");
      status = 1;
    }
    std::vector<Round> results;
    HWND button = host.Control(ControlId::Button3);
    const fs::path json = server / L"web" / L"rankings.json";
    std::unique_ptr<Prober> prober = status == 0 ? std::make_unique<Prober>(host.PluginWindow()) : nullptr;
    for (int r = 0; r < rounds && status == 0; ++r) {
      Round round{};
      round.exportOn = r % 2 == 1;
      round.phase = ((r / 2) % 8) * 250.0;
      writeSettings(round.exportOn);
      // Just after a heartbeat, then the round's point of the heartbeat.
      const double since = NowMs();
      if (!PumpUntil([&] { return !log.Arrivals(1000, since).empty(); }, 10000)) {
        status = 1;
        break;
      }
      PumpFor(log.Arrivals(1000, since).front() + round.phase);
      const std::uint64_t jsonBefore = WriteTime(json);
      const double click = NowMs();
      ::PostMessageW(button, BM_CLICK, 0, 0);
      double enabled = 0, exported = 0;
      bool wasDisabled = false;
      const bool done = PumpUntil(
          [&] {
            const double now = NowMs();
            const bool isEnabled = ::IsWindowEnabled(button) != FALSE;
            if (!isEnabled) wasDisabled = true;
            if (wasDisabled && isEnabled && enabled == 0) enabled = now;
            if (round.exportOn && exported == 0 && WriteTime(json) != jsonBefore) exported = now;
            return enabled != 0 && log.Arrivals(1001, click).size() >= 14 && (!round.exportOn || exported != 0);
          },
          30000);
      if (!done) {
        std::fprintf(stderr, "round %d did not finish\n", r);
        status = 1;
        break;
      }
      PumpFor(NowMs() + 100);
      const double end = std::max(exported, log.Arrivals(1001, click).back()) + 50;
      const std::vector<double> answers = prober->Answers(click - 1000, end);
      round.firstMessage = log.Arrivals(1001, click).front() - click;
      round.enabledAgain = enabled - click;
      round.exported = round.exportOn ? exported - click : 0;
      round.largestGap = LargestGap(answers, click - 1000, end);
      round.gapAfterEnabled = LargestGap(answers, enabled, round.exportOn ? exported + 50 : end);
      std::printf("round %2d export %-3s phase %4.0f ms: first message %6.0f ms, button enabled %6.0f ms, "
                  "exported %6.0f ms, largest gap %5.0f ms, after the button %5.0f ms\n",
                  r, round.exportOn ? "on" : "off", round.phase, round.firstMessage, round.enabledAgain,
                  round.exported, round.largestGap, round.gapAfterEnabled);
      std::fflush(stdout);
      results.push_back(round);
    }
    prober.reset();
    for (const bool on : {false, true}) {
      std::vector<double> first, enabled, exported, gap, after;
      for (const Round& r : results) {
        if (r.exportOn != on) continue;
        first.push_back(r.firstMessage);
        enabled.push_back(r.enabledAgain);
        exported.push_back(r.exported);
        gap.push_back(r.largestGap);
        after.push_back(r.gapAfterEnabled);
      }
      if (first.empty()) continue;
      std::printf("export %-3s (%zu rounds, %zu records): first message median %.0f max %.0f ms; button enabled "
                  "median %.0f ms; exported median %.0f ms; largest gap median %.0f max %.0f ms; gap while the "
                  "export is written median %.0f max %.0f ms\n",
                  on ? "on" : "off", first.size(), records, Median(first), *std::max_element(first.begin(), first.end()),
                  Median(enabled), Median(exported), Median(gap), *std::max_element(gap.begin(), gap.end()),
                  Median(after), *std::max_element(after.begin(), after.end()));
    }
    host.SendCommand(0x07D00000u);
    host.WaitForExit(20000);
  }
  ::TerminateProcess(gameServer.hProcess, 0);
  ::WaitForSingleObject(gameServer.hProcess, 5000);
  ::CloseHandle(gameServer.hProcess);
  ::CloseHandle(gameServer.hThread);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return status;
}
