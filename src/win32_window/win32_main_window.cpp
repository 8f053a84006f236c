/*
 * Builds the main window from the layout table, scales it to the monitor's DPI and turns window
 * messages into calls on the form. Create makes the window, then the controls, then the form and
 * its event runner, since each step uses the one before; until the runner exists, messages get
 * default handling. After that, control callbacks, timer ticks, copy-data messages and the
 * export's completion reach the form through Guarded. In the other direction the form asks
 * Win32AppPlatform to move, close or query the window and to show boxes. Run starts the form while
 * the window is hidden, then pumps messages until the window is destroyed.
 */
#include "win32_window/win32_main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/FrmMain.h"
#include "app/focus_order.h"
#include "app/form_events.h"
#include "app/form_layout.h"
#include "win32_window/win32_controls.h"
#include "win32_window/win32_dialogs.h"
#include "platform/win32/win32_process_windows.h"
#include "platform/win32/win32_text.h"
#include "platform/worker_thread.h"

namespace kelvash::win32_window {

using namespace platform::win32;  // the text conversions and process lookups below the window

namespace {

using app::ControlId;
using app::ControlKind;

constexpr wchar_t kWindowClass[] = L"TFrmKelvash";
// No sizing border and no maximize box, so the user cannot resize the window. The same styles go
// into the outer-size calculation, so a change here keeps both in step.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;
constexpr int kArrowWidth = 14;  // the spin edits' arrows, at 96 dpi
constexpr UINT_PTR kHeartbeatTimer = 1;
// WM_GETDPISCALEDSIZE (Windows 10 1703 and later), which the headers declare only for newer targets.
constexpr UINT kGetDpiScaledSize = 0x02E4;
// Posted by the export's worker thread when an export has run to its end.
constexpr UINT kExportFinishedMessage = WM_APP + 1;

// WM_COMMAND handling subtracts the same 100 to get the ControlId back, so the two places must
// change together.
int ControlNumber(ControlId id) { return 100 + static_cast<int>(id); }

// Newer DPI functions are looked up at run time so the program still starts on older Windows.
UINT WindowDpi(HWND hwnd) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up once, on the first call; a missing function is remembered as null, and later calls
  // then use the screen's DPI.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (getDpi != nullptr && hwnd != nullptr) return getDpi(hwnd);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The host's point in physical pixels. Looked up at run time (Windows 8.1 and later); where the
// function or the host's window is missing, the point is taken as it is.
POINT HostPointToPhysical(std::uint32_t hostWindow, POINT point) {
  using ConvertFn = BOOL(WINAPI*)(HWND, LPPOINT);
  static const auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "LogicalToPhysicalPointForPerMonitorDPI")));
  // Widened through a signed 32-bit value, so the top bit is carried upward: 0xFFFF1234 becomes
  // 0xFFFFFFFFFFFF1234 on 64-bit Windows.
  HWND host = reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(hostWindow)));
  if (convert == nullptr || hostWindow == 0 || !::IsWindow(host)) return point;
  // Converted in a copy, so a failed conversion still returns the caller's point unchanged.
  POINT physical = point;
  return convert(host, &physical) ? physical : point;
}

RECT OuterRectForClient(int width, int height, UINT dpi) {
  // The client area starts at 0,0, so the frame pushes left and top below zero and callers must
  // subtract. With a frame of 3 and a caption of 26, a 400 by 300 client gives -3, -29, 403, 303,
  // which is 406 by 332.
  RECT r{0, 0, width, height};
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = reinterpret_cast<AdjustForDpiFn>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjust != nullptr) {
    adjust(&r, kWindowStyle, FALSE, kWindowExStyle, dpi);
  } else {
    ::AdjustWindowRectEx(&r, kWindowStyle, FALSE, kWindowExStyle);
  }
  return r;
}

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Being called at all is the answer, so zero stops the enumeration at the first match.
  return 0;
}

