/*
 * Runs queued jobs on one background thread. Post appends a job under lock_ and wakes Loop, which
 * takes jobs from the front; Stop sets stopping_, wakes Loop and waits for the thread to end.
 * lock_ guards jobs_ and stopping_, which both sides use, while thread_ belongs to the side that
 * constructs and stops the worker.
 */
#include <windows.h>

#include <process.h>

#include <deque>
#include <stdexcept>

#include "platform/worker_thread.h"

namespace kelvash::platform {

namespace {

// _beginthreadex rather than CreateThread: the thread runs C++ code that uses the C runtime.
// Slim reader/writer lock and condition variable: Windows Vista and later.
class Win32WorkerThread final : public IWorkerThread {
 public:
  Win32WorkerThread() {
    // The thread may enter Loop before this constructor ends. That works because the members Loop
    // uses are already initialized and thread_ is not among them.
    const std::uintptr_t handle = ::_beginthreadex(nullptr, 0, &Win32WorkerThread::Main, this, 0, nullptr);
    if (handle == 0) throw std::runtime_error("The worker thread could not be started");
    thread_ = reinterpret_cast<HANDLE>(handle);
  }
  // The thread must end before the members it uses are destroyed. After an earlier Stop, thread_
  // is null and there is no second wait.
  ~Win32WorkerThread() override { Stop(); }
  Win32WorkerThread(const Win32WorkerThread&) = delete;
  Win32WorkerThread& operator=(const Win32WorkerThread&) = delete;

  void Post(std::function<void()> job) override {
    ::AcquireSRWLockExclusive(&lock_);
    const bool taken = !stopping_;
    if (taken) jobs_.push_back(std::move(job));
    ::ReleaseSRWLockExclusive(&lock_);
    if (taken) ::WakeConditionVariable(&wake_);
  }

  void Stop() override {
    ::AcquireSRWLockExclusive(&lock_);
    stopping_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
    ::WakeConditionVariable(&wake_);
    if (thread_ == nullptr) return;
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  // __stdcall on 32-bit Windows, as _beginthreadex calls it.
  static unsigned __stdcall Main(void* self) {
    static_cast<Win32WorkerThread*>(self)->Loop();
    return 0;
  }

  void Loop() {
    for (;;) {
      std::function<void()> job;
      ::AcquireSRWLockExclusive(&lock_);
      while (!stopping_ && jobs_.empty()) ::SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
      // The wait ends on a job or on stopping_, so an empty queue here means stopping: with two
      // jobs left, both run and the third pass returns.
      const bool done = jobs_.empty();
      if (!done) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      ::ReleaseSRWLockExclusive(&lock_);
      if (done) return;  // stopping, and nothing left to run
      // Runs with the lock released, so a job may itself call Post.
      job();
    }
  }

  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE wake_ = CONDITION_VARIABLE_INIT;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  HANDLE thread_ = nullptr;
};

}  // namespace

std::unique_ptr<IWorkerThread> StartWorkerThread() { return std::make_unique<Win32WorkerThread>(); }

}  // namespace kelvash::platform
