#pragma once
// Controls and window system in plain fields, wired to a TFrmKelvash the way the Win32 window
// wires the real ones: a spin edit's change and a radio or check box click reach the handlers.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/FrmMain.h"
#include "app/form_events.h"
#include "app/form_layout.h"
#include "platform/text_codec.h"
#include "support/fake_process_windows.h"
#include "support/fake_worker_thread.h"
#include "support/memory_file_system.h"

namespace kelvash::testing {

struct FakeEnablable {
  bool enabled = true;
};

// Range, designed value and state come from the window's layout table, so the tests that load
// and clamp settings check the numbers the program is built with.
class FakeSpinEdit final : public app::ISpinEdit {
 public:
  explicit FakeSpinEdit(app::ControlId id)
      : min_(app::LayoutOf(id).spin.value().min),
        max_(app::LayoutOf(id).spin.value().max),
        value_(app::LayoutOf(id).spin.value().designed),
        enabled_(app::LayoutOf(id).enabled) {}
  std::function<void()> OnChange;

  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  std::int32_t Value() const override { return value_; }
  void SetValue(std::int32_t value) override { Type(std::clamp(value, min_, max_)); }
  std::int32_t MinValue() const override { return min_; }
  std::int32_t MaxValue() const override { return max_; }
  // What a user's typing does: any value, one change event.
  void Type(std::int32_t value) {
    value_ = value;
    if (OnChange) OnChange();
  }

 private:
  std::int32_t min_, max_, value_;
  bool enabled_;
};

class FakeCheck final : public app::ICheckBox, public app::IRadioButton {
 public:
  explicit FakeCheck(bool checked, bool enabled) : checked_(checked), enabled_(enabled) {}
  std::function<void()> OnClick;
  FakeCheck* group = nullptr;  // the other radio button of the pair

  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override {
    const bool changed = checked != checked_;
    checked_ = checked;
    if (checked && group) group->checked_ = false;
    // A check box clicks on every change; a radio button when it becomes checked.
    if (changed && OnClick && (group == nullptr || checked)) OnClick();
  }

 private:
  bool checked_;
  bool enabled_;
};

class FakeButton final : public app::IButton {
 public:
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  bool enabled = true;
};

class FakeLabel final : public app::ILabel {
 public:
  explicit FakeLabel(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override { text_ = std::string(text); }
  void SetColor(app::LabelColor color) override { this->color = color; }
  app::LabelColor color = app::LabelColor::Red;

 private:
  std::string text_;
};

class FakeListBox final : public app::IListBox {
 public:
  std::vector<std::string> items;
  int selected = -1;
  int Count() const override { return static_cast<int>(items.size()); }
  std::string Item(int index) const override { return items.at(static_cast<std::size_t>(index)); }
  void Add(std::string_view text) override { items.emplace_back(text); }
  void Delete(int index) override { items.erase(items.begin() + index); }
  void Clear() override { items.clear(); }
  int ItemIndex() const override { return selected; }
};

class FakeProgressBar final : public app::IProgressBar {
 public:
  std::function<void(int)> OnPosition;
  int Position() const override { return position; }
  void SetPosition(int p) override {
    position = p;
    if (OnPosition) OnPosition(p);
  }
  int position = 0;
};

class FakeTabControl final : public app::ITabControl {
 public:
  int TabIndex() const override { return index; }
  int index = 0;
};

class FakeGrid final : public ranking::IStringGrid {
 public:
  std::map<std::pair<int, int>, std::string> cells;  // (row, column)
  int rowCount = 50;
  void SetCellText(int column, int row, std::string_view text) override { cells[{row, column}] = std::string(text); }
  void SetRowCount(int rows) override { rowCount = rows; }
  std::string Cell(int column, int row) const {
    const auto it = cells.find({row, column});
    return it == cells.end() ? std::string() : it->second;
  }
};

struct SentMessage {
  std::uint32_t window;
  std::uint32_t wParam;
  std::string block;
};

class FakePlatform final : public app::IAppPlatform {
 public:
  std::vector<std::string> args;  // argument 1 first
  std::uint32_t handle = 658220;
  std::uint64_t tick = 1000;
  app::ScreenRect desktop{0, 0, 1280, 1024};
  app::ScreenRect window{0, 0, 691, 427};
  std::vector<SentMessage> sent;
  std::vector<std::string> events;  // sends, moves, questions and closes in order
  int closeRequests = 0;
  bool answerYes = false;
  std::vector<std::string> inputAnswers;
  int questions = 0;
  std::string currentDirectory = "C:\\Game\\R4";
  std::map<std::uint32_t, std::uint32_t> answers;  // what a window answers; no answer when not listed
  std::vector<std::uint16_t> timingOut;            // message codes that time out whatever the window
  std::vector<std::uint32_t> refusing;  // windows of a higher integrity level: every send is refused
  bool lastRefused = false;

