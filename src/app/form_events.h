#pragma once
// How the window system reaches the form's handlers. A modal box (the name entry, the close
// question, an error box) runs the message loop inside the handler that opened it, so other
// messages, the host's close command among them, arrive while that handler is still running.
// A close that arrives then waits until the handler has returned: destroying the window under it
// would release the settings file it is about to write.

#include <functional>

#include "app/FrmMain.h"

namespace kelvash::app {

class FormEvents {
 public:
  FormEvents(TFrmKelvash& form, IAppPlatform& platform) : form_(form), platform_(platform) {}
  FormEvents(const FormEvents&) = delete;
  FormEvents& operator=(const FormEvents&) = delete;

  // Runs one handler. An error it raises ends it and is shown in the error box.
  void Run(const std::function<void()>& handler);
  // The window is asked to close: FormCloseQuery decides, and an allowed close destroys the
  // window. While a handler runs the close is held until it returns, and when the host ordered
  // it the open boxes are cancelled.
  void Close();
  // The system asks whether the session may end; the same question as a close.
  bool QueryEndSession();
  // The session ends (log-off, shut-down): the window is destroyed without a question, once the
  // handlers on the stack have returned. The open boxes are cancelled so that they return.
  void EndSession();

 private:
  void Invoke(const std::function<void()>& handler);
  void CloseIfHeld();

  TFrmKelvash& form_;
  IAppPlatform& platform_;
  void Destroy();

  int running_ = 0;  // handlers on the stack
  bool closeHeld_ = false;
  bool endHeld_ = false;
  bool destroyed_ = false;
};

}  // namespace kelvash::app
