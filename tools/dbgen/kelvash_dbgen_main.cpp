// kelvash-dbgen: writes a character database with a random population, for the demo and the
// benchmark. Same seed, same file.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "character_db_writer.h"

namespace {

const char* const kUsage =
    "Usage: kelvash-dbgen --out PATH [--count N] [--seed S] [--later D] [--common-names]\n"
    "Writes a character database of N random characters (default 500, seed 1).\n"
    "--later D: the same characters D days later (up to 3650): those who played on gained levels,\n"
    "gold, renown and the rest day by day, so D + 1 is D with one more day; rankings\n"
    "computed on successive days show movement and a history.\n"
    "--common-names: the two rare characters that some names carry for the tests (their\n"
    "second byte an ASCII letter) become common ones, as players would name themselves.\n";

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  // The whole text must be digits that fit in 64 bits. For "12x" the value is already set to 12
  // when this returns false, so callers must not go on with it.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The chance, in percent, that a character plays on a given day. Those who got far keep at it
// more often than those who stopped early.
unsigned DrawHabit(std::mt19937_64& habits, std::uint16_t level) {
  const auto roll = habits() % 100;
  const unsigned quit = level >= 80 ? 10 : 40, casual = level >= 80 ? 35 : 40;
  if (roll < quit) return 0;            // left the game
  if (roll < quit + casual) return 30;  // plays now and then
  return 85;                            // plays nearly every day
}

// The given names' two rare characters (GBK 81 41 and 81 42), replaced by 华 and 峰.
void UseCommonCharacters(std::string& name) {
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) < 0x81) continue;  // ASCII: one byte
    if (name[i] == '\x81' && (name[i + 1] == 'A' || name[i + 1] == 'B')) {
      name.replace(i, 2, name[i + 1] == 'A' ? "\xbb\xaa" : "\xb7\xe5");
    }
    ++i;  // the second byte of a two-byte character
  }
}

template <typename T>
T Raised(T value, std::uint64_t by, std::uint64_t most) {
  return static_cast<T>(std::min<std::uint64_t>(most, value + by));
}

// One day of play. Whether a character plays that day follows its habit, drawn once, so the
// same characters keep playing day after day; what a day brings is drawn from that day's own
// stream, in character order, so day k is the same whatever later day is asked for. Levels only
// rise, and ever slower near the top; gold is earned and sometimes spent; PK value rises in
// fights and wears off with play.
void PlayOneDay(kelvash::tools::CharacterSpec& c, unsigned playsIn100, std::mt19937_64& day) {
  if (day() % 100 >= playsIn100) return;
  const unsigned levelChanceIn100 = c.Level < 60 ? 90 : c.Level < 100 ? 50 : 25;
  if (day() % 100 < levelChanceIn100) {
    c.Level = Raised(c.Level, 1, 0xFFFF);
    c.LevelProgress = static_cast<std::uint32_t>(day() % 400000000u);
  } else {
    c.LevelProgress = Raised(c.LevelProgress, day() % 400000000u, 0xFFFFFFFF);
  }
  if (day() % 8 == 0) {
    c.Gold -= c.Gold / 100 * static_cast<std::uint32_t>(5 + day() % 20);  // a purchase
  } else {
    c.Gold = Raised(c.Gold, day() % 120000, 0xFFFFFFFF);
  }
  c.Reputation = Raised(c.Reputation, day() % 25, 0xFFFFFFFF);
  if (day() % 10 == 0) {  // better equipment
    c.Attack = Raised(c.Attack, 1 + day() % 6, 0xFFFF);
    c.Magic = Raised(c.Magic, 1 + day() % 6, 0xFFFF);
    c.Taoism = Raised(c.Taoism, 1 + day() % 6, 0xFFFF);
  }
  if (day() % 6 == 0) {
    c.PkValue = Raised(c.PkValue, 5 + day() % 20, 0xFFFFFFFF);
  } else if (c.PkValue > 0) {
    c.PkValue -= std::min<std::uint32_t>(c.PkValue, 1 + static_cast<std::uint32_t>(day() % 4));
  }
  if (day() % 3 == 0) c.EscortCount = Raised(c.EscortCount, 1 + day() % 2, 0xFFFFFFFF);
  if (day() % 6 == 0) c.RobberyCount = Raised(c.RobberyCount, 1, 0xFFFFFFFF);
  if (day() % 8 == 0) c.LiteraryMerit = Raised(c.LiteraryMerit, 1, 0xFFFFFFFF);
  if (day() % 40 == 0) c.ApprenticeCount = Raised(c.ApprenticeCount, 1, 0xFFFF);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::uint64_t count = 500;
  std::uint64_t seed = 1;
  std::uint64_t later = 0;
  bool commonNames = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--count" && hasValue && ParseNumber(argv[i + 1], count) && count <= 0x7FFFFFFF) {
      ++i;
    } else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], seed)) {
      ++i;
    } else if (arg == "--common-names") {
      commonNames = true;
    } else if (arg == "--later" && hasValue && ParseNumber(argv[i + 1], later) && later <= 3650) {
      ++i;
    } else {
      std::fprintf(stderr, "kelvash-dbgen: bad argument \"%s\"\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    kelvash::tools::CharacterDbFileWriter writer(out, static_cast<std::int32_t>(count), seed);
    std::mt19937_64 rng(seed);
    std::mt19937_64 habits(seed ^ 0xD1B54A32D192ED03ull);
    std::vector<std::mt19937_64> days;
    days.reserve(later);
    for (std::uint64_t d = 1; d <= later; ++d) days.emplace_back(seed ^ (d * 0x9E3779B97F4A7C15ull));
    for (std::uint64_t i = 0; i < count; ++i) {
      kelvash::tools::CharacterSpec c = kelvash::tools::RandomCharacter(i, rng);
      if (commonNames) UseCommonCharacters(c.Name);
      const unsigned playsIn100 = DrawHabit(habits, c.Level);
      for (auto& day : days) PlayOneDay(c, playsIn100, day);
      writer.Add(c);
    }
    writer.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvash-dbgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