  std::string Argument(int position) const override {
    return position >= 1 && position <= static_cast<int>(args.size()) ? args[static_cast<std::size_t>(position - 1)] : "";
  }
  std::uint32_t MainWindowHandle() const override { return handle; }
  std::uint64_t TickCount() const override { return tick; }
  std::string CurrentDirectory() const override { return currentDirectory; }
  app::ScreenRect Desktop() const override { return desktop; }
  app::ScreenRect WindowBounds() const override { return window; }
  void MoveWindowTo(int left, int top) override {
    window.left = left;
    window.top = top;
    events.push_back("move");
  }
  std::vector<std::uint32_t> hostPointMoves;  // the host window of each move to a host's point
  void MoveWindowToHostPoint(std::uint32_t hostWindow, int left, int top) override {
    hostPointMoves.push_back(hostWindow);
    MoveWindowTo(left, top);
  }
  std::optional<std::uint32_t> SendCopyData(std::uint32_t to, std::uint32_t wParam,
                                            std::span<const std::byte> block) override {
    sent.push_back({to, wParam, std::string(reinterpret_cast<const char*>(block.data()), block.size())});
    events.push_back("send " + std::to_string(wParam >> 16));
    lastRefused = std::count(refusing.begin(), refusing.end(), to) > 0;
    if (lastRefused) return std::nullopt;
    const auto answer = answers.find(to);
    if (answer == answers.end() || std::count(timingOut.begin(), timingOut.end(), wParam >> 16) > 0) return std::nullopt;
    return answer->second;
  }
  bool LastSendRefused() const override { return lastRefused; }
  // What the window thread does when the posted message arrives; nothing when the test delivers
  // it by hand.
  std::function<void()> onExportFinished;
  int exportFinishedPosts = 0;
  void PostExportFinished() override {
    ++exportFinishedPosts;
    if (onExportFinished) onExportFinished();
  }
  // Posted: the close reaches the window when a message loop delivers it (FakeForm::DeliverPostedCloses).
  void CloseMainWindow() override {
    ++closeRequests;
    events.push_back("close");
  }
  void DestroyMainWindow() override {
    events.push_back("destroy");
    if (onDestroy) onDestroy();
  }
  void CancelModalBoxes() override {
    events.push_back("cancel boxes");
    boxesCancelled = true;
  }
  void ShowErrorBox(std::string_view message) override {
    events.push_back("error box");
    errors.emplace_back(message);
    BoxOpen();
  }
  bool AskYesNo(std::string_view caption, std::string_view question) override {
    ++questions;
    events.push_back("question");
    lastCaption = std::string(caption);
    lastQuestion = std::string(question);
    return BoxOpen() && answerYes;
  }
  std::string InputText(std::string_view, std::string_view prompt, std::string_view initial) override {
    events.push_back("input box");
    lastPrompt = std::string(prompt);
    if (!BoxOpen() || inputAnswers.empty()) return std::string(initial);
    std::string answer = inputAnswers.front();
    inputAnswers.erase(inputAnswers.begin());
    return answer;
  }
  std::string lastCaption, lastQuestion, lastPrompt;
  std::vector<std::string> errors;
  // Run once, the next time a modal box is open, as that box's message loop would run what
  // arrives meanwhile.
  std::function<void()> whileBoxOpen;
  std::function<void()> onDestroy;

