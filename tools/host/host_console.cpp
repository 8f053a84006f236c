/*
 * Starts a child program, collects the WM_COPYDATA messages it sends to a hidden window, and reads
 * or clicks its controls from outside. Proc appends each such message to received_, and
 * PluginWindow takes the child's window handle from that list, so Control and the calls built on
 * it work only after Start and enough pumping for that message to arrive. PumpUntil has to run on
 * the thread that made the HostConsole, because the window's messages go to that thread. Control
 * messages that carry pointers pass through RemoteCall, which places their data in the child's
 * memory.
 */
#include "host_console.h"

#include <commctrl.h>

#include <cstring>

#include "png_writer.h"

namespace kelvash::tools {

namespace {

constexpr wchar_t kClass[] = L"KelvashStandInHost";
constexpr std::size_t kNoPointer = static_cast<std::size_t>(-1);
constexpr int kTextChars = 512;

// Dialog item numbers are the enum values shifted by 100, so an id of value 3 is item 103.
int ControlNumber(app::ControlId id) { return 100 + static_cast<int>(id); }

}  // namespace

// Passes `this` as the creation parameter, since Proc is already called while CreateWindowExW runs
// and hwnd_ is not yet set. The window is never shown; it exists to have a handle that can receive
// messages.
HostConsole::HostConsole() {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &HostConsole::Proc;
  cls.hInstance = ::GetModuleHandleW(nullptr);
  cls.lpszClassName = kClass;
  ::RegisterClassExW(&cls);
  hwnd_ = ::CreateWindowExW(0, kClass, L"Stand-in host console", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                            nullptr, cls.hInstance, this);
}

HostConsole::~HostConsole() {
  Kill();
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
}

std::wstring HostConsole::HandleArgument() const {
  // Window handles have 32 significant bits, so the narrowing loses nothing; handle 0x000A0B2C
  // becomes "658220".
  return std::to_wstring(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd_)));
}

bool HostConsole::Start(const std::wstring& exe, const std::wstring& folder, const std::vector<std::wstring>& args) {
  // Only the program path is quoted here. Arguments are joined with spaces as they are, so one
  // that contains a space must come already quoted.
  std::wstring commandLine = L"\"" + exe + L"\"";
  for (const std::wstring& a : args) commandLine += L" " + a;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Messages of an earlier run would otherwise make PluginWindow return that run's window.
  received_.clear();
  return ::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process_) != FALSE;
}

LRESULT CALLBACK HostConsole::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE; those go to DefWindowProcW.
  auto* self = reinterpret_cast<HostConsole*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_COPYDATA && self != nullptr) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    ReceivedMessage m{static_cast<std::uint32_t>(wParam), data->dwData, data->cbData, {}};
    // The sender's block is valid only while this message is handled, so its bytes are copied,
    // including any terminator counted in cbData.
    if (data->lpData != nullptr) m.block.assign(static_cast<const char*>(data->lpData), data->cbData);
    self->received_.push_back(std::move(m));
    // The message is stored first because SendCommand looks up the target window in received_. The
    // command is cleared before sending, so it goes out once even if Start empties the list and
    // the size reaches 1 again.
    if (self->commandOnFirstNotice && self->received_.size() == 1) {
      const std::uint32_t command = *self->commandOnFirstNotice;
      self->commandOnFirstNotice.reset();
      self->SendCommand(command);
    }
    return 1;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool HostConsole::PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The wait below is capped at 20 ms because `done` may depend on something that posts no
    // message, such as a process ending or a file appearing.
    const DWORD elapsed = ::GetTickCount() - start;
    if (elapsed >= ms) return done();
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(ms - elapsed, 20), QS_ALLINPUT);
    MSG msg;
    // Messages sent from another process, WM_COPYDATA among them, are delivered to Proc inside
    // PeekMessageW itself and never show up in `msg`.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  return true;
}

bool HostConsole::HasReceived(std::uint16_t code) const {
  for (const ReceivedMessage& m : received_) {
    // The code is the upper half of wParam and the lower half is ignored: 65667079 is code 1002
    // with 7 below it.
    if ((m.wParam >> 16) == code) return true;
  }
  return false;
}

HWND HostConsole::PluginWindow() const {
  for (const ReceivedMessage& m : received_) {
    if ((m.wParam >> 16) == 1000 && !m.block.empty()) {
      const unsigned long value = std::strtoul(m.block.c_str(), nullptr, 10);
      // Widening through a signed 32-bit value sign-extends the handle as 64-bit Windows expects:
      // 4294901760 becomes 0xFFFFFFFFFFFF0000.
      return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
    }
  }
  return nullptr;
}

