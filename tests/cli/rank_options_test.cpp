/*
 * Checks how ParseRankOptions turns the words of a command line into a RankOptions, without
 * running a ranking. The tests go from an empty command line, through values given as a separate
 * word or after an equals sign, to words and combinations that must end in a UsageError.
 */
#include "cli/rank_options.h"

#include <gtest/gtest.h>

namespace kelvash::cli {
namespace {

TEST(RankOptions, DefaultsMatchThePlugIn) {
  const RankOptions o = ParseRankOptions({});
  EXPECT_EQ(o.DbPath, "../VIZuvida/DB/Qel.DB");
  EXPECT_FALSE(o.MinLevel || o.MaxLevel || o.MaxCount) << "left to the settings file";
  EXPECT_FALSE(o.IniPath || o.NoIni);
  EXPECT_FALSE(o.Category.has_value());
  EXPECT_EQ(o.Format, OutputFormat::Table);
  EXPECT_TRUE(o.OutPath.empty());
}

TEST(RankOptions, ReadsEveryOptionInBothForms) {
  // The value after --min-level= itself begins with a minus sign, and +300 shows that an explicit
  // plus is accepted. Each --exclude adds to the list, in the order given.
  const RankOptions o = ParseRankOptions({"--db", "a.DB", "--min-level=-5", "--max-level", "+300", "--max-count",
                                          "0", "--exclude", "张三", "--exclude=bob", "--format=blocks", "--out", "x.bin"});
  EXPECT_EQ(o.DbPath, "a.DB");
  EXPECT_EQ(o.MinLevel, -5);
  EXPECT_EQ(o.MaxLevel, 300);
  EXPECT_EQ(o.MaxCount, 0);
  EXPECT_EQ(o.ExcludedNamesUtf8, (std::vector<std::string>{"张三", "bob"}));
  EXPECT_EQ(o.Format, OutputFormat::Blocks);
  EXPECT_EQ(o.OutPath, "x.bin");
  EXPECT_EQ(ParseRankOptions({"--category", "13"}).Category, 13);
  EXPECT_EQ(ParseRankOptions({"--ini", "x.ini"}).IniPath, "x.ini");
  EXPECT_TRUE(ParseRankOptions({"--no-ini"}).NoIni);
  EXPECT_FALSE(ParseRankOptions({"--category", "all", "--format", "json"}).Category.has_value());
}

TEST(RankOptions, RejectsWhatCannotBeRun) {
  // Several numbers sit just outside a limit: 2147483648 is one above the largest 32-bit int,
  // 65536 one above 65535, and 14 one above the last ranking index.
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--db"},
      {"--min-level", "ten"},
      {"--min-level", "1.5"},
      {"--max-level", "2147483648"},
      {"--max-count", "-1"},
      {"--max-count", "65536"},
      {"--category", "14"},
      {"--category", "-1"},
      {"--format", "xml"},
      {"--category", "3", "--format", "blocks"},
      {"--out", ""},
      {"--ini", "a.ini", "--no-ini"},
  };
  for (const auto& args : bad) {
    EXPECT_THROW(ParseRankOptions(args), UsageError) << args[0];
  }
}

}  // namespace
}  // namespace kelvash::cli
