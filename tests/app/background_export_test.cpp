// The web export on a real worker thread, held at a chosen file to see what a close or a newer
// computation does to an export that is being written.

#include "app/background_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "export/web_export.h"
#include "support/memory_file_system.h"
#include "support/overall_list.h"

namespace kelvash::app {
namespace {

// Files in memory, shared by the test's thread and the worker: every call under one lock. A write
// can be held before it is made, until the test lets it through.
class GatedFiles final : public platform::IFileSystem {
 public:
  // Holds the `nth` write (1 for the first) of a path that begins with `prefix`.
  void HoldWrite(const std::string& prefix, int nth) {
    const std::lock_guard<std::mutex> lock(mutex_);
    holds_[prefix] = nth;
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  // Making this folder or writing in it fails.
  void RefuseFolder(const std::string& folder) {
    const std::lock_guard<std::mutex> lock(mutex_);
    memory_.ReadOnlyFolders.insert(folder);
  }
  void LetThrough() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  // The files written under `prefix`, by path, and how many writes there were.
  std::map<std::string, std::string> Under(const std::string& prefix, int* writes = nullptr) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, std::string> files;
    for (const auto& [path, file] : memory_.Files) {
      if (path.rfind(prefix, 0) == 0) files[path.substr(prefix.size())] = std::string(file.Bytes.begin(), file.Bytes.end());
    }
    if (writes != nullptr) *writes = writesUnder_[prefix];
    return files;
  }

  bool FileExists(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return memory_.FileExists(path);
  }
  std::unique_ptr<platform::IReadOnlyFile> OpenReadShared(const std::string& path) override {
    // The whole file now, so that reading it needs no lock.
    const std::lock_guard<std::mutex> lock(mutex_);
    copies_.Files[path] = memory_.Files.at(path);
    return copies_.OpenReadShared(path);
  }
  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return memory_.ReadWholeFile(path);
  }
  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto& [prefix, nth] : holds_) {
      if (path.rfind(prefix, 0) != 0) continue;
      ++writesUnder_[prefix];
      if (nth > 0 && --nth == 0) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
      }
    }
    memory_.WriteFileAtomically(path, bytes);
  }
  void CreateFolders(const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    memory_.CreateFolders(path);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  testing::MemoryFileSystem memory_;
  testing::MemoryFileSystem copies_;  // the worker's only
  std::map<std::string, int> holds_;
  std::map<std::string, int> writesUnder_;
  bool held_ = false;
};

// What an export of the same computation into an empty folder writes, uninterrupted.
std::map<std::string, std::string> Reference(const ranking::RankingLists& lists, const web::ExportInfo& info) {
  testing::MemoryFileSystem memory;
  web::ExportRankings(lists, info, memory, "ref");
  std::map<std::string, std::string> files;
  for (const auto& [path, file] : memory.Files) files[path.substr(4)] = std::string(file.Bytes.begin(), file.Bytes.end());
  return files;
}

struct OnAWorkerThread : ::testing::Test {
  GatedFiles files;
  std::unique_ptr<platform::IWorkerThread> worker = platform::StartWorkerThread();
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;  // the calls from the worker
  std::vector<std::uint64_t> outcomes;  // the computation of each outcome taken on those calls
  BackgroundExport exporter{*worker, files, [this] {
                              const std::optional<ExportOutcome> outcome = exporter.TakeFinished();
                              {
                                const std::lock_guard<std::mutex> lock(mutex);
                                ++finished;
                                if (outcome) outcomes.push_back(outcome->Computation);
                              }
                              changed.notify_all();
                            }};
  ranking::RankingLists lists;

  void SetUp() override { testing::FillOverall(lists, {"Alpha", "Beta", "Gamma"}); }
  static ExportRequest Request(std::uint64_t computation, int minute) {
    web::ExportInfo info = testing::kExportInfo;
    info.ComputedAt.minute = minute;
    return ExportRequest{computation, info, "web" + std::to_string(computation)};
  }
  // Until the export of this computation has run to its end.
  void WaitForOutcomeOf(std::uint64_t computation) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return std::count(outcomes.begin(), outcomes.end(), computation) > 0; });
  }
};

