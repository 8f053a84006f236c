#include "platform/prefetch_after_waits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvash::platform {
namespace {

// Follows the next `hints` hints and counts those it followed.
int Followed(PrefetchAfterWaits& hints, int asked) {
  int followed = 0;
  for (int i = 0; i < asked; ++i) followed += hints.Follow() ? 1 : 0;
  return followed;
}

constexpr int kAfterAWait = PrefetchAfterWaits::kHintsAfterAWait;

// Reads from the cache, of any size, leave the hints unfollowed; a read that took as long as the
// disk makes it take has the next ones followed, a fixed number of them, counted afresh from each
// such read.
TEST(PrefetchAfterWaits, FollowsHintsOnlyForAWhileAfterAReadThatWaited) {
  struct Read {
    double seconds;
    std::size_t bytes;
  };
  struct Case {
    std::string what;
    std::vector<Read> reads;  // before the hints
    int expected;             // of kAfterAWait + 10 hints
  };
  const Case cases[] = {
      {"no read yet", {}, 0},
      {"64 KiB from the cache", {{40e-6, 64u << 10}}, 0},
      {"1.6 MB from the cache", {{1.2e-3, 1650848}}, 0},
      {"a cached read stretched by a busy processor", {{180e-6, 4096}}, 0},
      {"64 KiB at a cloud disk's 1 ms", {{1e-3, 64u << 10}}, kAfterAWait},
      {"1.6 MB at 150 MB/s", {{11e-3, 1650848}}, kAfterAWait},
      {"a wait, then reads from the cache", {{2e-3, 64u << 10}, {30e-6, 64u << 10}, {30e-6, 64u << 10}}, kAfterAWait},
  };
  for (const Case& c : cases) {
    PrefetchAfterWaits hints;
    for (const Read& r : c.reads) hints.ReadTook(r.seconds, r.bytes);
    EXPECT_EQ(Followed(hints, kAfterAWait + 10), c.expected) << c.what;
  }

  PrefetchAfterWaits hints;
  hints.ReadWaited();
  EXPECT_EQ(Followed(hints, 100), 100);
  hints.ReadWaited();  // counted afresh, not added to what was left
  EXPECT_EQ(Followed(hints, 2 * kAfterAWait), kAfterAWait);
}

TEST(PrefetchAfterWaits, ASystemThatCannotTellFollowsEveryHint) {
  PrefetchAfterWaits hints;
  hints.FollowAlways();
  hints.ReadWaited();
  hints.ReadTook(1.0, 1);
  EXPECT_TRUE(hints.FollowsAlways());
  EXPECT_EQ(Followed(hints, 3 * kAfterAWait), 3 * kAfterAWait);
}

}  // namespace
}  // namespace kelvash::platform
