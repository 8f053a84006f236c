/*
 * Runs one table of texts through StrToIntDef with a fallback that no valid row expects, so a
 * refused text cannot pass for a parsed one.
 */
#include "settings/int_text.h"

#include <gtest/gtest.h>

namespace kelvash::settings {
namespace {

TEST(StrToIntDef, ReadsDecimalAndHexAndFallsBackOnAnythingElse) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // Hex is read as a 32-bit pattern, so $FFFFFFFF is -1, while decimal 2147483648 is past the
  // range.
  const Case cases[] = {
      {"1000", 1000},        {"  42", 42},          {"-3", -3},           {"+7", 7},
      {"0x64", 100},         {"0X1f", 31},          {"$64", 100},         {"-0x10", -16},
      {"$FFFFFFFF", -1},     {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", -99},   {"-2147483649", -99},  {"0x100000000", -99}, {"", -99},
      {"   ", -99},          {"abc", -99},          {"12abc", -99},       {"1.5", -99},
      {"42 ", -99},          {"0x", -99},           {"$", -99},           {"-", -99},
      {"--1", -99},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kelvash::settings