TEST_F(OnAWorkerThread, ACloseDuringAnExportLetsTheFileBeingWrittenEndWholeAndWritesNoMore) {
  const auto reference = Reference(lists, Request(1, 10).Info);
  ASSERT_GT(reference.size(), 3u);
  files.HoldWrite("web1/", 2);
  exporter.Start(lists, Request(1, 10));
  files.WaitUntilHeld();
  exporter.Abandon();
  files.LetThrough();
  exporter.Close();

  int writes = 0;
  const auto written = files.Under("web1/", &writes);
  EXPECT_EQ(writes, 2) << "nothing after the file that was being written";
  for (const auto& [path, bytes] : written) EXPECT_EQ(bytes, reference.at(path)) << path << " is whole";
  EXPECT_EQ(finished, 0) << "an abandoned export reports nothing";
  // Closed: a later computation writes nothing.
  exporter.Start(lists, Request(2, 11));
  EXPECT_TRUE(files.Under("web2/").empty());
}

TEST_F(OnAWorkerThread, ANewerComputationSupersedesTheOneBeingWrittenAndTheOnesWaiting) {
  files.HoldWrite("web1/", 2);
  exporter.Start(lists, Request(1, 10));
  files.WaitUntilHeld();
  exporter.Start(lists, Request(2, 11));
  exporter.Start(lists, Request(3, 12));
  files.LetThrough();
  WaitForOutcomeOf(3);
  exporter.Close();

  int firstWrites = 0;
  files.Under("web1/", &firstWrites);
  EXPECT_EQ(firstWrites, 2) << "the first stopped after the file it was writing";
  EXPECT_TRUE(files.Under("web2/").empty()) << "the second never began";
  EXPECT_EQ(files.Under("web3/"), Reference(lists, Request(3, 12).Info));
  EXPECT_EQ(outcomes, std::vector<std::uint64_t>{3});
}

// Computations that come faster than the disk writes still move the page: an export that
// follows an abandoned one is finished, and the newest is written after it.
TEST_F(OnAWorkerThread, AnExportThatFollowsAnAbandonedOneIsFinished) {
  files.HoldWrite("web1/", 2);
  files.HoldWrite("web2/", 3);
  exporter.Start(lists, Request(1, 10));
  files.WaitUntilHeld();
  exporter.Start(lists, Request(2, 11));
  files.LetThrough();
  files.WaitUntilHeld();  // the second, at its third file
  exporter.Start(lists, Request(3, 12));
  files.LetThrough();
  WaitForOutcomeOf(3);
  exporter.Close();

  int firstWrites = 0;
  files.Under("web1/", &firstWrites);
  EXPECT_EQ(firstWrites, 2);
  EXPECT_EQ(files.Under("web2/"), Reference(lists, Request(2, 11).Info));
  EXPECT_EQ(files.Under("web3/"), Reference(lists, Request(3, 12).Info));
  EXPECT_EQ(outcomes, (std::vector<std::uint64_t>{2, 3}));
}

TEST_F(OnAWorkerThread, TheExportWorksFromItsOwnCopyOfTheLists) {
  files.HoldWrite("web1/", 1);
  exporter.Start(lists, Request(1, 10));
  files.WaitUntilHeld();
  // The window's lists are refilled by the next computation meanwhile.
  lists.FreeAll();
  testing::FillOverall(lists, {"Zeta"});
  files.LetThrough();
  WaitForOutcomeOf(1);
  exporter.Close();
  ranking::RankingLists original;
  testing::FillOverall(original, {"Alpha", "Beta", "Gamma"});
  EXPECT_EQ(files.Under("web1/"), Reference(original, Request(1, 10).Info));
}

TEST_F(OnAWorkerThread, AFailedExportIsReportedWithItsReason) {
  // Taken here rather than by the fixture's call, to see the reason.
  std::optional<ExportOutcome> outcome;
  BackgroundExport failing(*worker, files, [&] {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      outcome = failing.TakeFinished();
    }
    changed.notify_all();
  });
  files.RefuseFolder("web1");
  failing.Start(lists, Request(1, 10));
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return outcome.has_value(); });
  }
  failing.Close();
  EXPECT_EQ(outcome->Computation, 1u);
  ASSERT_TRUE(outcome->Error.has_value());
  EXPECT_NE(outcome->Error->find("web1"), std::string::npos) << *outcome->Error;
}

}  // namespace
}  // namespace kelvash::app
