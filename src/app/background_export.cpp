#include "app/background_export.h"

#include <exception>
#include <memory>
#include <utility>

#include "export/web_export.h"

namespace kelvash::app {

namespace {

// Not a platform::FileError: the export catches those to carry on without a file it could not
// read, where this must end it.
class ExportAbandoned final : public std::exception {
 public:
  const char* what() const noexcept override { return "export abandoned"; }
};

// The export's way to the disk, which stops it before any file step once it is to be abandoned.
// Each file is replaced whole by the step that writes it, so stopping between steps leaves only
// whole files.
class AbandonableFiles final : public platform::IFileSystem {
 public:
  AbandonableFiles(platform::IFileSystem& files, std::function<bool()> abandoned)
      : files_(files), abandoned_(std::move(abandoned)) {}

  bool FileExists(const std::string& path) override {
    Check();
    return files_.FileExists(path);
  }
  std::unique_ptr<platform::IReadOnlyFile> OpenReadShared(const std::string& path) override {
    Check();
    return files_.OpenReadShared(path);
  }
  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    Check();
    return files_.ReadWholeFile(path);
  }
  void WriteFileAtomically(const std::string& path, std::string_view bytes) override {
    Check();
    files_.WriteFileAtomically(path, bytes);
  }
  void WriteFileWithoutFlush(const std::string& path, std::string_view bytes) override {
    Check();
    files_.WriteFileWithoutFlush(path, bytes);
  }
  void CreateFolders(const std::string& path) override {
    Check();
    files_.CreateFolders(path);
  }

 private:
  void Check() const {
    if (abandoned_()) throw ExportAbandoned();
  }
  platform::IFileSystem& files_;
  std::function<bool()> abandoned_;
};

}  // namespace

BackgroundExport::BackgroundExport(platform::IWorkerThread& worker, platform::IFileSystem& files,
                                   std::function<void()> finished)
    : worker_(worker), files_(files), finished_(std::move(finished)) {}

void BackgroundExport::Start(const ranking::RankingLists& lists, ExportRequest request) {
  if (closed_ || abandoning_) return;
  auto job = std::make_shared<Job>();
  job->Number = ++started_;
  job->Lists.CopyFrom(lists);
  job->Request = std::move(request);
  newest_ = job->Number;
  worker_.Post([this, job = std::shared_ptr<const Job>(std::move(job))] { Run(*job); });
}

void BackgroundExport::Run(const Job& job) {
  // A job that a newer one superseded before it began is dropped: the newer one is queued behind.
  if (abandoning_ || job.Number != newest_) return;
  const bool mustFinish = lastAbandoned_;
  AbandonableFiles files(files_, [this, &job, mustFinish] {
    return abandoning_ || (!mustFinish && job.Number != newest_);
  });
  ExportOutcome outcome{job.Request.Computation, job.Request.Info.ComputedAt, std::nullopt};
  try {
    web::ExportRankings(job.Lists, job.Request.Info, files, job.Request.Folder);
  } catch (const ExportAbandoned&) {
    lastAbandoned_ = true;
    return;
  } catch (const std::exception& e) {
    outcome.Error = e.what();
  } catch (...) {
    outcome.Error = "unknown error";
  }
  lastAbandoned_ = false;
  {
    const std::lock_guard<std::mutex> lock(outcomeMutex_);
    outcome_ = std::move(outcome);
  }
  finished_();
}

std::optional<ExportOutcome> BackgroundExport::TakeFinished() {
  const std::lock_guard<std::mutex> lock(outcomeMutex_);
  return std::exchange(outcome_, std::nullopt);
}

void BackgroundExport::Abandon() { abandoning_ = true; }

void BackgroundExport::Close() {
  if (closed_) return;
  closed_ = true;
  Abandon();
  worker_.Stop();
}

}  // namespace kelvash::app
