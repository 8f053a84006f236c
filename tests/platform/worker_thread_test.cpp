// The running system's worker thread: jobs run one at a time, in order, away from the caller's
// thread; stopping waits for the jobs given so far and drops later ones.

#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvash::platform {
namespace {

TEST(WorkerThread, RunsTheJobsInOrderOnAnotherThreadAndStopWaitsForThem) {
  const std::thread::id caller = std::this_thread::get_id();
  std::unique_ptr<IWorkerThread> worker = StartWorkerThread();
  std::vector<int> ran;  // written by the worker only, read after Stop
  std::atomic<bool> onCaller{false};
  // The first job waits until the rest are queued, so that they queue behind a running one.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  worker->Post([&] {
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return release; });
    ran.push_back(0);
  });
  for (int i = 1; i <= 50; ++i) {
    worker->Post([&, i] {
      if (std::this_thread::get_id() == caller) onCaller = true;
      ran.push_back(i);
    });
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  released.notify_all();
  worker->Stop();
  ASSERT_EQ(ran.size(), 51u) << "Stop waited for every job given before it";
  for (int i = 0; i <= 50; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(onCaller);

  worker->Post([&] { ran.push_back(99); });
  worker->Stop();
  EXPECT_EQ(ran.size(), 51u) << "a job given after Stop is dropped";
}

TEST(WorkerThread, AWorkerLetGoWithoutStopStopsInItsDestructor) {
  std::atomic<int> ran{0};
  {
    std::unique_ptr<IWorkerThread> worker = StartWorkerThread();
    for (int i = 0; i < 10; ++i) worker->Post([&] { ++ran; });
  }
  EXPECT_EQ(ran, 10);
}

}  // namespace
}  // namespace kelvash::platform
