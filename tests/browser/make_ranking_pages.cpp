// Builds the ranking page that the browser test opens: kelvash-rank --export run twice on a
// generated database, with characters rising and falling in between, and a few names that a
// careless page would run as markup.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

#include "character_db_writer.h"
#include "cli/run_kelvash_rank.h"

namespace {

using kelvash::tools::CharacterSpec;

int Export(const std::string& db, const std::string& web) {
  std::ostringstream out, err;
  const kelvash::cli::RankEnvironment env{kelvash::platform::NativeFileSystem(), kelvash::platform::NativeClock(),
                                          false, ""};
  const int status = kelvash::cli::RunKelvashRank(
      {"--db", db, "--no-ini", "--max-count", "200", "--export", web}, out, err, env);
  std::cerr << err.str();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ranking_pages FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const std::string db = (folder / "Qel.DB").string();
  const std::string web = (folder / "web").string();

  std::vector<CharacterSpec> people = kelvash::tools::RandomPopulation(3000, 2026);
  const char* const hostile[] = {"</script><b>x", "<img src=x>", "\"&'<i>q", "\xd5\xc5\xff"};
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    CharacterSpec& c = people[i];
    c.Name = hostile[i];
    c.NameLength.reset();
    c.DeletedMark = 0;
    c.InUseMark = 1;
    c.Level = static_cast<std::uint16_t>(150 - i);
    c.PkValue = static_cast<std::uint32_t>(900 + i);
  }
  kelvash::tools::WriteCharacterDb(db, people);
  if (Export(db, web) != 0) return 1;

  // Between the two computations some characters gain or lose levels, gold and PK value.
  std::mt19937_64 rng(7);
  for (std::size_t i = std::size(hostile); i < people.size(); ++i) {
    CharacterSpec& c = people[i];
    switch (rng() % 4) {
      case 0:
        c.Level = static_cast<std::uint16_t>(std::min<int>(150, c.Level + 1 + static_cast<int>(rng() % 6)));
        c.Gold += static_cast<std::uint32_t>(rng() % 500000);
        break;
      case 1:
        c.Level = static_cast<std::uint16_t>(std::max<int>(1, c.Level - static_cast<int>(rng() % 4)));
        c.PkValue += static_cast<std::uint32_t>(rng() % 50);
        break;
      default:
        break;
    }
  }
  people[0].Level = 140;  // the first hostile name drops
  kelvash::tools::WriteCharacterDb(db, people);
  if (Export(db, web) != 0) return 1;
  std::cout << (folder / "web" / "index.html").string() << '\n';
  return 0;
}
