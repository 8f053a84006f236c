/*
 * Checks that the local offset from UTC is worked out for the date given, by switching the process
 * to the Berlin zone for two calls.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvash::platform {
namespace {

#ifndef _WIN32
// The zone's offset on a given date follows that date's daylight-saving rule, not today's.
TEST(NativeClock, TheOffsetAtALocalTimeFollowsThatDatesRule) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
  const char* before = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer from getenv.
  const std::string saved = before ? before : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  const int winter = NativeClock().UtcOffsetMinutesAt({2026, 1, 10, 8, 0, 0, 0});
  const int summer = NativeClock().UtcOffsetMinutesAt({2026, 7, 10, 8, 0, 0, 0});
  // Restored before the checks; an unset TZ differs from an empty one.
  if (before) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  EXPECT_EQ(winter, 60);
  EXPECT_EQ(summer, 120);
}
#endif

}  // namespace
}  // namespace kelvash::platform
