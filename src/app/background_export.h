#pragma once
// The web export of each computation, written on a worker thread: the window keeps answering and
// the game server gets its rankings at the next heartbeat, however long the files take to write.
//
// Each export works from its own copy of the lists, so the next computation may refill the
// window's lists at once. Only the newest computation's page is worth writing: a newer one drops
// an export that has not begun and abandons one being written at its next file. Every file is
// replaced whole, so an abandoned export leaves the folder as a kill at that point would, which
// the export is built to survive. So that the page still moves while computations come faster
// than the disk writes, an export that follows an abandoned one is finished in any case.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "export/ranking_snapshot.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/worker_thread.h"
#include "ranking/ranking_lists.h"

namespace kelvash::app {

struct ExportRequest {
  std::uint64_t Computation = 0;  // the caller's number for the computation, handed back below
  web::ExportInfo Info;
  std::string Folder;  // UTF-8
};

// How an export that ran to its end went.
struct ExportOutcome {
  std::uint64_t Computation = 0;
  platform::LocalDateTime ComputedAt;
  std::optional<std::string> Error;  // why the files could not be written; nullopt when they were
};

class BackgroundExport {
 public:
  // `finished` is called on the worker thread after each export that ran to its end; it only
  // asks the window thread to call TakeFinished.
  BackgroundExport(platform::IWorkerThread& worker, platform::IFileSystem& files, std::function<void()> finished);
  ~BackgroundExport() { Close(); }
  BackgroundExport(const BackgroundExport&) = delete;
  BackgroundExport& operator=(const BackgroundExport&) = delete;

  // The window thread's calls.
  // Copies the lists and hands the export to the worker.
  void Start(const ranking::RankingLists& lists, ExportRequest request);
  // The outcome of the latest export that ran to its end since the last call.
  std::optional<ExportOutcome> TakeFinished();
  // From now on nothing more is written: the export being written stops before its next file,
  // and those waiting are dropped. Returns at once.
  void Abandon();
  // Abandons, then waits for the worker to end, so that no file is being written once it
  // returns. Nothing is exported after it.
  void Close();

 private:
  struct Job {
    std::uint64_t Number;
    ranking::RankingLists Lists;
    ExportRequest Request;
  };
  // The worker thread's side.
  void Run(const Job& job);

  platform::IWorkerThread& worker_;
  platform::IFileSystem& files_;
  std::function<void()> finished_;
  std::uint64_t started_ = 0;  // window thread: the number of the last job given to the worker
  bool closed_ = false;        // window thread
  std::atomic<std::uint64_t> newest_{0};
  std::atomic<bool> abandoning_{false};
  bool lastAbandoned_ = false;  // worker thread: whether the last export that began was abandoned
  std::mutex outcomeMutex_;
  std::optional<ExportOutcome> outcome_;
};

}  // namespace kelvash::app
