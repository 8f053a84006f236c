#include "app/FrmMain.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/host_channel.h"
#include "app/scoped_flag.h"
#include "export/export_settings.h"
#include "export/web_export.h"
#include "platform/text_codec.h"
#include "ranking/compute_rankings.h"
#include "serverlink/ranking_block.h"
#include "serverlink/refresh_scheduler.h"
#include "serverlink/server_locator.h"
#include "settings/int_text.h"
#include "settings/name_filter.h"
#include "settings/stored_settings.h"

namespace kelvash::app {

namespace {

constexpr std::string_view kSetup = settings::kSetupSection;
constexpr std::string_view kNames = settings::kNamesSection;
constexpr std::size_t kMaxNameBytes = 14;

constexpr std::uint16_t kServerProbe = 1000;
constexpr std::uint16_t kRankingMessage = 1001;
constexpr std::string_view kDatabaseKnown = "VIZuvida: \xd5\xfd\xb3\xa3";    // VIZuvida: 正常
constexpr std::string_view kDatabaseUnknown = "VIZuvida: \xce\xb4\xd6\xaa";  // VIZuvida: 未知
constexpr std::string_view kServerKnown = "R4Server: \xd5\xfd\xb3\xa3";      // R4Server: 正常
constexpr std::string_view kServerUnknown = "R4Server: \xce\xb4\xd6\xaa";    // R4Server: 未知
// R4Server权限更高,请以相同权限运行两者
constexpr std::string_view kServerRefusesHint = "R4Server\xc8\xa8\xcf\xde\xb8\xfc\xb8\xdf,\xc7\xeb\xd2\xd4\xcf\xe0\xcd\xac\xc8\xa8\xcf\xde\xd4\xcb\xd0\xd0\xc1\xbd\xd5\xdf";

// The computation reports into the progress bar and the status line.
class ControlsObserver final : public ranking::IComputationObserver {
 public:
  ControlsObserver(IProgressBar& bar, ILabel& hint) : bar_(bar), hint_(hint) {}
  void SetProgress(int percent) override { bar_.SetPosition(percent); }
  void SetStatusText(std::string_view text) override { hint_.SetText(text); }