bool HostConsole::PluginRunning() const {
  return process_.hProcess != nullptr && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

bool HostConsole::WaitForExit(DWORD ms) {
  // Pumps instead of blocking on the process handle, since the plug-in may still send to our
  // window while closing and would then wait for an answer.
  return PumpUntil([this] { return !PluginRunning(); }, ms);
}

std::optional<DWORD> HostConsole::ExitCode() const {
  DWORD code = 0;
  // The running check comes first because GetExitCodeProcess also succeeds for a live process,
  // with STILL_ACTIVE (259) as the code.
  if (process_.hProcess == nullptr || PluginRunning() || !::GetExitCodeProcess(process_.hProcess, &code)) {
    return std::nullopt;
  }
  return code;
}

// Clearing process_ at the end makes a second call harmless, so the destructor can follow an
// explicit Kill. It also means ExitCode has nothing to report afterwards, while received_ keeps
// its messages.
void HostConsole::Kill() {
  if (process_.hProcess == nullptr) return;
  if (PluginRunning()) {
    ::TerminateProcess(process_.hProcess, 99);
    ::WaitForSingleObject(process_.hProcess, 5000);
  }
  ::CloseHandle(process_.hProcess);
  ::CloseHandle(process_.hThread);
  process_ = {};
}

bool HostConsole::SendCommand(std::uint32_t wParam) { return SendCommandTo(PluginWindow(), wParam); }

// True means the window handled the message within 5 seconds, not that it agreed; the answer is
// dropped. The block's size excludes the string's own terminator, so a receiver that needs one
// must find it inside `block`. SMTO_NORMAL lets Proc take messages sent to us during the wait.
bool HostConsole::SendCommandTo(HWND window, std::uint32_t wParam, const std::string& block) {
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(block.size());
  data.lpData = block.empty() ? nullptr : const_cast<char*>(block.data());
  DWORD_PTR answer = 0;
  return ::SendMessageTimeoutW(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000,
                               &answer) != 0;
}

HWND HostConsole::FindPluginMainWindow() const { return FindPluginDialog(L"TFrmKelvash"); }

HWND HostConsole::Control(app::ControlId id) const { return ::GetDlgItem(PluginWindow(), ControlNumber(id)); }

std::wstring HostConsole::WindowText(HWND window) {
  // Windows carries WM_GETTEXT across processes itself, so a local buffer will do. It starts
  // zeroed, which gives an empty string on a timeout; longer text is cut to 511 characters.
  wchar_t buffer[kTextChars] = {};
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(window, WM_GETTEXT, kTextChars, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 5000, &copied);
  return buffer;
}

std::wstring HostConsole::Text(app::ControlId id) const { return WindowText(Control(id)); }

void HostConsole::Click(app::ControlId id) const { ::PostMessageW(Control(id), BM_CLICK, 0, 0); }

// Common-control messages are not marshalled between processes, so their structure must lie in the
// target's memory. One allocation holds `in` followed by `outBytes` for text, and the whole of it
// is copied back and returned. Structures use our own layout, so the target needs the same pointer
// size. The result is empty when the process cannot be opened.
std::vector<std::uint8_t> HostConsole::RemoteCall(HWND target, UINT message, WPARAM wParam,
                                                  const std::vector<std::uint8_t>& in, std::size_t textOffset,
                                                  std::size_t outBytes, LRESULT* result) const {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(target, &pid);
  HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return {};
  const std::size_t total = in.size() + outBytes;
  auto* remote = static_cast<std::uint8_t*>(::VirtualAllocEx(process, nullptr, total, MEM_COMMIT, PAGE_READWRITE));
  std::vector<std::uint8_t> local = in;
  local.resize(total);
  if (textOffset != kNoPointer) {
    // This address is meaningful only in the target process: it is written into the structure as a
    // value and never followed here.
    std::uint8_t* text = remote + in.size();
    std::memcpy(local.data() + textOffset, &text, sizeof text);
  }
  ::WriteProcessMemory(process, remote, local.data(), total, nullptr);
  DWORD_PTR answer = 0;
  ::SendMessageTimeoutW(target, message, wParam, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000, &answer);
  if (result != nullptr) *result = static_cast<LRESULT>(answer);
  ::ReadProcessMemory(process, remote, local.data(), total, nullptr);
  ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  ::CloseHandle(process);
  return local;
}

int HostConsole::GridRowCount() const {
  return static_cast<int>(::SendMessageW(Control(app::ControlId::TopGrid), LVM_GETITEMCOUNT, 0, 0));
}

std::wstring HostConsole::GridCell(int item, int column) const {
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.cchTextMax = kTextChars;
  std::vector<std::uint8_t> in(sizeof lv);
  std::memcpy(in.data(), &lv, sizeof lv);
  const auto out = RemoteCall(Control(app::ControlId::TopGrid), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), in,
                              offsetof(LVITEMW, pszText), kTextChars * sizeof(wchar_t));
  if (out.empty()) return {};
  // The text begins right after the structure; the returned pszText cannot be followed, being an
  // address in the plug-in.
  return std::wstring(reinterpret_cast<const wchar_t*>(out.data() + sizeof lv));
}

