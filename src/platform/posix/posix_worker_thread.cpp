/*
 * Runs posted jobs one at a time, in posting order, on a single background thread. Post and Stop
 * change the queue and the stop flag under one mutex and then signal; Loop waits on both. Jobs
 * already queued when the flag is set still run before the thread is joined.
 */
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/worker_thread.h"

namespace kelvash::platform {

namespace {

class PosixWorkerThread final : public IWorkerThread {
 public:
  PosixWorkerThread() : thread_([this] { Loop(); }) {}
  ~PosixWorkerThread() override { Stop(); }
  PosixWorkerThread(const PosixWorkerThread&) = delete;
  PosixWorkerThread& operator=(const PosixWorkerThread&) = delete;

  void Post(std::function<void()> job) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Once Stop has set the flag, a new job is dropped and the caller is not told.
      if (stopping_) return;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  void Stop() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left to run
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // Runs with the mutex released, so a job may itself call Post without deadlocking.
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

std::unique_ptr<IWorkerThread> StartWorkerThread() { return std::make_unique<PosixWorkerThread>(); }

}  // namespace kelvash::platform
