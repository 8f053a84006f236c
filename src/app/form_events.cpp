#include "app/form_events.h"

#include <exception>

namespace kelvash::app {

void FormEvents::Invoke(const std::function<void()>& handler) {
  ++running_;
  try {
    handler();
  } catch (const std::exception& e) {
    platform_.ShowErrorBox(e.what());
  }
  --running_;
}

void FormEvents::Run(const std::function<void()>& handler) {
  Invoke(handler);
  if (running_ != 0) return;
  if (endHeld_) {
    Destroy();
    return;
  }
  CloseIfHeld();
}

void FormEvents::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  platform_.DestroyMainWindow();
}

void FormEvents::Close() {
  if (destroyed_) return;
  if (running_ > 0) {
    closeHeld_ = true;
    // The host wants the plug-in gone: a box waiting for the user would hold the close up.
    if (form_.ClosingByHost) platform_.CancelModalBoxes();
    return;
  }
  bool canClose = false;
  Invoke([&] { canClose = form_.FormCloseQuery(); });
  if (canClose) {
    Destroy();
    return;
  }
  // A close that arrived while the question was open: the question's No does not answer it.
  CloseIfHeld();
}

void FormEvents::CloseIfHeld() {
  if (!closeHeld_) return;
  closeHeld_ = false;
  Close();
}

bool FormEvents::QueryEndSession() {
  bool canEnd = false;
  Run([&] { canEnd = form_.FormCloseQuery(); });
  return canEnd;
}

void FormEvents::EndSession() {
  if (running_ > 0) {
    endHeld_ = true;
    platform_.CancelModalBoxes();
    return;
  }
  Destroy();
}

}  // namespace kelvash::app
