// Benchmark: the size of the ranking history kept in the export folder after long running with
// an hourly schedule. Every hour each of 14 rankings of 2000 listed characters is recomputed from
// a population whose values drift, so ranks change at every computation and characters enter and
// leave the lists; new characters join now and then.
//
//   kelvash-history-bench [--days D] [--rankings R] [--listed N] [--drift V]
// Each hour a value moves by up to V either way (default 1000; values start spread over
// 0..1,000,000 among 1.5 N characters, so the default moves a rank by a few places an hour).
// Prints the store's size and the history files' total size at the end of each 30 days.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "export/history_files.h"
#include "export/history_time.h"
#include "export/rank_history.h"

namespace {

using kelvash::web::ComputedRanks;

struct Character {
  std::string name;
  std::int64_t value;
};

void NextDay(kelvash::platform::LocalDateTime& t) {
  if (!kelvash::web::IsValidDate(t.year, t.month, ++t.day)) {
    t.day = 1;
    if (++t.month > 12) {
      t.month = 1;
      ++t.year;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int days = 90, rankingCount = 14;
  std::size_t listed = 2000;
  std::int64_t drift = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--days") days = std::atoi(argv[i + 1]);
    if (option == "--rankings") rankingCount = std::atoi(argv[i + 1]);
    if (option == "--listed") listed = static_cast<std::size_t>(std::atoll(argv[i + 1]));
    if (option == "--drift") drift = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
  }
  std::mt19937_64 random(17);
  std::vector<std::vector<Character>> populations(static_cast<std::size_t>(rankingCount));
  int serial = 0;
  auto newName = [&] {
    // "\xbd\xc7\xc9\xab" is 角色 in GBK: names of 9 to 10 bytes, as the game's are.
    return "\xbd\xc7\xc9\xab" + std::to_string(10000 + serial++);
  };
  for (auto& population : populations) {
    for (std::size_t i = 0; i < listed * 3 / 2; ++i) population.push_back({newName(), static_cast<std::int64_t>(random() % 1000000)});
  }

  kelvash::web::RankHistory history;
  kelvash::platform::LocalDateTime t{2026, 1, 1, 0, 0, 0, 480};
  const auto start = std::chrono::steady_clock::now();
  std::size_t largestStore = 0;
  for (int day = 1; day <= days; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      t.hour = hour;
      ComputedRanks ranks;
      for (std::size_t r = 0; r < populations.size(); ++r) {
        auto& population = populations[r];
        for (Character& c : population) c.value += static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * drift + 1)) - drift * 9 / 10;
        if (random() % 4 == 0) population.push_back({newName(), static_cast<std::int64_t>(random() % 1200000)});
        std::sort(population.begin(), population.end(),
                  [](const Character& a, const Character& b) { return a.value > b.value; });
        // The population does not grow without end: the weakest leave the game.
        if (population.size() > listed * 2) population.resize(listed * 2);
        for (std::size_t i = 0; i < std::min(listed, population.size()); ++i) {
          const bool tie = i > 0 && population[i].value == population[i - 1].value;
          ranks[r].emplace_back(population[i].name, tie ? ranks[r].back().second : static_cast<std::uint32_t>(i + 1));
        }
      }
      kelvash::web::RecordComputation(history, t, ranks);
    }
    largestStore = std::max(largestStore, kelvash::web::EncodeHistory(history).size());
    if (day % 30 == 0 || day == days) {
      std::size_t historyFiles = 0, characters = 0;
      for (const auto& h : history.Rankings) characters += h.Characters.size();
      std::string buffer;
      for (int r = 0; r < rankingCount; ++r) {
        kelvash::web::WriteHistoryJson(history, r, buffer);
        historyFiles += buffer.size();
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("day %3d: %zu computations and %zu characters kept, store %zu bytes (largest so far %zu), history files %zu bytes, "
                  "%.1f s\n",
                  day, history.Computations.size(), characters, kelvash::web::EncodeHistory(history).size(), largestStore,
                  historyFiles, seconds);
      std::fflush(stdout);
    }
    NextDay(t);
  }
  return 0;
}
