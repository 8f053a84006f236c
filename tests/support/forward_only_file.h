#pragma once
// A file that can only be read forward, like a pipe: reads at an offset go through
// IReadOnlyFile's default ReadAt, which reads its way ahead.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace kelvash::testing {

class ForwardOnlyFile final : public platform::IReadOnlyFile {
 public:
  explicit ForwardOnlyFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(std::span<std::byte> buffer) override {
    const std::size_t n = std::min(buffer.size(), bytes_.size() - position_);
    std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace kelvash::testing
