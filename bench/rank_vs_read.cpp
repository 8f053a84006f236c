// Benchmark: ranking a large character database against reading the whole file.
//
// First as whole processes: kelvash-rank against `dd bs=51589` over the same file, alternating,
// with the file cache warm, and beside them a process that only makes the reader's reads (the
// floor under kelvash-rank: what reading the spans costs before any ranking); then, after the file is dropped from the cache, one of each, with
// the share of the file that each leaves in the cache (the game server's memory is what the
// ranking would push out). Then in one process: the computation against a plain sequential
// read with the same 51589-byte reads, and the web export.
//
//   kelvash-bench [--db PATH] [--records N] [--rounds R] [--pairs P] [--rank PATH]
// Without --db it writes a database of N records (default 20000, about 1 GB) to the temp folder
// and removes it afterwards. --rank names the kelvash-rank to time (default: the one beside
// this program); --pairs 0 leaves the whole-process figures out.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "character_db_writer.h"
#include "page_cache.h"
#include "process_timing.h"
#include "export/web_export.h"
#include "platform/file_system.h"
#include "ranking/character_db.h"
#include "ranking/compute_rankings.h"

namespace {

using Clock = std::chrono::steady_clock;

class NullObserver final : public kelvash::ranking::IComputationObserver {
 public:
  void SetProgress(int) override {}
  void SetStatusText(std::string_view) override {}
};

class NoClock final : public kelvash::platform::IClock {
 public:
  kelvash::platform::LocalDateTime LocalNow() override { return {}; }
};

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double PlainRead(const std::string& path, std::size_t& bytesRead) {
  const auto start = Clock::now();
  auto file = kelvash::platform::NativeFileSystem().OpenReadShared(path);
  std::vector<std::byte> buffer(kelvash::ranking::kCharacterDbRecordSize);
  std::array<std::byte, kelvash::ranking::kCharacterDbHeaderSize> header{};
  bytesRead = file->Read(header);
  for (;;) {
    const std::size_t n = file->Read(buffer);
    bytesRead += n;
    if (n < buffer.size()) break;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Rank(const std::string& path, kelvash::ranking::ComputationSummary& summary) {
  NullObserver observer;
  NoClock clock;
  kelvash::ranking::RankingLists lists;
  kelvash::ranking::RankingFilter filter;
  filter.MaxCount = 1000;
  filter.MinLevel = 1;
  filter.MaxLevel = 65535;
  const auto start = Clock::now();
  summary = kelvash::ranking::ComputeRankings(lists, filter, kelvash::platform::NativeFileSystem(), path, clock,
                                              observer);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Keeps written files in memory, to tell the export's own work from the disk's.
class MemoryFiles final : public kelvash::platform::IFileSystem {
 public:
  bool FileExists(const std::string& path) override { return files_.count(path) != 0; }
  std::unique_ptr<kelvash::platform::IReadOnlyFile> OpenReadShared(const std::string& path) override {
    throw kelvash::platform::FileError(kelvash::platform::FileError::Operation::Open, path, "not kept");
  }
  std::optional<std::string> ReadWholeFile(const std::string& path) override {
    const auto it = files_.find(path);
    return it == files_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void WriteFileAtomically(const std::string& path, std::string_view bytes) override { files_[path] = bytes; }
  void CreateFolders(const std::string&) override {}

 private:
  std::map<std::string, std::string> files_;
};

// Fourteen full rankings of 2000 entries, the most a list can hold, exported into `folder` on
// top of an earlier export of other lists, so the movement is read and measured too.
double ExportFullRankings(kelvash::platform::IFileSystem& files, const std::string& folder,
                          kelvash::web::ExportedFiles& written) {
  using namespace kelvash::ranking;
  std::mt19937_64 rng(7);
  RankingLists before, lists;
  for (RankingLists* target : {&before, &lists}) {
    for (const RankingCategory c : kAllCategories) {
      for (std::size_t i = 0; i < 2000; ++i) {
        const kelvash::tools::CharacterSpec who = kelvash::tools::RandomCharacter(i, rng);
        const auto value = static_cast<std::uint32_t>(rng() % 100000);
        target->InsertAndTrim(c, value, MakeRankEntry(who.Name, who.Job % 3, who.Gender % 2, value), 2000);
      }
    }
  }
  const kelvash::web::ExportInfo info{{2026, 12, 16, 6, 0, 0, 480}, 1, 150, 2000};
  kelvash::web::ExportRankings(before, info, files, folder);
  const auto start = Clock::now();
  written = kelvash::web::ExportRankings(lists, info, files, folder);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The reader's reads and nothing else, as a process of its own: the floor under kelvash-rank's time.
int ReadSpansOnly(const std::string& db) {
  auto file = kelvash::platform::NativeFileSystem().OpenReadShared(db);
  kelvash::ranking::CharacterDbReader reader(*file);
  while (reader.ReadNext()) {
  }
  return reader.RecordsRead() > 0 ? 0 : 1;
}

void CompareProcesses(const std::string& db, const std::string& rank, int pairs) {
  using kelvash::bench::CachedFraction;
  using kelvash::bench::EvictFromCache;
  using kelvash::bench::TimeProcess;
  const std::vector<std::string> rankRun = {rank, "--db", db, "--no-ini"};
  const std::vector<std::string> ddRun = {"dd", "if=" + db, "of=/dev/null", "bs=51589"};
  const std::vector<std::string> spansRun = {kelvash::bench::ExecutableFolder() + "kelvash-bench", "--read-spans-only", db};

  TimeProcess(ddRun);  // warm the cache
  std::vector<double> ranks, dds, spans, ratios, spanRatios;
  for (int p = 0; p < pairs; ++p) {
    dds.push_back(TimeProcess(ddRun));
    ranks.push_back(TimeProcess(rankRun));
    spans.push_back(TimeProcess(spansRun));
    ratios.push_back(ranks.back() / dds.back());
    spanRatios.push_back(spans.back() / dds.back());
  }
  std::printf("whole processes, cache warm (median of %d alternating runs of each):\n", pairs);
  std::printf("  dd bs=51589: %.3f s, kelvash-rank: %.3f s, ratio %.3f (goal <= 0.7)\n", Median(dds),
              Median(ranks), Median(ratios));
  std::printf("  the reader's span reads alone, as a process: %.3f s, ratio %.3f\n", Median(spans),
              Median(spanRatios));

  // Two rounds in opposite orders: a disk cache below the system's (a virtual machine's host)
  // would otherwise favour whichever runs second.
  std::printf("whole processes, file dropped from the cache before each run:\n");
  for (int round = 0; round < 2; ++round) {
    for (const bool isRank : {round == 1, round == 0}) {
      const auto& run = isRank ? rankRun : ddRun;
      EvictFromCache(db);
      const double evicted = CachedFraction(db);
      const double seconds = TimeProcess(run);
      std::printf("  %-13s %.3f s, leaves %5.1f%% of the file cached (%.1f%% before)\n",
                  isRank ? "kelvash-rank:" : "dd bs=51589:", seconds, 100 * CachedFraction(db), 100 * evicted);
    }
  }
  std::printf("  (goal: kelvash-rank leaves <= 25%% cached and takes no longer than dd)\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read-spans-only") return ReadSpansOnly(argv[2]);
  std::string db;
  long records = 20000;
  int rounds = 5;
  int pairs = 9;
  std::string rankProgram = kelvash::bench::ExecutableFolder() + "kelvash-rank";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--db") db = argv[i + 1];
    else if (arg == "--records") records = std::atol(argv[i + 1]);
    else if (arg == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--pairs") pairs = std::max(0, std::atoi(argv[i + 1]));
    else if (arg == "--rank") rankProgram = argv[i + 1];
  }

  bool generated = false;
  if (db.empty()) {
    db = (std::filesystem::temp_directory_path() / "kelvash-bench-Qel.DB").string();
    std::printf("writing %ld records to %s ...\n", records, db.c_str());
    kelvash::tools::CharacterDbFileWriter writer(db, static_cast<std::int32_t>(records), 42);
    std::mt19937_64 rng(42);
    for (long i = 0; i < records; ++i) writer.Add(kelvash::tools::RandomCharacter(static_cast<std::size_t>(i), rng));
    writer.Close();
    generated = true;
  }
  if (pairs > 0) CompareProcesses(db, rankProgram, pairs);
  const long rssBefore = PeakRssKb();

  std::size_t bytes = 0;
  kelvash::ranking::ComputationSummary summary;
  PlainRead(db, bytes);  // warm the page cache
  std::vector<double> reads, ranks;
  for (int r = 0; r < rounds; ++r) {
    reads.push_back(PlainRead(db, bytes));
    ranks.push_back(Rank(db, summary));
  }
  const double read = Median(reads);
  const double rank = Median(ranks);
  std::printf("file: %.1f MB, %d records read, %d qualified\n", static_cast<double>(bytes) / 1e6,
              summary.RecordsRead, summary.RecordsQualified);
  std::printf("plain read (median of %d): %.3f s\n", rounds, read);
  std::printf("ranking    (median of %d): %.3f s\n", rounds, rank);
  std::printf("ratio ranking / read: %.3f (goal <= 1.15)\n", rank / read);
  std::printf("peak RSS: %.1f MB (%.1f MB before the runs; goal < 16 MB)\n", static_cast<double>(PeakRssKb()) / 1024,
              static_cast<double>(rssBefore) / 1024);

  const std::string folder = (std::filesystem::temp_directory_path() / "kelvash-bench-web").string();
  std::vector<double> exports, inMemory;
  kelvash::web::ExportedFiles written;
  for (int r = 0; r < rounds; ++r) {
    MemoryFiles memory;
    inMemory.push_back(ExportFullRankings(memory, folder, written));
    exports.push_back(ExportFullRankings(kelvash::platform::NativeFileSystem(), folder, written));
  }
  const double exported = Median(exports);
  std::printf("web export of 14 rankings x 2000 entries (median of %d): %.3f s = %.1f%% of the ranking (goal < 5%%)\n",
              rounds, exported, 100.0 * exported / rank);
  std::printf("  of which building the files in memory: %.3f s\n", Median(inMemory));
  std::printf("  index.html %.2f MB, rankings.json %.2f MB\n", static_cast<double>(written.PageBytes) / 1e6,
              static_cast<double>(written.JsonBytes) / 1e6);
  std::filesystem::remove_all(folder);
  if (generated) std::filesystem::remove(db);
  return 0;
}