bool FontInstalled(const wchar_t* face) {
  LOGFONTW query{};
  // DEFAULT_CHARSET with a face name matches that face in whatever character sets it has, so a
  // font is not missed for lacking one particular set.
  query.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpynW(query.lfFaceName, face, LF_FACESIZE);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &query, &NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

// 宋体 (SimSun) 12 px as designed; where it is missing, another font that has the Chinese texts.
HFONT CreateWindowFont(UINT dpi) {
  // In order of preference: the first face that is installed wins.
  static const wchar_t* const kFaces[] = {L"\x5B8B\x4F53", L"SimSun", L"NSimSun", L"Microsoft YaHei",
                                          L"SimHei", L"WenQuanYi Micro Hei", L"Noto Sans CJK SC"};
  const wchar_t* face = nullptr;
  for (const wchar_t* candidate : kFaces) {
    if (FontInstalled(candidate)) {
      face = candidate;
      break;
    }
  }
  LOGFONTW font{};
  if (face == nullptr) {
    // With none of the faces installed, the system's message box font is used, and its height,
    // weight and quality are replaced below.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font = metrics.lfMessageFont;
  } else {
    ::lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    font.lfCharSet = DEFAULT_CHARSET;
  }
  // A negative height asks for the height of the characters and not of the whole line cell. A 12
  // px design at 144 dpi gives -18.
  font.lfHeight = -::MulDiv(app::kFontHeight, static_cast<int>(dpi), app::kDesignDpi);
  font.lfWeight = FW_NORMAL;
  font.lfQuality = DEFAULT_QUALITY;
  // The caller owns the font: Layout deletes the one it replaces and the destructor deletes the
  // last.
  return ::CreateFontIndirectW(&font);
}

class MainWindow;

// What the handlers ask of the window system.
class Win32AppPlatform final : public app::IAppPlatform {
 public:
  // Only the reference may be kept here. MainWindow builds this member while it is itself under
  // construction and has no window yet.
  explicit Win32AppPlatform(MainWindow& window) : window_(window) {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) args_.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
  }
  std::string Argument(int position) const override {
    // Position 0 is the program itself and counts as absent, like a position past the end; both
    // give an empty string.
    return position > 0 && position < static_cast<int>(args_.size()) ? args_[static_cast<std::size_t>(position)] : "";
  }
  std::uint32_t MainWindowHandle() const override;
  std::uint64_t TickCount() const override { return ::GetTickCount64(); }
  std::string CurrentDirectory() const override {
    char folder[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryA(MAX_PATH + 1, folder);
    // When the buffer is too small the call returns the size it needs, which is above MAX_PATH, so
    // that case and a failure (0) both end as an empty string.
    return n > 0 && n <= MAX_PATH ? std::string(folder, n) : std::string();
  }
  app::ScreenRect Desktop() const override {
    // The rectangle around all monitors. Its left and top are negative when a monitor lies to the
    // left of or above the primary one.
    return {::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
            ::GetSystemMetrics(SM_CXVIRTUALSCREEN), ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  app::ScreenRect WindowBounds() const override;
  void MoveWindowTo(int left, int top) override;
  void MoveWindowToHostPoint(std::uint32_t hostWindow, int left, int top) override;
  std::optional<std::uint32_t> SendCopyData(std::uint32_t window, std::uint32_t wParam,
                                            std::span<const std::byte> block) override;
  bool LastSendRefused() const override { return lastSendRefused_; }
  void PostExportFinished() override;
  void CloseMainWindow() override;
  void DestroyMainWindow() override;
  void CancelModalBoxes() override;
  void ShowErrorBox(std::string_view message) override;
  bool AskYesNo(std::string_view caption, std::string_view question) override;
  std::string InputText(std::string_view caption, std::string_view prompt, std::string_view initial) override;

 private:
  MainWindow& window_;
  std::vector<std::string> args_;
  // Describes the latest SendCopyData only, since each call clears it first.
  bool lastSendRefused_ = false;
};

class MainWindow {
 public:
  explicit MainWindow(HINSTANCE instance) : instance_(instance), platform_(*this) {}
  ~MainWindow() {
    if (font_ != nullptr) ::DeleteObject(font_);
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool Create();
  int Run();
  HWND Handle() const { return hwnd_; }
  HFONT Font() const { return font_; }

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void Layout(UINT dpi, bool sizeWindow = true);
  SIZE OuterSize(UINT dpi) const;
  void WireEvents();
  bool HandleTabKey(const MSG& msg);
  HWND ControlWindow(ControlId id) const;

  // Every handler runs through here: an error ends the handler and is shown in the error box,
  // and a close that arrives meanwhile waits for the handler to return.
  void Guarded(const std::function<void()>& handler) { events_->Run(handler); }

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  UINT dpi_ = 96;
  bool destroyed_ = false;
  // Declared before the form and the event runner, which are handed references to it. Members are
  // destroyed in reverse order, so both are gone before it is.
  Win32AppPlatform platform_;

  std::unique_ptr<Win32TabControl> tabControl_;
  std::unique_ptr<Win32CheckButton> radio1_, radio2_, checkBoxAuto_;
  std::map<ControlId, std::unique_ptr<Win32SpinEdit>> spins_;
  std::map<ControlId, std::unique_ptr<Win32Label>> labels_;
  std::map<ControlId, HWND> groupBoxes_;
  std::unique_ptr<Win32ListBox> listBoxNames_;
  std::unique_ptr<Win32Button> button1_, button2_, button3_;
  std::unique_ptr<Win32ProgressBar> pBar_;
  std::unique_ptr<Win32Grid> topGrid_;
  // Refers to the controls owned by the members above, so it is built after them and destroyed
  // before them.
  std::unique_ptr<app::FormControls> controls_;
  // Before the form, which stops it when the window is destroyed: it outlives every job.
  std::unique_ptr<platform::IWorkerThread> worker_;
  std::unique_ptr<app::TFrmKelvash> form_;
  std::unique_ptr<app::FormEvents> events_;
};

std::uint32_t Win32AppPlatform::MainWindowHandle() const {
  // Window handles have only 32 significant bits, so nothing is lost by cutting the pointer on
  // 64-bit Windows.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_.Handle()));
}

app::ScreenRect Win32AppPlatform::WindowBounds() const {
  RECT r{};
  ::GetWindowRect(window_.Handle(), &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The two zeros are a size that SWP_NOSIZE makes Windows ignore, so only the position changes;
// stacking order and activation stay as they are.
void Win32AppPlatform::MoveWindowTo(int left, int top) {
  ::SetWindowPos(window_.Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32AppPlatform::MoveWindowToHostPoint(std::uint32_t hostWindow, int left, int top) {
  const POINT physical = HostPointToPhysical(hostWindow, POINT{left, top});
  MoveWindowTo(physical.x, physical.y);
}

std::optional<std::uint32_t> Win32AppPlatform::SendCopyData(std::uint32_t window, std::uint32_t wParam,
                                                            std::span<const std::byte> block) {
  // Cleared before the early returns, so a send that was never attempted does not count as
  // refused.
  lastSendRefused_ = false;
  // 0xFFFF is HWND_BROADCAST: a handle from the command line must never reach every window.
  if (window == 0 || window == 0xFFFF) return std::nullopt;
  // Window handles are 32-bit values, sign-extended on 64-bit Windows.
  HWND target = reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(window)));
  if (!::IsWindow(target)) return std::nullopt;
  COPYDATASTRUCT data{};
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(block.size());
  // COPYDATASTRUCT wants a non-const pointer although the block is only read. The block has to
  // stay alive until the send returns, which it does because the call waits.
  data.lpData = block.empty() ? nullptr : const_cast<std::byte*>(block.data());
  DWORD_PTR answer = 0;
  // Bounded: a host that hangs must not freeze our start-up. Messages sent to us meanwhile are
  // still handled.
  ::SetLastError(ERROR_SUCCESS);
  // Zero means failure or no answer within 5 seconds. The last error was cleared just before, so
  // an older access-denied code cannot be mistaken for a refusal of this send.
  if (::SendMessageTimeoutW(target, WM_COPYDATA, static_cast<WPARAM>(wParam),
                            reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_NORMAL, 5000, &answer) == 0) {
    // User Interface Privilege Isolation: the receiver runs at a higher integrity level.
    lastSendRefused_ = ::GetLastError() == ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  // An answer of 0 is a real reply and stays distinct from the nullopt of a send that failed.
  return static_cast<std::uint32_t>(answer);
}

// The window's handle is set before the worker thread starts and never changes; a message posted
// after the window is gone is simply lost.
void Win32AppPlatform::PostExportFinished() { ::PostMessageW(window_.Handle(), kExportFinishedMessage, 0, 0); }

// Posted, so a close ordered while start-up is still sending takes effect once start-up is done.
void Win32AppPlatform::CloseMainWindow() { ::PostMessageW(window_.Handle(), WM_CLOSE, 0, 0); }

// DestroyWindow sends WM_DESTROY before it returns, so the form's FormDestroy has already run when
// the caller continues. It works only on the thread that created the window.
void Win32AppPlatform::DestroyMainWindow() { ::DestroyWindow(window_.Handle()); }

// A box ends as its Cancel button would end it: No for the close question, OK for an error box.
// Sent as the button's command, which each box's own procedure answers by ending the box.
BOOL CALLBACK CancelOwnedBox(HWND box, LPARAM owner) {
  // The system dialog class name has 6 characters and fits with its null. A longer name is cut to
  // 7 characters, which can never equal it.
  wchar_t className[8] = {};
  if (::GetWindow(box, GW_OWNER) != reinterpret_cast<HWND>(owner) || ::GetClassNameW(box, className, 8) == 0 ||
      std::wstring_view(className) != L"#32770") {
    return TRUE;
  }
  int button = IDOK;
  // Cancel is looked for first, which fits the input box. A yes/no box has no Cancel button, so No
  // is found next; IDOK stays when a box has neither.
  for (const int candidate : {IDCANCEL, IDNO}) {
    if (::GetDlgItem(box, candidate) != nullptr) {
      button = candidate;
      break;
    }
  }
  ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
  // TRUE continues the enumeration, so when several boxes are open each of them is ended.
  return TRUE;
}

// Only windows of the calling thread are enumerated, so this has to run on the thread that owns
// the main window and shows its boxes.
void Win32AppPlatform::CancelModalBoxes() {
  ::EnumThreadWindows(::GetCurrentThreadId(), &CancelOwnedBox, reinterpret_cast<LPARAM>(window_.Handle()));
}

void Win32AppPlatform::ShowErrorBox(std::string_view message) { win32_window::ShowErrorBox(window_.Handle(), message); }

bool Win32AppPlatform::AskYesNo(std::string_view caption, std::string_view question) {
  return win32_window::AskYesNo(window_.Handle(), caption, question);
}

std::string Win32AppPlatform::InputText(std::string_view caption, std::string_view prompt, std::string_view initial) {
  return InputBox(window_.Handle(), window_.Font(), caption, prompt, initial);
}

bool MainWindow::Create() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &MainWindow::Proc;
  cls.hInstance = instance_;
  cls.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(1));
  cls.hIconSm = cls.hIcon;
  cls.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class background is passed as its index plus one, because index 0
  // would otherwise look like no brush.
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&cls) == 0) return false;

  const std::wstring caption = GbkToWide(app::kWindowCaption);
  // The last argument hands this object to Proc, which picks it up in WM_NCCREATE. The size is
  // provisional: it leaves out the frame and the DPI, and Layout corrects it once the window's DPI
  // is known.
  hwnd_ = ::CreateWindowExW(kWindowExStyle, kWindowClass, caption.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            app::kClientWidth, app::kClientHeight, nullptr, nullptr, instance_, this);
  if (hwnd_ == nullptr) return false;
  dpi_ = WindowDpi(hwnd_);
  CreateControls();
  Layout(dpi_);

  // Filled by position, so the order has to follow the members of FormControls. The at calls throw
  // if the layout table lacks a needed spin edit or label, so a gap shows up here and not in a
  // later handler.
  controls_ = std::make_unique<app::FormControls>(app::FormControls{
      *tabControl_, *radio1_, *spins_.at(ControlId::EditHour1), *spins_.at(ControlId::EditMinute1), *radio2_,
      *spins_.at(ControlId::EditHour2), *spins_.at(ControlId::EditMinute2), *checkBoxAuto_,
      *spins_.at(ControlId::EditMaxLevel), *spins_.at(ControlId::EditMinLevel), *spins_.at(ControlId::EditMaxCount),
      *listBoxNames_, *button1_, *button2_, *button3_, *pBar_, *labels_.at(ControlId::LabelHint), *topGrid_,
      *labels_.at(ControlId::Label5), *labels_.at(ControlId::Label6)});
  worker_ = platform::StartWorkerThread();
  form_ = std::make_unique<app::TFrmKelvash>(
      *controls_,
      app::FormEnvironment{platform_, platform::NativeFileSystem(), platform::NativeClock(), NativeProcessWindows(),
                           *worker_, ".\\VurIzavu.ini"});
  // From this line on Proc passes messages to Handle. Whatever the controls sent while they were
  // created and placed went to the default procedure, because the form did not exist yet.
  events_ = std::make_unique<app::FormEvents>(*form_, platform_);
  WireEvents();
  // The heartbeat runs from the window's creation; its first tick is handled once the message
  // loop runs.
  ::SetTimer(hwnd_, kHeartbeatTimer, 2000, nullptr);
  return true;
}

// Controls are created with their texts and states here and get their scaled position, size and
// font from Layout, which therefore has to follow.
void MainWindow::CreateControls() {
  for (const app::ControlLayout& c : app::FormLayout()) {
    const int id = ControlNumber(c.id);
    const std::wstring text = GbkToWide(c.text);
    switch (c.kind) {
      case ControlKind::GroupBox:
        // For a child window the menu argument carries the control number, which comes back in
        // WM_COMMAND.
        groupBoxes_[c.id] = ::CreateWindowExW(0, WC_BUTTONW, text.c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0,
                                              0, 0, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                              instance_, nullptr);
        break;
      case ControlKind::Label:
        labels_[c.id] = std::make_unique<Win32Label>(hwnd_, id, c.text, app::LabelColor::Red, c.redText);
        break;
      case ControlKind::SpinEdit:
        // The spin settings are dereferenced unchecked, so each SpinEdit entry of the layout table
        // must supply them.
        spins_[c.id] = std::make_unique<Win32SpinEdit>(hwnd_, id, *c.spin, c.enabled);
        break;
      case ControlKind::ListBox:
        listBoxNames_ = std::make_unique<Win32ListBox>(hwnd_, id);
        break;
      case ControlKind::Button: {
        // A button that is neither Button1 nor Button2 lands in button3_, so a fourth one in the
        // table would replace it. Radio buttons below follow the same pattern with Radio2.
        auto button = std::make_unique<Win32Button>(hwnd_, id, text, c.enabled);
        (c.id == ControlId::Button1 ? button1_ : c.id == ControlId::Button2 ? button2_ : button3_) = std::move(button);
        break;
      }
      case ControlKind::CheckBox:
        checkBoxAuto_ = std::make_unique<Win32CheckButton>(hwnd_, id, text, false, c.checked, c.enabled);
        break;
      case ControlKind::RadioButton:
        (c.id == ControlId::Radio1 ? radio1_ : radio2_) =
            std::make_unique<Win32CheckButton>(hwnd_, id, text, true, c.checked, c.enabled);
        break;
      case ControlKind::ProgressBar:
        pBar_ = std::make_unique<Win32ProgressBar>(hwnd_, id);
        break;
      case ControlKind::TabControl:
        tabControl_ = std::make_unique<Win32TabControl>(hwnd_, id);
        break;
      case ControlKind::Grid:
        topGrid_ = std::make_unique<Win32Grid>(hwnd_, id);
        break;
    }
  }
  // Linked only now because both buttons have to exist first. The pointers own nothing; the window
  // owns both buttons and keeps them for its whole life.
  radio1_->partner = radio2_.get();
  radio2_->partner = radio1_.get();
  // The radio group is one tab stop, at its first button.
  HWND second = radio2_->Handle();
  ::SetWindowLongPtrW(second, GWL_STYLE, ::GetWindowLongPtrW(second, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_TABSTOP));
  // The grid lies over the lower part of the tab control and must be drawn above it.
  ::SetWindowPos(topGrid_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Gives the one window that stands for a control in placing, focus and enabled checks. For a spin
// edit that is its edit field, not the arrows. An unknown id, or one the table did not create,
// must not be assumed to have a window.
HWND MainWindow::ControlWindow(ControlId id) const {
  if (const auto g = groupBoxes_.find(id); g != groupBoxes_.end()) return g->second;
  if (const auto l = labels_.find(id); l != labels_.end()) return l->second->Handle();
  if (const auto s = spins_.find(id); s != spins_.end()) return s->second->Edit();
  switch (id) {
    case ControlId::TabControl: return tabControl_->Handle();
    case ControlId::Radio1: return radio1_->Handle();
    case ControlId::Radio2: return radio2_->Handle();
    case ControlId::CheckBoxAuto: return checkBoxAuto_->Handle();
    case ControlId::ListBoxNames: return listBoxNames_->Handle();
    case ControlId::Button1: return button1_->Handle();
    case ControlId::Button2: return button2_->Handle();
    case ControlId::Button3: return button3_->Handle();
    case ControlId::PBar: return pBar_->Handle();
    case ControlId::TopGrid: return topGrid_->Handle();
    default: return nullptr;
  }
}

// The window's outer size for the designed client area at `dpi`.
SIZE MainWindow::OuterSize(UINT dpi) const {
  // MulDiv rounds to the nearest pixel: 14 at 120 dpi is 17.5 and becomes 18, at 144 dpi it is 21.
  auto scale = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), app::kDesignDpi); };
  const RECT outer = OuterRectForClient(scale(app::kClientWidth), scale(app::kClientHeight), dpi);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// The designed 96-dpi layout scaled to the monitor's DPI.
void MainWindow::Layout(UINT dpi, bool sizeWindow) {
  dpi_ = dpi;
  auto scale = [dpi](int v) { return ::MulDiv(v, static_cast<int>(dpi), app::kDesignDpi); };
  // The old font must stay alive until the controls have received the new one, because they still
  // draw with it; it is deleted at the end.
  HFONT old = font_;
  font_ = CreateWindowFont(dpi);

  if (sizeWindow) {
    const SIZE outer = OuterSize(dpi);
    ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  for (const app::ControlLayout& c : app::FormLayout()) {
    const app::Point at = app::WindowPosition(c);
    const PixelRect r{scale(at.x), scale(at.y), scale(c.width), scale(c.height)};
    // A spin edit consists of two windows, so it places itself and its arrows, and only the edit
    // field needs the font.
    if (c.kind == ControlKind::SpinEdit) {
      Win32SpinEdit& spin = *spins_.at(c.id);
      spin.Place(r, scale(kArrowWidth));
      ::SendMessageW(spin.Edit(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
      continue;
    }
    HWND control = ControlWindow(c.id);
    ::MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  std::array<int, 5> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = scale(app::kGridColumnWidths[i]);
  topGrid_->SetColumnWidths(widths);
  topGrid_->SetRowHeight(scale(app::kGridRowHeight));
  tabControl_->FitTabs(static_cast<int>(dpi));
  if (old != nullptr) ::DeleteObject(old);
}

void MainWindow::WireEvents() {
  // All spin edits share one form handler, so the form is not told which of them changed. The
  // radio buttons and the check box share another in the same way.
  for (auto& [id, spin] : spins_) spin->OnChange = [this] { Guarded([this] { form_->EditMinLevelChange(); }); };
  for (Win32CheckButton* b : {radio1_.get(), radio2_.get(), checkBoxAuto_.get()}) {
    b->OnClick = [this] { Guarded([this] { form_->Radio1Click(); }); };
  }
  tabControl_->OnChange = [this] { Guarded([this] { form_->TabControlChange(); }); };
}

int MainWindow::Run() {
  // Runs while the window is still hidden, so a move made during start-up is not seen. A close
  // posted meanwhile waits in the queue for the loop below.
  Guarded([this] { form_->FormCreate(); });
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  ::UpdateWindow(hwnd_);
  MSG msg{};
  // Zero is WM_QUIT and -1 is an error; both end the loop.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Taken before TranslateMessage, so a handled Tab never becomes a tab character in the focused
    // field.
    if (HandleTabKey(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// Tab and Shift+Tab move through the controls in the designed tab order (the grid lies above
// the tab control in z-order, so the dialog manager's z-order walk would get it wrong).
bool MainWindow::HandleTabKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || hwnd_ == nullptr) return false;
  // Keys meant for a window outside the main window are left to normal dispatch.
  if (msg.hwnd != hwnd_ && !::IsChild(hwnd_, msg.hwnd)) return false;
  HWND focus = ::GetFocus();
  std::optional<ControlId> current;
  for (const app::ControlLayout& c : app::FormLayout()) {
    HWND h = ControlWindow(c.id);
    // Focus inside a control's child window counts as that control. If nothing matches, current
    // stays empty and NextFocus has to choose without a starting point.
    if (h != nullptr && focus != nullptr && (h == focus || ::IsChild(h, focus))) current = c.id;
  }
  const app::FocusState state{
      [this](ControlId id) { return ::IsWindowEnabled(ControlWindow(id)) && ::IsWindowVisible(ControlWindow(id)); },
      [this](ControlId id) {
        return ::SendMessageW(ControlWindow(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
      }};
  // The high bit tells whether Shift was down when this key message was generated.
  const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (const std::optional<ControlId> next = app::NextFocus(current, back, state)) ::SetFocus(ControlWindow(*next));
  // Tab is used up even when there is no next control, and the focus then stays where it is.
  return true;
}

LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The handle is stored here because CreateWindowExW sends further messages before it returns,
  // and handlers of those already need it.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The pointer is null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, and
  // the event runner is null until Create has built the form.
  if (self == nullptr || self->events_ == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam) - 100;
      const WORD code = HIWORD(wParam);
      // Checked before the cast so that foreign ids never become a ControlId. An id of 1 gives -99
      // and goes to default handling; Label6 has to remain the highest value of the enum.
      if (id < 0 || id > static_cast<int>(ControlId::Label6)) break;
      const auto control = static_cast<ControlId>(id);
      // Spin edits are matched first because they send edit notifications, which must not be
      // compared with BN_CLICKED.
      if (const auto s = spins_.find(control); s != spins_.end()) {
        s->second->HandleCommand(code);
      } else if (code == BN_CLICKED) {
        switch (control) {
          case ControlId::Button1: Guarded([this] { form_->Button1Click(); }); break;
          case ControlId::Button2: Guarded([this] { form_->Button2Click(); }); break;
          case ControlId::Button3: Guarded([this] { form_->Button3Click(); }); break;
          case ControlId::Radio1: radio1_->HandleClicked(); break;
          case ControlId::Radio2: radio2_->HandleClicked(); break;
          case ControlId::CheckBoxAuto: checkBoxAuto_->HandleClicked(); break;
          default: break;
        }
      }
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      // The grid sees each notification first and supplies the result itself, since the list view
      // reads the return value of some of them.
      if (topGrid_->HandleNotify(header, result)) return result;
      if (header->hwndFrom == tabControl_->Handle() && header->code == TCN_SELCHANGE) {
        if (tabControl_->OnChange) tabControl_->OnChange();
        return 0;
      }
      if (header->code == UDN_DELTAPOS) {
        for (auto& [id, spin] : spins_) {
          if (spin->Arrows() == header->hwndFrom) {
            // Reduced to its sign, so a delta of 3 from a held arrow still makes one step up and
            // -2 one step down.
            spin->HandleDeltaPos(reinterpret_cast<NMUPDOWN*>(header)->iDelta > 0 ? 1 : -1);
            return 1;  // we keep the value; the arrows keep no position of their own
          }
        }
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      for (const auto& [id, label] : labels_) {
        if (label->Handle() == reinterpret_cast<HWND>(lParam) && label->Colored()) {
          HDC dc = reinterpret_cast<HDC>(wParam);
          ::SetTextColor(dc, label->TextColor());
          ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
          // The text background matches this brush, so no box shows behind the coloured text. The
          // brush belongs to the system and must not be deleted.
          return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
      }
      // The read-only spin edits keep the look of an entry field.
      for (const auto& [id, spin] : spins_) {
        // Read-only edit fields ask for their colours through this message too. Spin edits that
        // are not enabled fail the test and get the default colours.
        if (spin->Edit() == reinterpret_cast<HWND>(lParam) && spin->Enabled()) {
          ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_WINDOW));
          return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
      }
      break;
    }
    case WM_TIMER:
      if (wParam == kHeartbeatTimer) Guarded([this] { form_->Timer1Timer(); });
      return 0;
    case kExportFinishedMessage:
      // The worker thread only posts the message, so this part runs on the window's thread like
      // the other handlers and may use the controls.
      Guarded([this] { form_->ExportFinished(); });
      return 0;
    case WM_COPYDATA: {
      // Stays 0 if the handler ends in an error, so the sender then gets 0 as its answer.
      LRESULT result = 0;
      Guarded([&] { result = static_cast<LRESULT>(form_->WMCopyData(static_cast<std::uint32_t>(wParam))); });
      return result;
    }
    case WM_CLOSE:
      // Returning 0 without the default procedure keeps the window from being destroyed at once;
      // the event runner decides when to go on.
      events_->Close();
      return 0;
    case WM_QUERYENDSESSION:
      // FALSE asks Windows not to end the session.
      return events_->QueryEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
      // FALSE in wParam means the session is not ending after all, so the program carries on as
      // before.
      if (wParam != FALSE) events_->EndSession();
      return 0;
    case kGetDpiScaledSize: {
      // Our exact size at the new DPI, so that the rectangle WM_DPICHANGED suggests fits it
      // (https://learn.microsoft.com/windows/win32/hidpi/wm-getdpiscaledsize).
      *reinterpret_cast<SIZE*>(lParam) = OuterSize(static_cast<UINT>(wParam));
      // TRUE tells Windows that the size was filled in; otherwise it would scale the window
      // linearly.
      return TRUE;
    }
    case WM_DPICHANGED: {
      // The suggested rectangle is taken whole: a window moved to a monitor of another DPI that
      // took another size or place could land back on the first monitor and bounce.
      const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
      // Only the font and the controls are redone here. The window itself is sized right after,
      // from the suggested rectangle, and sizing it twice is avoided.
      Layout(HIWORD(wParam), false);
      ::SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // The flag keeps the form's shutdown from running twice. It goes through Guarded, and the
      // quit message after it ends the loop in Run with exit code 0.
      if (!destroyed_) {
        destroyed_ = true;
        Guarded([this] { form_->FormDestroy(); });
      }
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace

int RunMainWindow(HINSTANCE instance) {
  // The list view, tab, up-down and progress bar classes have to be registered before Create makes
  // windows of them.
  INITCOMMONCONTROLSEX common{sizeof(INITCOMMONCONTROLSEX),
                              ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS |
                                  ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&common);
  // Lives on this stack frame until the message loop has ended, so the pointer kept in the window
  // stays valid while messages arrive.
  MainWindow window(instance);
  if (!window.Create()) {
    // There is no usable window to own the box at this point, so it is shown without an owner.
    ShowErrorBox(nullptr, "The main window could not be created");
    return 1;
  }
  return window.Run();
}

}  // namespace kelvash::win32_window
