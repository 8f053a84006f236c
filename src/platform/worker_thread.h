#pragma once
// A thread beside the window's, for work that must not hold the window up. The jobs given to it
// run one at a time, in the order they were given.

#include <functional>
#include <memory>

namespace kelvash::platform {

class IWorkerThread {
 public:
  virtual ~IWorkerThread() = default;
  // Queues `job` behind the jobs already given and returns at once. After Stop the job is
  // dropped. A job must not let an exception out.
  virtual void Post(std::function<void()> job) = 0;
  // Waits until every job given so far has run, then ends the thread. Called once, from the
  // thread that made the worker; the destructor stops a worker that was not stopped.
  virtual void Stop() = 0;
};

// A worker on a thread of the running system.
std::unique_ptr<IWorkerThread> StartWorkerThread();

}  // namespace kelvash::platform
