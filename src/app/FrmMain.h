#pragma once
// TFrmKelvash: the main window's state and handlers. Everything the program does is one of
// these handlers, run on the UI thread by the window system; they reach the window only through
// FormControls and IAppPlatform, so they run the same under the tests' fakes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_platform.h"
#include "app/background_export.h"
#include "app/controls.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process_windows.h"
#include "platform/worker_thread.h"
#include "ranking/compute_rankings.h"
#include "ranking/ranking_lists.h"
#include "serverlink/refresh_scheduler.h"
#include "settings/ini_file.h"

namespace kelvash::app {

// GBK texts of the window.
inline constexpr std::string_view kCloseQuestion =
    "\xca\xc7\xb7\xf1\xc8\xb7\xb6\xa8\xb9\xd8\xb1\xd5\xc5\xc5\xd0\xd0\xb0\xf1\xb9\xa6\xc4\xdc\xb2\xe5\xbc\xfe";  // 是否确定关闭排行榜功能插件
inline constexpr std::string_view kCloseCaption = "\xcc\xe1\xca\xbe\xd0\xc5\xcf\xa2";   // 提示信息
inline constexpr std::string_view kNameEntryCaption = "\xca\xe4\xc8\xeb\xd0\xc5\xcf\xa2";  // 输入信息
inline constexpr std::string_view kNameEntryPrompt = "\xc8\xcb\xce\xef\xc3\xfb\xb3\xc6";   // 人物名称

// The status line after a computation whose web export failed, followed by the computation's time.
inline constexpr std::string_view kExportFailedPrefix = "\xcd\xf8\xd2\xb3\xb5\xbc\xb3\xf6\xca\xa7\xb0\xdc ";  // 网页导出失败

// The status line after a computation that found no database to read: the page, its data and
// its history are left as they were, so players keep the last real rankings.
inline constexpr std::string_view kExportSkippedNoDatabase =
    "\xcd\xf8\xd2\xb3\xce\xb4\xb8\xfc\xd0\xc2\x3a\xce\xb4\xd5\xd2\xb5\xbd\xca\xfd\xbe\xdd\xbf\xe2";  // 网页未更新:未找到数据库
inline constexpr std::string_view kExportSkippedUnreadableDatabase =
    "\xcd\xf8\xd2\xb3\xce\xb4\xb8\xfc\xd0\xc2\x3a\xce\xde\xb7\xa8\xb6\xc1\xc8\xa1\xca\xfd\xbe\xdd\xbf\xe2";  // 网页未更新:无法读取数据库
inline constexpr std::string_view kExportSkippedShortDatabase =
    "\xcd\xf8\xd2\xb3\xce\xb4\xb8\xfc\xd0\xc2\x3a\xca\xfd\xbe\xdd\xbf\xe2\xb2\xbb\xcd\xea\xd5\xfb";  // 网页未更新:数据库不完整

inline constexpr std::string_view kSettingsFileDisplayName = ".\\VurIzavu.ini";

struct FormEnvironment {
  IAppPlatform& Platform;
  platform::IFileSystem& Files;
  platform::IClock& Clock;
  platform::IProcessWindows& Processes;
  platform::IWorkerThread& Worker;  // where the web export is written
  std::string SettingsPath;  // the settings file as the file system opens it
};

class TFrmKelvash {
 public:
  TFrmKelvash(FormControls& controls, FormEnvironment environment);
  TFrmKelvash(const TFrmKelvash&) = delete;
  TFrmKelvash& operator=(const TFrmKelvash&) = delete;

  // Start-up, close question and shut-down.
  void FormCreate();
  bool FormCloseQuery();  // returns CanClose
  void FormDestroy();

  // The host channel.
  void SendToHost(std::uint16_t code, std::string_view text);
  std::uint32_t WMCopyData(std::uint32_t wParam);

  // Rankings.
  void Button3Click();
  void ComputeRankings();
  // An export that the worker finished: a failure of the newest computation's export shows in
  // the status line. Posted to the window thread by the worker (IAppPlatform::PostExportFinished).
  void ExportFinished();
  void ShowRanking();
  void TabControlChange() { ShowRanking(); }

  // The 2-second heartbeat: the status labels, the game server's window, the publication of
  // fresh rankings and the automatic computation.
  void Timer1Timer();

  // Settings.
  void EditMinLevelChange();
  void Radio1Click();
  void Button1Click();
  void Button2Click();

  // State, with the names and start-up values the rest of the program relies on.
  std::uint32_t HostWindow = 0;
  std::optional<settings::IniFile> IniFile;
  bool Loading = false;
  std::uint32_t ServerWindow = 0;
  bool TimerBusy = false;
  bool DailyFired = false;
  std::uint64_t NextIntervalTick = 0;
  bool Published = true;
  bool ClosingByHost = false;
  // The fourteen lists, together with the entries they point at.
  ranking::RankingLists Rankings;

 private:
  void PlaceWindow();
  void ShowDatabaseStatus();
  void TrackServer();
  void PublishRankings();
  void NoteServerDelivery(bool delivered);
  // The schedule as the controls set it, and when it computes next (nullopt when it is off).
  serverlink::ScheduleSettings Schedule() const;
  std::optional<platform::LocalDateTime> NextComputation();
  // The error of a scheduled computation that failed, to be shown once the tick is done.
  std::optional<std::string> SchedulingStep();
  void ShowScheduledFailure(const std::string& message);
  // The web page and its files of the fresh rankings, when the settings name a folder for them.
  void ExportToWeb(const ranking::ComputationSummary& summary, const ranking::RankingFilter& filter);
  // The reason, in the status line, why an export that the settings ask for was not made.
  void ShowExportSkipped(std::string_view reason);
  void LoadSettings();
  // While the settings file that exists could not be read, the controls hold the defaults; this
  // tries the file again. True when it has just loaded it into the controls; SettingsReadError
  // when it still cannot be read.
  bool LoadSettingsIfUnread();
  void RetryUnreadSettings();
  void ApplyScheduleStates();
  void RewriteNames();
  // The items of ListBoxNames, in list order.
  std::vector<std::string> ExcludedNames() const;

  FormControls& c_;
  FormEnvironment env_;
  bool serverRefusalShown_ = false;
  bool scheduledErrorBoxOpen_ = false;
  bool settingsUnread_ = false;
  BackgroundExport export_;
  std::uint64_t computations_ = 0;  // numbers each computation, so that an export's outcome finds its own
  std::uint64_t startTick_ = 0;  // the tick count when start-up read the settings
};

}  // namespace kelvash::app