std::wstring HostConsole::GridHeader(int column) const {
  LVCOLUMNW c{};
  // Without this mask the control would leave the text out.
  c.mask = LVCF_TEXT;
  c.cchTextMax = kTextChars;
  std::vector<std::uint8_t> in(sizeof c);
  std::memcpy(in.data(), &c, sizeof c);
  const auto out = RemoteCall(Control(app::ControlId::TopGrid), LVM_GETCOLUMNW, static_cast<WPARAM>(column), in,
                              offsetof(LVCOLUMNW, pszText), kTextChars * sizeof(wchar_t));
  if (out.empty()) return {};
  return std::wstring(reinterpret_cast<const wchar_t*>(out.data() + sizeof c));
}

void HostConsole::DoubleClickGridCell(int item, int column) const {
  HWND grid = Control(app::ControlId::TopGrid);
  // The message takes its request in the rectangle it fills: `left` names the wanted part and
  // `top` the column.
  RECT query{LVIR_LABEL, column, 0, 0};
  std::vector<std::uint8_t> in(sizeof query);
  std::memcpy(in.data(), &query, sizeof query);
  const auto out = RemoteCall(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), in, kNoPointer, 0);
  if (out.size() < sizeof(RECT)) return;
  RECT r{};
  std::memcpy(&r, out.data(), sizeof r);
  // Client coordinates, 8 pixels in from the cell's left edge at mid-height: left 120, top 40,
  // bottom 60 gives (128, 50). The four messages below follow the order Windows produces for a
  // real double-click.
  const LPARAM at = MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2);
  ::PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(grid, WM_LBUTTONUP, 0, at);
  ::PostMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  ::PostMessageW(grid, WM_LBUTTONUP, 0, at);
}

// A real click on the tab: the tab control then tells its own window, inside the plug-in.
void HostConsole::SelectTab(int index) const {
  HWND tabs = Control(app::ControlId::TabControl);
  std::vector<std::uint8_t> in(sizeof(RECT));
  const auto out = RemoteCall(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), in, kNoPointer, 0);
  if (out.size() < sizeof(RECT)) return;
  RECT r{};
  std::memcpy(&r, out.data(), sizeof r);
  // The middle of the tab. The clicks are posted, so SelectedTab may still give the old index
  // right after this returns.
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ::PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(tabs, WM_LBUTTONUP, 0, at);
}

int HostConsole::SelectedTab() const {
  return static_cast<int>(::SendMessageW(Control(app::ControlId::TabControl), TCM_GETCURSEL, 0, 0));
}

namespace {

struct DialogSearch {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<DialogSearch*>(data);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  wchar_t cls[64] = {};
  ::GetClassNameW(window, cls, 64);
  if (pid == s->pid && ::IsWindowVisible(window) && std::wcscmp(cls, s->cls) == 0) {
    s->found = window;
    // FALSE ends the enumeration, so the first match is kept.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND HostConsole::FindPluginDialog(const wchar_t* className) const {
  DialogSearch search{process_.dwProcessId, className, nullptr};
  ::EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HostConsole::Screenshot(const std::string& pngPath) const {
  RECT r{};
  if (!::GetWindowRect(PluginWindow(), &r)) return false;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  // At four bytes per pixel rows need no padding, so the copy below can treat the image as one
  // flat array.
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const auto* bgra = static_cast<const std::uint8_t*>(bits);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
    // Swaps blue and red and drops the fourth byte: pixel 2 is read from bytes 8 to 10 and written
    // to 6 to 8.
    rgb[3 * i] = bgra[4 * i + 2];
    rgb[3 * i + 1] = bgra[4 * i + 1];
    rgb[3 * i + 2] = bgra[4 * i];
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  // Throws if the window has no area or the file cannot be written, which is why the GDI objects
  // are released first.
  WritePng(pngPath, width, height, rgb);
  return true;
}

}  // namespace kelvash::tools
