#pragma once
// What the main window's handlers need from the window system besides their controls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvash::app {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

class IAppPlatform {
 public:
  virtual ~IAppPlatform() = default;

  // Command-line argument 1, 2, 3...; empty when missing.
  virtual std::string Argument(int position) const = 0;
  // The main window's handle as the 32-bit number other programs use.
  virtual std::uint32_t MainWindowHandle() const = 0;
  // Milliseconds since the system started, 64 bits wide so that it never wraps.
  virtual std::uint64_t TickCount() const = 0;
  // The working directory as the system reports it (ANSI code page bytes).
  virtual std::string CurrentDirectory() const = 0;

  // The area that spans all monitors, and the window's outer size, in screen pixels.
  virtual ScreenRect Desktop() const = 0;
  virtual ScreenRect WindowBounds() const = 0;
  virtual void MoveWindowTo(int left, int top) = 0;
  // Moves the window to a point that the host gave in its own coordinates: a host that is not
  // DPI aware gives them scaled to 96 dpi, where this window is placed in physical pixels.
  virtual void MoveWindowToHostPoint(std::uint32_t hostWindow, int left, int top) = 0;

  // Sends WM_COPYDATA with dwData 0 and `block` to `window` and waits, for a bounded time, until
  // it has been handled. The receiver's answer, or nothing when the send failed or timed out.
  virtual std::optional<std::uint32_t> SendCopyData(std::uint32_t window, std::uint32_t wParam,
                                                    std::span<const std::byte> block) = 0;
  // Whether the last SendCopyData failed because the system refused to deliver it: the receiver
  // runs at a higher integrity level than this program (for example as administrator).
  virtual bool LastSendRefused() const = 0;
  // Asks the window thread to call TFrmKelvash::ExportFinished once it has handled what it is
  // doing. The only call made from another thread (the export's worker); returns at once.
  virtual void PostExportFinished() = 0;
  // Asks the main window to close; the close request reaches FormCloseQuery later.
  virtual void CloseMainWindow() = 0;
  // Destroys the main window now, which releases what the form owns (FormDestroy).
  virtual void DestroyMainWindow() = 0;
  // Ends every modal box open over the main window as if it were cancelled.
  virtual void CancelModalBoxes() = 0;
  // The error box of an error raised inside a handler; the message is UTF-8.
  virtual void ShowErrorBox(std::string_view message) = 0;

  // Modal boxes; texts are GBK.
  virtual bool AskYesNo(std::string_view caption, std::string_view question) = 0;
  // The text-entry box: the edited text after OK, `initial` after Cancel.
  virtual std::string InputText(std::string_view caption, std::string_view prompt,
                                std::string_view initial) = 0;
};

}  // namespace kelvash::app
