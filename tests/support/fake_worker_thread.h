#pragma once
// A worker that runs its jobs on the test's own thread: at once, as an idle worker that is quick
// enough would, or when the test says, to see what happens while an export is waiting.

#include <deque>
#include <functional>

#include "platform/worker_thread.h"

namespace kelvash::testing {

class FakeWorkerThread final : public platform::IWorkerThread {
 public:
  bool runAtOnce = true;
  std::deque<std::function<void()>> waiting;
  bool stopped = false;

  void Post(std::function<void()> job) override {
    if (stopped) return;
    if (runAtOnce) {
      job();
    } else {
      waiting.push_back(std::move(job));
    }
  }
  // As the real worker does, the jobs given so far run before it ends.
  void Stop() override {
    RunWaiting();
    stopped = true;
  }
  void RunWaiting() {
    while (!waiting.empty()) {
      const std::function<void()> job = std::move(waiting.front());
      waiting.pop_front();
      job();
    }
  }
};

}  // namespace kelvash::testing
