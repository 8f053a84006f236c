#include "settings/name_filter.h"

#include <gtest/gtest.h>

namespace kelvash::settings {
namespace {

TEST(NameFilter, ComparesWholeNamesFoldingOnlyAsciiLetters) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Zhang", "zHANG", true},
      {"zhang", "zhangsan", false},
      {"", "", true},
      {"a1_b", "A1_B", true},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are not letters
      {"\xd5\xc5\xc8\xfd", "\xd5\xc5\xc8\xfd", true},  // 张三
      {"\xd5\xc5" "ab", "\xd5\xc5" "AB", true},
      // 0x81 0x41 and 0x81 0x61 are two different characters whose trail bytes look like A and a.
      {"\x81\x41", "\x81\x61", false},
      {"x\x81\x41", "X\x81\x41", true},
      // A lone lead byte at the end is compared as it stands.
      {"ab\x81", "AB\x81", true},
      {"ab\x81", "AB\x82", false},
      // 0xFF starts no character in code page 936: the letter after it folds.
      {"\xff" "a", "\xff" "A", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(NamesEqualIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(NameFilter, FoldedNamesAreEqualExactlyWhenTheNamesAre) {
  const std::string names[] = {"Zhang", "zHANG", "\x81\x41", "\x81\x61", "x\x81\x41", "X\x81\x41",
                               "ab\x81", "AB\x81", "\xff" "a", "\xff" "A", "[", "{", ""};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      EXPECT_EQ(FoldName(a) == FoldName(b), NamesEqualIgnoringCase(a, b)) << a << " / " << b;
    }
  }
}

TEST(NameFilter, ContainsNameSearchesTheList) {
  const std::vector<std::string> names = {"alpha", "\xd5\xc5\xc8\xfd"};
  EXPECT_TRUE(ContainsName(names, "ALPHA"));
  EXPECT_TRUE(ContainsName(names, "\xd5\xc5\xc8\xfd"));
  EXPECT_FALSE(ContainsName(names, "alph"));
  EXPECT_FALSE(ContainsName({}, "alpha"));
}

}  // namespace
}  // namespace kelvash::settings
