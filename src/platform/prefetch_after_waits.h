#pragma once
// Whether a file follows a reader's prefetch hints: only for a while after one of its reads had to
// wait for the disk. Fetching ahead of a reader whose bytes come from the file cache costs a call
// or a copy per hint and saves nothing. Where the system cannot say whether a read waited, the
// read's time tells: longer than a copy from the cache takes.

#include <cstddef>

namespace kelvash::platform {

class PrefetchAfterWaits {
 public:
  // The hints followed after a read that waited: enough for the reader to run on a long way
  // (a few hundred megabytes of large reads, or a thousand records' spans) before one of its reads
  // must wait again to show that the disk is still what it waits for.
  static constexpr int kHintsAfterAWait = 1024;
  // A read's fixed cost at most (a call, a slice of a busy processor) and the slowest copy from
  // the cache: a read that took longer waited for the disk.
  static constexpr double kCallSeconds = 200e-6;
  static constexpr double kCopyBytesPerSecond = 1e9;

  void ReadWaited() {
    if (left_ >= 0) left_ = kHintsAfterAWait;
  }
  // Whether the read waited.
  bool ReadTook(double seconds, std::size_t bytes) {
    const bool waited = seconds > kCallSeconds + static_cast<double>(bytes) / kCopyBytesPerSecond;
    if (waited) ReadWaited();
    return waited;
  }
  // Every hint from now on, for a system that cannot tell a read that waited from one that did not.
  void FollowAlways() { left_ = -1; }
  bool FollowsAlways() const { return left_ < 0; }

  // Whether to follow the next hint; counts it.
  bool Follow() {
    if (left_ == 0) return false;
    if (left_ > 0) --left_;
    return true;
  }

 private:
  int left_ = 0;  // hints still to follow; negative: without end
};

}  // namespace kelvash::platform
