// kelvash-dbgen: writes a character database with a random population, for the demo and the
// benchmark. Same seed, same file.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "character_db_writer.h"

namespace {

const char* const kUsage =
    "Usage: kelvash-dbgen --out PATH [--count N] [--seed S] [--later D]\n"
    "Writes a character database of N random characters (default 500, seed 1).\n"
    "--later D: the same characters D days later (D > 0): some have gained or lost levels,\n"
    "gold and renown since, so rankings computed on both show movement.\n";

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  // The whole text must be digits that fit in 64 bits. For "12x" the value is already set to 12
  // when this returns false, so callers must not go on with it.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// A third of the characters play on and gain, a sixth lose something, the rest stay as they were.
void Age(kelvash::tools::CharacterSpec& c, int days, std::mt19937_64& rng) {
  const auto roll = rng() % 6;
  // Drawn for every character, including those that stay unchanged.
  const auto step = static_cast<int>(rng() % 4) + 1;
  if (roll < 2) {
    // Gains grow with the days: level 40 with step 3 over 2 days becomes 46.
    c.Level = static_cast<std::uint16_t>(std::min(150, c.Level + step * days));
    c.Gold += static_cast<std::uint32_t>(rng() % 300000) * static_cast<std::uint32_t>(days);
    c.Reputation += static_cast<std::uint32_t>(rng() % 50) * static_cast<std::uint32_t>(days);
    c.PkValue += static_cast<std::uint32_t>(rng() % 3);
  } else if (roll == 2) {
    // A loss is taken once, however many days have passed, and the level stops at 1.
    c.Level = static_cast<std::uint16_t>(std::max(1, c.Level - step));
    c.Gold /= 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::uint64_t count = 500;
  std::uint64_t seed = 1;
  std::uint64_t later = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last matches no branch with a value and ends as a bad
    // argument.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--out" && hasValue) {
      out = argv[++i];
    } else if (arg == "--count" && hasValue && ParseNumber(argv[i + 1], count) && count <= 0x7FFFFFFF) {
      // The condition has already parsed the value, so it is only stepped over. Its upper limit
      // keeps the later cast to a signed 32-bit count exact.
      ++i;
    } else if (arg == "--seed" && hasValue && ParseNumber(argv[i + 1], seed)) {
      ++i;
    } else if (arg == "--later" && hasValue && ParseNumber(argv[i + 1], later)) {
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
    // Ageing has its own generator, so its draws do not disturb those that create the characters.
    // With equal seed and count, a file made with --later holds the same people and filler, and
    // only the aged fields differ.
    std::mt19937_64 change(seed ^ (later * 0x9E3779B97F4A7C15ull));
    for (std::uint64_t i = 0; i < count; ++i) {
      kelvash::tools::CharacterSpec c = kelvash::tools::RandomCharacter(i, rng);
      if (later > 0) Age(c, static_cast<int>(later), change);
      writer.Add(c);
    }
    // Closing inside the try lets a failure to flush the last bytes reach the handler and give
    // exit code 1.
    writer.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvash-dbgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
