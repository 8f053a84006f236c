#pragma once
// A fresh directory per test, removed with everything in it at the end.

#include <filesystem>
#include <string>

namespace kelvash::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // UTF-8, as the platform interfaces take paths.
  std::string File(const std::string& name) const {
    const auto text = (path_ / name).u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace kelvash::testing
