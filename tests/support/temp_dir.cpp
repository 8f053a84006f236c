#include "support/temp_dir.h"

#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace kelvash::testing {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("kelvash-test-" + std::to_string(rng()));
    // False means the name already exists, so another is drawn; other failures throw.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kelvash::testing
