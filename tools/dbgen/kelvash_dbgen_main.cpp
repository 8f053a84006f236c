// kelvash-dbgen: writes a character database with a random population, for the demo and the
// benchmark. Same seed, same file.

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "character_db_writer.h"

namespace {

const char* const kUsage =
    "Usage: kelvash-dbgen --out PATH [--count N] [--seed S]\n"
    "Writes a character database of N random characters (default 500, seed 1).\n";

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  std::uint64_t count = 500;
  std::uint64_t seed = 1;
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
    for (std::uint64_t i = 0; i < count; ++i) writer.Add(kelvash::tools::RandomCharacter(i, rng));
    writer.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvash-dbgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
