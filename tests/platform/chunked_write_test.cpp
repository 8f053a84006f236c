/*
 * Feeds ten bytes through WriteInChunks with a limit of four per call, to a lambda that plays the
 * system: it takes some bytes, refuses, or accepts nothing. Each row fixes both the result and the
 * bytes that got through.
 */
#include "platform/chunked_write.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvash::platform {
namespace {

TEST(WriteInChunks, WritesEverythingThroughShortWritesAndStopsWhereTheSystemDoes) {
  struct Case {
    const char* what;
    std::size_t takesAtMost;  // bytes the fake system takes per call
    int failsAtCall;          // 0: never
    ChunkWrite result;
    std::string written;
  };
  const Case cases[] = {
      {"whole chunks", 4, 0, ChunkWrite::Done, "abcdefghij"},
      {"short writes", 3, 0, ChunkWrite::Done, "abcdefghij"},
      {"an error", 4, 2, ChunkWrite::Failed, "abcd"},
      {"success with nothing written would loop for ever", 0, 0, ChunkWrite::NoProgress, ""},
  };
  for (const Case& c : cases) {
    std::string written;
    int calls = 0;
    const ChunkWrite result = WriteInChunks("abcdefghij", 4, [&](std::string_view chunk, std::size_t& took) {
      if (++calls > 100) throw std::runtime_error("still writing after 100 calls");
      EXPECT_LE(chunk.size(), 4u);
      if (calls == c.failsAtCall) return false;
      // took may be less than the chunk offered, and zero with a true return is the case that must
      // end as NoProgress.
      took = std::min(chunk.size(), c.takesAtMost);
      written.append(chunk.substr(0, took));
      return true;
    });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(written, c.written) << c.what;
  }
}

}  // namespace
}  // namespace kelvash::platform