 private:
  bool boxesCancelled = false;
  // Whether the box was answered rather than cancelled.
  bool BoxOpen() {
    if (auto meanwhile = std::exchange(whileBoxOpen, nullptr)) meanwhile();
    events.push_back("box closes");
    return !std::exchange(boxesCancelled, false);
  }
};

// GBK text from the window as UTF-8, to compare with the literals here.
inline std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

class FixedClock final : public platform::IClock {
 public:
  platform::LocalDateTime now{2026, 12, 15, 9, 8, 7, 480};
  // A zone whose offset changes: the offset of a local time (without its offset) at or after
  // `offsetChangesAt`. Unset: now's offset at every time.
  std::optional<platform::LocalDateTime> offsetChangesAt;
  int offsetAfterChange = 0;
  platform::LocalDateTime LocalNow() override { return now; }
  int UtcOffsetMinutesAt(const platform::LocalDateTime& t) override {
    const auto wall = [](const platform::LocalDateTime& d) {
      return std::tuple(d.year, d.month, d.day, d.hour, d.minute, d.second);
    };
    return offsetChangesAt && wall(t) >= wall(*offsetChangesAt) ? offsetAfterChange : now.utcOffsetMinutes;
  }
};


inline const std::string kSettingsPath = "./VurIzavu.ini";

// The window with its designed control states, before FormCreate.
struct FakeForm {
  FakeTabControl TabControl;
  FakeCheck Radio1{true, false};
  FakeSpinEdit EditHour1{app::ControlId::EditHour1};
  FakeSpinEdit EditMinute1{app::ControlId::EditMinute1};
  FakeCheck Radio2{false, false};
  FakeSpinEdit EditHour2{app::ControlId::EditHour2};
  FakeSpinEdit EditMinute2{app::ControlId::EditMinute2};
  FakeCheck CheckBoxAuto{false, true};
  FakeSpinEdit EditMaxLevel{app::ControlId::EditMaxLevel};
  FakeSpinEdit EditMinLevel{app::ControlId::EditMinLevel};
  FakeSpinEdit EditMaxCount{app::ControlId::EditMaxCount};
  FakeListBox ListBoxNames;
  FakeButton Button1, Button2, Button3;
  FakeProgressBar PBar;
  FakeLabel LabelHint{"\xb5\xc8\xb4\xfd\xca\xd6\xb6\xaf\xcb\xa2\xd0\xc2..."};
  FakeGrid TopGrid;
  FakeLabel Label5{"R4Server: \xce\xb4\xd6\xaa"};
  FakeLabel Label6{"VIZuvida: \xce\xb4\xd6\xaa"};

  FakePlatform platform;
  MemoryFileSystem files;
  FixedClock clock;
  FakeProcessWindows processes;
  FakeWorkerThread worker;

  app::FormControls controls{TabControl, Radio1,       EditHour1,    EditMinute1,  Radio2,  EditHour2, EditMinute2,
                             CheckBoxAuto, EditMaxLevel, EditMinLevel, EditMaxCount, ListBoxNames, Button1, Button2,
                             Button3,      PBar,         LabelHint,    TopGrid,      Label5,  Label6};
  app::TFrmKelvash form{controls, {platform, files, clock, processes, worker, kSettingsPath}};
  app::FormEvents events{form, platform};

  FakeForm() {
    Radio1.group = &Radio2;
    Radio2.group = &Radio1;
    for (FakeSpinEdit* e : {&EditMinLevel, &EditMaxLevel, &EditHour1, &EditMinute1, &EditHour2, &EditMinute2, &EditMaxCount}) {
      e->OnChange = [this] { form.EditMinLevelChange(); };
    }
    for (FakeCheck* c : {&Radio1, &Radio2, &CheckBoxAuto}) c->OnClick = [this] { form.Radio1Click(); };
    platform.onDestroy = [this] { events.Run([this] { form.FormDestroy(); }); };
    platform.onExportFinished = [this] { events.Run([this] { form.ExportFinished(); }); };
  }

  // The closes posted so far reach the window, as a message loop delivers them.
  void DeliverPostedCloses() {
    while (closesDelivered < platform.closeRequests) {
      ++closesDelivered;
      events.Close();
    }
  }
  int closesDelivered = 0;

  std::string Settings() const { return files.Text(kSettingsPath); }
  void SetSettings(const std::string& text) { files.Files[kSettingsPath].Bytes.assign(text.begin(), text.end()); }
};

}  // namespace kelvash::testing
