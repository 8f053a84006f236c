/*
 * Runs a table of Windows path spellings through LongPathForm and compares each result with the
 * exact text expected.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

namespace kelvash::platform {
namespace {

TEST(LongPathForm, PrefixesFullPathsAndLeavesEveryOtherFormAlone) {
  // A share's two leading backslashes give way to the UNC prefix rather than following it; paths
  // already prefixed come back unchanged, so converting twice adds nothing.
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\Game\R4\VurIzavu.ini)", R"(\\?\C:\Game\R4\VurIzavu.ini)"},
      {R"(d:\web\index.html)", R"(\\?\d:\web\index.html)"},
      {R"(\\server\share\web\index.html)", R"(\\?\UNC\server\share\web\index.html)"},
      {R"(\\?\C:\already\long)", R"(\\?\C:\already\long)"},
      {R"(\\?\UNC\server\share\x)", R"(\\?\UNC\server\share\x)"},
      {R"(\\.\pipe\name)", R"(\\.\pipe\name)"},
      {R"(VurIzavu.ini)", R"(VurIzavu.ini)"},       // not full: the long form would not resolve it
      {R"(C:VurIzavu.ini)", R"(C:VurIzavu.ini)"},   // relative to the drive's own folder
      {R"(\Game\VurIzavu.ini)", R"(\Game\VurIzavu.ini)"},
      {"", ""},
  };
  // EXPECT lets later rows run after a mismatch; the path printed tells which row failed.
  for (const auto& [path, expected] : cases) EXPECT_EQ(LongPathForm(path), expected) << path;
}

}  // namespace
}  // namespace kelvash::platform
