/*
 * Gives forward-only files a positioned read by reading and discarding the bytes that come before
 * the offset.
 */
#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/file_system.h"

namespace kelvash::platform {

std::size_t IReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::byte> buffer) {
  if (offset < forwardPosition_) throw std::logic_error("this file can only be read forward");
  std::array<std::byte, 8192> skipped;
  while (forwardPosition_ < offset) {
    // From position 0 to offset 10000, the steps are 8192 and then 1808 bytes.
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(offset - forwardPosition_, skipped.size()));
    const std::size_t got = Read(std::span<std::byte>(skipped.data(), step));
    forwardPosition_ += got;
    if (got < step) return 0;  // the file ends before `offset`
  }
  const std::size_t got = Read(buffer);
  forwardPosition_ += got;
  return got;
}

}  // namespace kelvash::platform