 private:
  IProgressBar& bar_;
  ILabel& hint_;
};

}  // namespace

TFrmKelvash::TFrmKelvash(FormControls& controls, FormEnvironment environment)
    : c_(controls),
      env_(std::move(environment)),
      export_(env_.Worker, env_.Files, [this] { env_.Platform.PostExportFinished(); }) {}

void TFrmKelvash::FormCreate() {
  HostWindow = static_cast<std::uint32_t>(settings::StrToIntDef(env_.Platform.Argument(1), 0));
  PlaceWindow();
  ClosingByHost = false;

  const std::string handle = std::to_string(env_.Platform.MainWindowHandle());
  SendToHost(kHostHandleNotice, handle);
  SendToHost(kHostHandleNotice, handle);
  SendToHost(kHostStartingNotice, kHostStartingText);

  Loading = true;
  TimerBusy = false;
  DailyFired = false;
  ServerWindow = 0;
  Published = true;
  IniFile.emplace(env_.Files, env_.SettingsPath, std::string(kSettingsFileDisplayName));
  LoadSettings();
  Loading = false;

  startTick_ = env_.Platform.TickCount();
  NextIntervalTick = startTick_ + serverlink::IntervalMs(c_.EditHour2.Value(), c_.EditMinute2.Value());
  // The fourteen lists exist from construction; here they start out empty.
  Rankings.FreeAll();
  if (settingsUnread_) {
    ApplyScheduleStates();
  } else {
    Radio1Click();
  }
  ShowRanking();
  SendToHost(kHostStartedNotice, kHostStartedText);
  // The window shows the defaults, and no change will be saved until the file can be read.
  if (settingsUnread_) env_.Platform.ShowErrorBox(settings::SettingsReadError(std::string(kSettingsFileDisplayName)).what());
}

void TFrmKelvash::PlaceWindow() {
  const std::int32_t x = settings::StrToIntDef(env_.Platform.Argument(2), -1);
  const std::int32_t y = settings::StrToIntDef(env_.Platform.Argument(3), -1);
  if (x >= 0 || y >= 0) {
    env_.Platform.MoveWindowToHostPoint(HostWindow, x, y);
    return;
  }
  const ScreenRect desktop = env_.Platform.Desktop();
  const ScreenRect window = env_.Platform.WindowBounds();
  const int left = desktop.left + desktop.width / 2 - window.width / 2;
  const int top = desktop.top + desktop.height / 2 - window.height / 2;
  env_.Platform.MoveWindowTo(std::max(left, desktop.left), std::max(top, desktop.top));
}

// One read of the whole file. A file that exists but cannot be read loads as the defaults, and
// is marked unread: the settings handlers then write nothing over it until it has been read.
void TFrmKelvash::LoadSettings() {
  settings::IniDocument ini;
  try {
    ini = IniFile->ReadAll();
    settingsUnread_ = false;
  } catch (const settings::SettingsReadError&) {
    settingsUnread_ = true;
  }
  const auto integer = [&ini](std::string_view key, std::int32_t defaultValue) {
    const std::optional<std::string> text = ini.ReadString(kSetup, key);
    return text ? settings::StrToIntDef(*text, defaultValue) : defaultValue;
  };
  c_.EditMinLevel.SetValue(integer("MinLevel", 1));
  c_.EditMaxLevel.SetValue(integer("MaxLevel", 150));
  c_.CheckBoxAuto.SetChecked(integer("AutoRun", 0) != 0);
  c_.EditHour1.SetValue(integer("Hour1", 6));
  c_.EditMinute1.SetValue(integer("Minute1", 0));
  c_.EditHour2.SetValue(integer("Hour2", 1));
  c_.EditMinute2.SetValue(integer("Minute2", 0));
  c_.EditMaxCount.SetValue(integer("MaxCount", 1000));
  if (integer("RunMode", 1) != 0) {
    c_.Radio1.SetChecked(true);
  } else {
    c_.Radio2.SetChecked(true);
  }
  c_.ListBoxNames.Clear();
  for (const std::string& name : settings::ReadExcludedNames(ini)) c_.ListBoxNames.Add(name);
}

// The change that brought the handler here was made on the defaults: once the file has been read
// the window shows its values instead, and that change is dropped rather than written over them.
// The stored interval counts from start-up, as it would have had the file been read then: a run
// that became due while the file was held happens at the next tick.
bool TFrmKelvash::LoadSettingsIfUnread() {
  if (!settingsUnread_) return false;
  const ScopedFlag loading(Loading);
  LoadSettings();
  if (settingsUnread_) throw settings::SettingsReadError(std::string(kSettingsFileDisplayName));
  ApplyScheduleStates();
  NextIntervalTick = startTick_ + serverlink::IntervalMs(c_.EditHour2.Value(), c_.EditMinute2.Value());
  return true;
}

// An unattended server whose settings file was held at start-up must not go on with the defaults:
// no schedule, and no excluded names. Each tick tries the file again, without a box, until it
// has been read.
void TFrmKelvash::RetryUnreadSettings() {
  if (!IniFile || !settingsUnread_) return;
  try {
    LoadSettingsIfUnread();
  } catch (const settings::SettingsReadError&) {
    // Still held: the next tick tries again.
  }
}

bool TFrmKelvash::FormCloseQuery() {
  if (ClosingByHost) return true;
  return env_.Platform.AskYesNo(kCloseCaption, kCloseQuestion);
}

// An export still being written stops before its next file: the page and its files are each
// whole, and the next start's export brings them up to date.
void TFrmKelvash::FormDestroy() {
  export_.Close();
  IniFile.reset();
  Rankings.FreeAll();
}

void TFrmKelvash::SendToHost(std::uint16_t code, std::string_view text) {
  const HostNotice notice = BuildHostNotice(code, text);
  env_.Platform.SendCopyData(HostWindow, notice.wParam, notice.block);
}

std::uint32_t TFrmKelvash::WMCopyData(std::uint32_t wParam) {
  if (IsHostCloseCommand(wParam)) {
    ClosingByHost = true;
    env_.Platform.CloseMainWindow();
  }
  return 0;
}

void TFrmKelvash::Button3Click() {
  c_.Button3.SetEnabled(false);
  try {
    ComputeRankings();
  } catch (...) {
    c_.Button3.SetEnabled(true);
    throw;
  }
  c_.Button3.SetEnabled(true);
}

void TFrmKelvash::ComputeRankings() {
  // Rankings made from the defaults would send the excluded characters to the game server and
  // the page: while the settings file stays unreadable nothing is computed (SettingsReadError).
  if (IniFile) LoadSettingsIfUnread();
  ++computations_;
  ranking::RankingFilter filter;
  filter.MaxCount = c_.EditMaxCount.Value();
  filter.MinLevel = c_.EditMinLevel.Value();
  filter.MaxLevel = c_.EditMaxLevel.Value();
  // Nothing can change the list while a run lasts, so one copy serves the whole run.
  const std::vector<std::string> excluded = ExcludedNames();
  if (!excluded.empty()) {
    filter.IsExcluded = [&excluded](std::string_view name) { return settings::ContainsName(excluded, name); };
  }
  ControlsObserver observer(c_.PBar, c_.LabelHint);
  ranking::ComputationSummary summary;
  try {
    summary = ranking::ComputeRankings(Rankings, filter, env_.Files, std::string(ranking::kCharacterDbPath),
                                       env_.Clock, observer);
  } catch (const platform::FileError&) {
    ShowExportSkipped(kExportSkippedUnreadableDatabase);
    throw;
  }
  Published = false;
  ShowRanking();
  ExportToWeb(summary, filter);
}

void TFrmKelvash::ShowExportSkipped(std::string_view reason) {
  if (IniFile && web::ReadExportSettings(IniFile->Snapshot()).Folder) c_.LabelHint.SetText(reason);
}

// The export serves the players' website; the rankings, the grid and the game server do not
// depend on it, and do not wait for it: it is written on the worker thread. A failure is only
// shown in the status line, and the next computation tries again.
// A database that was not there, or held fewer records than its header counts, says nothing
// whole about the players: the public page keeps the last real rankings rather than a part.
void TFrmKelvash::ExportToWeb(const ranking::ComputationSummary& summary, const ranking::RankingFilter& filter) {
  if (!IniFile) return;
  const web::ExportSettings settings = web::ReadExportSettings(IniFile->Snapshot());
  if (!settings.Folder) return;
  if (!summary.FileFound) return c_.LabelHint.SetText(kExportSkippedNoDatabase);
  // A database caught while it is copied or written: the game server takes what is there, the
  // page and the history keep the last whole rankings.
  if (!summary.HeaderRead || summary.RecordsRead < summary.RecordCount) {
    return c_.LabelHint.SetText(kExportSkippedShortDatabase);
  }
  web::ExportInfo info{summary.CompletedAt, filter.MinLevel, filter.MaxLevel, filter.MaxCount};
  info.Title = settings.Title;
  // The page says when its rankings are next computed.
  info.NextComputation = NextComputation();
  export_.Start(Rankings, ExportRequest{computations_, info, platform::GbkToUtf8(*settings.Folder)});
}

// The status line belongs to the newest computation: the outcome of an older one's export is
// old news by the time it arrives.
void TFrmKelvash::ExportFinished() {
  const std::optional<ExportOutcome> outcome = export_.TakeFinished();
  if (!outcome || outcome->Computation != computations_ || !outcome->Error) return;
  c_.LabelHint.SetText(std::string(kExportFailedPrefix) + platform::FormatDateTime(outcome->ComputedAt));
}

void TFrmKelvash::Timer1Timer() {
  if (TimerBusy) return;
  std::optional<std::string> scheduledFailure;
  {
    // Cleared however the tick ends, so an error in one tick does not stop the next.
    const ScopedFlag busy(TimerBusy);
    RetryUnreadSettings();
    ShowDatabaseStatus();
    TrackServer();
    PublishRankings();
    scheduledFailure = SchedulingStep();
  }
  if (scheduledFailure) ShowScheduledFailure(*scheduledFailure);
}

// The error box runs its own message loop, in which the next ticks run: on an unattended server
// whose database stays unreadable, every failed run would open one more box inside the last.
// While a box of a scheduled run is open, further scheduled failures open none; the first one
// after it has been closed opens a box again. A run started by the button shows every error.
void TFrmKelvash::ShowScheduledFailure(const std::string& message) {
  if (scheduledErrorBoxOpen_) return;
  const ScopedFlag boxOpen(scheduledErrorBoxOpen_);
  env_.Platform.ShowErrorBox(message);
}

void TFrmKelvash::ShowDatabaseStatus() {
  const bool present = env_.Files.FileExists(std::string(ranking::kCharacterDbPath));
  c_.Label6.SetText(present ? kDatabaseKnown : kDatabaseUnknown);
  c_.Label6.SetColor(present ? LabelColor::Blue : LabelColor::Red);
}

void TFrmKelvash::TrackServer() {
  if (ServerWindow != 0) {
    c_.Label5.SetText(kServerKnown);
    c_.Label5.SetColor(LabelColor::Blue);
    // A probe that fails or times out answers 0 and drops the window; the next tick searches.
    const std::optional<std::uint32_t> answer =
        env_.Platform.SendCopyData(ServerWindow, std::uint32_t{kServerProbe} << 16, {});
    NoteServerDelivery(answer.has_value());
    if (answer.value_or(0) == 0) {
      ServerWindow = 0;
      c_.Label5.SetText(kServerUnknown);
      c_.Label5.SetColor(LabelColor::Red);
    }
    return;
  }
  c_.Label5.SetText(kServerUnknown);
  c_.Label5.SetColor(LabelColor::Red);
  const std::string wanted = env_.Platform.CurrentDirectory() + std::string(serverlink::kServerExecutable);
  ServerWindow = serverlink::FindServerWindow(env_.Processes, wanted);
}

// Each computation is sent once: the flag turns before the first message, so a message that
// fails is not sent again. A server that lets a message time out is not handling messages, and
// the rest would only hold the plug-in up one time-out each: they are not sent either.
void TFrmKelvash::PublishRankings() {
  if (ServerWindow == 0 || Published) return;
  Published = true;
  for (const ranking::RankingCategory c : ranking::kAllCategories) {
    if (Rankings[c].Count() == 0) continue;
    const std::vector<std::byte> block = serverlink::BuildRankingBlock(c, Rankings[c]);
    const bool delivered =
        env_.Platform.SendCopyData(ServerWindow, std::uint32_t{kRankingMessage} << 16, block).has_value();
    NoteServerDelivery(delivered);
    if (!delivered) return;
  }
}

// Windows drops every message to a server that runs at a higher integrity level (started as
// administrator) than this program: it is found but never answers and never gets rankings. The
// operator is told why in the status line, once, without a box, until a message gets through.
void TFrmKelvash::NoteServerDelivery(bool delivered) {
  if (delivered) {
    serverRefusalShown_ = false;
    return;
  }
  if (serverRefusalShown_ || !env_.Platform.LastSendRefused()) return;
  serverRefusalShown_ = true;
  c_.LabelHint.SetText(kServerRefusesHint);
}

serverlink::ScheduleSettings TFrmKelvash::Schedule() const {
  return {c_.CheckBoxAuto.Checked(), c_.Radio1.Checked(), c_.EditHour1.Value(), c_.EditMinute1.Value(),
          c_.EditHour2.Value(),      c_.EditMinute2.Value()};
}

// The local time, with its offset from UTC, of the schedule's next computation. An interval ends
// a number of seconds from now whatever the clock changes meanwhile: across a change of offset
// the wall clock then reads that much more or less.
std::optional<platform::LocalDateTime> TFrmKelvash::NextComputation() {
  const platform::LocalDateTime now = env_.Clock.LocalNow();
  const serverlink::ScheduleSettings schedule = Schedule();
  std::optional<platform::LocalDateTime> next =
      serverlink::NextScheduledComputation(schedule, {DailyFired, NextIntervalTick}, now, env_.Platform.TickCount());
  if (!next) return next;
  const int offset = env_.Clock.UtcOffsetMinutesAt(*next);
  if (!schedule.daily && offset != now.utcOffsetMinutes) {
    next = platform::AddSeconds(*next, (offset - now.utcOffsetMinutes) * 60LL);
  }
  next->utcOffsetMinutes = offset;
  return next;
}

std::optional<std::string> TFrmKelvash::SchedulingStep() {
  const serverlink::ScheduleSettings settings = Schedule();
  if (!settings.automatic) return std::nullopt;
  const platform::LocalDateTime now = env_.Clock.LocalNow();
  serverlink::ScheduleState state{DailyFired, NextIntervalTick};
  const bool fire =
      serverlink::ScheduleStep(settings, now.hour, now.minute, [this] { return env_.Platform.TickCount(); }, state);
  DailyFired = state.DailyFired;
  NextIntervalTick = state.NextIntervalTick;
  if (!fire) return std::nullopt;
  try {
    ComputeRankings();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

void TFrmKelvash::ShowRanking() { ranking::ShowRanking(Rankings, c_.TabControl.TabIndex(), c_.TopGrid); }

// The settings handlers also ignore the change events that controls raise while they are being
// created, before start-up has opened the settings file.
void TFrmKelvash::EditMinLevelChange() {
  if (Loading || !IniFile || LoadSettingsIfUnread()) return;
  const std::int32_t values[] = {c_.EditMinLevel.Value(), c_.EditMaxLevel.Value(), c_.EditHour1.Value(),
                                 c_.EditMinute1.Value(),  c_.EditHour2.Value(),    c_.EditMinute2.Value(),
                                 c_.EditMaxCount.Value()};
  static constexpr std::string_view kKeys[] = {"MinLevel", "MaxLevel", "Hour1", "Minute1", "Hour2", "Minute2", "MaxCount"};
  // The seven keys in one write: the file never holds some of them changed and some not.
  IniFile->Edit([&values](settings::IniDocument& document) {
    for (std::size_t i = 0; i < std::size(kKeys); ++i) document.WriteString(kSetup, kKeys[i], std::to_string(values[i]));
  });
}

void TFrmKelvash::Radio1Click() {
  if (Loading || !IniFile || LoadSettingsIfUnread()) return;
  const bool runMode = c_.Radio1.Checked();
  const bool autoRun = c_.CheckBoxAuto.Checked();
  IniFile->Edit([runMode, autoRun](settings::IniDocument& document) {
    document.WriteString(kSetup, "RunMode", runMode ? "1" : "0");
    document.WriteString(kSetup, "AutoRun", autoRun ? "1" : "0");
  });
  ApplyScheduleStates();
}

void TFrmKelvash::ApplyScheduleStates() {
  const bool automatic = c_.CheckBoxAuto.Checked();
  const bool daily = c_.Radio1.Checked();
  const bool interval = c_.Radio2.Checked();
  c_.Radio1.SetEnabled(automatic);
  c_.Radio2.SetEnabled(automatic);
  c_.EditHour1.SetEnabled(daily && automatic);
  c_.EditHour2.SetEnabled(interval && automatic);
  c_.EditMinute1.SetEnabled(daily && automatic);
  c_.EditMinute2.SetEnabled(interval && automatic);
}

void TFrmKelvash::Button1Click() {
  // The list must be the file's before a name is added to it; the reload comes before the box.
  if (IniFile) LoadSettingsIfUnread();
  const std::string answer = env_.Platform.InputText(kNameEntryCaption, kNameEntryPrompt, "");
  // Cut by bytes, as the name field of a ranking entry counts them.
  const std::string name = answer.substr(0, std::min(answer.size(), kMaxNameBytes));
  if (!name.empty() && !settings::ContainsName(ExcludedNames(), name)) c_.ListBoxNames.Add(name);
  RewriteNames();
}

void TFrmKelvash::Button2Click() {
  // The selection was made in the defaults' list.
  if (IniFile && LoadSettingsIfUnread()) return;
  const int selected = c_.ListBoxNames.ItemIndex();
  if (selected >= 0 && selected < c_.ListBoxNames.Count()) c_.ListBoxNames.Delete(selected);
  RewriteNames();
}

// One write for the whole section, so that the file never holds half a list.
std::vector<std::string> TFrmKelvash::ExcludedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < c_.ListBoxNames.Count(); ++i) names.push_back(c_.ListBoxNames.Item(i));
  return names;
}

void TFrmKelvash::RewriteNames() {
  // The window can be gone by the time a box returns (the session ended meanwhile).
  if (!IniFile) return;
  const std::vector<std::string> items = ExcludedNames();
  IniFile->Edit([&items](settings::IniDocument& document) { document.RewriteSection(kNames, items); });
}

}  // namespace kelvash::app
