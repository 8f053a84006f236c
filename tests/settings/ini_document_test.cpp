#include "settings/ini_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace kelvash::settings {
namespace {

TEST(IniDocument, ReadsSectionsAndKeysWithoutRegardToCase) {
  const IniDocument doc("; operator's note\r\n[setup]\r\n  MaxCount = 0x64 \r\nname=\"quoted\"\r\n[Names]\r\nabc=\r\nabc=xyz\r\nplain\r\n");
  EXPECT_EQ(doc.ReadString("SETUP", "maxcount"), "0x64");
  EXPECT_EQ(doc.ReadString("Setup", "name"), "quoted");
  EXPECT_EQ(doc.ReadString("Setup", "missing"), std::nullopt);
  EXPECT_EQ(doc.ReadString("Other", "MaxCount"), std::nullopt);
  // Every key in file order with its first value; a line without "=" is no key.
  EXPECT_EQ(doc.ReadSectionValues("names"), (std::vector<std::string>{"abc=", "abc="}));
  EXPECT_TRUE(doc.ReadSectionValues("none").empty());
}

TEST(IniDocument, WritesChangeOnlyWhatTheyMust) {
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  const Case cases[] = {
      {"new file", "", "Setup", "RunMode", "1", "[Setup]\r\nRunMode=1\r\n"},
      {"replace in place", "; c\r\n[Setup]\r\nMinLevel=1\r\nmaxlevel = 150 ; x\r\n\r\n[B]\r\nk=v\r\n", "setup",
       "MaxLevel", "99", "; c\r\n[Setup]\r\nMinLevel=1\r\nMaxLevel=99\r\n\r\n[B]\r\nk=v\r\n"},
      {"new key after the section's last line", "[Setup]\r\nA=1\r\n\r\n[B]\r\nk=v\r\n", "Setup", "C", "3",
       "[Setup]\r\nA=1\r\nC=3\r\n\r\n[B]\r\nk=v\r\n"},
      {"new section at the end", "[A]\r\nx=1\r\n", "Names", "abc", "", "[A]\r\nx=1\r\n[Names]\r\nabc=\r\n"},
      {"file without a final line end", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2"},
      {"a lone CR ends the last line", "[A]\r\nx=1\r", "A", "y", "2", "[A]\r\nx=1\ry=2\r\n"},
      {"new section after a last line without line end", "[A]\r\nx=1", "B", "y", "2", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"a file with LF line ends keeps them", "[A]\nx=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"GBK bytes pass through", "[Names]\r\n\xd5\xc5\xc8\xfd=\r\n", "Names", "Li", "",
       "[Names]\r\n\xd5\xc5\xc8\xfd=\r\nLi=\r\n"},
  };
  for (const Case& c : cases) {
    IniDocument doc(c.before);
    doc.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(doc.Bytes(), c.after) << c.what;
  }
}

// Hand-written files read line by line as the profile functions read them, and a write into each
// changes its one line and leaves every other byte as it was.
TEST(IniDocument, ReadsHandWrittenFilesAndWritesIntoThemKeepingTheirBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* section;
    std::vector<std::pair<std::string, std::optional<std::string>>> reads;  // key, value
    std::vector<std::string> sectionValues;
    // A write after reading: key, value and the whole file after it.
    const char* writeKey;
    const char* writeValue;
    std::string after;
  };
  const std::string zhang = "\xd5\xc5\xc8\xfd";  // 张三
  const Case cases[] = {
      {"a lone CR ends a line", "[Setup]\nMinLevel=11\rMaxLevel=120\n", "Setup",
       {{"MinLevel", "11"}, {"MaxLevel", "120"}}, {"MinLevel=11", "MaxLevel=120"},
       "MinLevel", "3", "[Setup]\nMinLevel=3\rMaxLevel=120\n"},
      {"a replaced line keeps its own lone CR", "[Setup]\nMinLevel=11\rMaxLevel=120\n", "Setup",
       {{"MaxLevel", "120"}}, {"MinLevel=11", "MaxLevel=120"},
       "maxlevel", "99", "[Setup]\nMinLevel=11\rmaxlevel=99\n"},
      {"a new line takes the file's usual line end", "[Setup]\nMinLevel=11\rMaxLevel=120\n", "Setup",
       {{"Hour1", std::nullopt}}, {"MinLevel=11", "MaxLevel=120"},
       "Hour1", "6", "[Setup]\nMinLevel=11\rMaxLevel=120\nHour1=6\n"},
      {"a file of lone CRs only", "[Setup]\rA=1\rB=2\r", "Setup", {{"A", "1"}, {"B", "2"}}, {"A=1", "B=2"},
       "C", "3", "[Setup]\rA=1\rB=2\rC=3\r"},
      {"a header ended by a lone CR", "[Setup]\rMinLevel=3\r\n[Names]\r\n", "setup", {{"MinLevel", "3"}},
       {"MinLevel=3"}, "Hour1", "6", "[Setup]\rMinLevel=3\r\nHour1=6\r\n[Names]\r\n"},
      {"lines without = are no keys", "[Names]\r\n;note=1\r\nplain\r\n" + zhang + "=\r\n", "Names",
       {{"plain", std::nullopt}, {";note", std::nullopt}, {zhang, ""}}, {zhang + "="},
       "Li", "", "[Names]\r\n;note=1\r\nplain\r\n" + zhang + "=\r\nLi=\r\n"},
      {"writing the key of a line without = adds a line", "[Names]\r\nplain\r\n", "Names",
       {{"plain", std::nullopt}}, {}, "plain", "", "[Names]\r\nplain\r\nplain=\r\n"},
      {"an empty key is skipped and the list goes on", "[Names]\r\na=\r\n=value\r\nb=\r\n", "Names",
       {{"a", ""}, {"b", ""}}, {"a=", "b="}, "c", "", "[Names]\r\na=\r\n=value\r\nb=\r\nc=\r\n"},
      // 怉 (90 41) and 恆 (90 61): their trail bytes look like A and a.
      {"names that differ in a trail byte are different keys", "[Names]\r\n\x90\x41=\r\n", "Names",
       {{"\x90\x41", ""}, {"\x90\x61", std::nullopt}}, {"\x90\x41="},
       "\x90\x61", "", "[Names]\r\n\x90\x41=\r\n\x90\x61=\r\n"},
      {"a single-byte letter after a character still folds", "[Names]\r\n\x90\x41x=\r\n", "Names",
       {{"\x90\x41X", ""}}, {"\x90\x41x="}, "\x90\x41X", "", "[Names]\r\n\x90\x41X=\r\n"},
      // 0xFF starts no character, so the byte after it is a letter of its own.
      {"0xFF is no lead byte", "[Names]\r\n\xff" "a=\r\n", "Names", {{"\xff" "A", ""}}, {"\xff" "a="},
       "\xff" "A", "", "[Names]\r\n\xff" "A=\r\n"},
      {"section names fold only single-byte letters", "[\x90\x41]\r\nk=1\r\n", "\x90\x61", {{"k", std::nullopt}}, {},
       "k", "2", "[\x90\x41]\r\nk=1\r\n[\x90\x61]\r\nk=2\r\n"},
  };
  for (const Case& c : cases) {
    IniDocument doc(c.bytes);
    for (const auto& [key, value] : c.reads) EXPECT_EQ(doc.ReadString(c.section, key), value) << c.what << ": " << key;
    EXPECT_EQ(doc.ReadSectionValues(c.section), c.sectionValues) << c.what;
    doc.WriteString(c.section, c.writeKey, c.writeValue);
    EXPECT_EQ(doc.Bytes(), c.after) << c.what;
  }
}

TEST(IniDocument, EraseSectionRemovesHeaderAndLinesOnly) {
  IniDocument doc("[Setup]\r\nA=1\r\n[names]\r\nx=\r\n; note\r\n\r\n[Other]\r\nB=2\r\n[Names]\r\ny=\r\n");
  doc.EraseSection("Names");
  EXPECT_EQ(doc.Bytes(), "[Setup]\r\nA=1\r\n[Other]\r\nB=2\r\n");
  doc.EraseSection("Missing");
  EXPECT_EQ(doc.Bytes(), "[Setup]\r\nA=1\r\n[Other]\r\nB=2\r\n");
}

// Rewriting a section in one pass gives the bytes that erasing it and writing its keys one by one
// give, also for keys that the one-by-one writes treat specially.
TEST(IniDocument, RewriteSectionMatchesEraseThenOneWritePerKey) {
  const std::string files[] = {
      "",
      "[Setup]\r\nRunMode=1\r\n",
      "[Setup]\nRunMode=1",
      "[Names]\r\nold=\r\n[Setup]\r\nA=1\r\n[names]\r\nx=\r\n",
      "[Setup]\rA=1\r",
  };
  const std::vector<std::string> lists[] = {
      {},
      {"a", "b", "\xd5\xc5\xc8\xfd"},
      {"abc", "ABC", "x", "Abc"},                // the same key in other case replaces the first line
      {"\x90\x41", "\x90\x61"},                // different characters, not the same key
      {"a=b", "a", " a", ";c", "[GM]Boss", "", "q"},  // keys that do not read back as written
  };
  for (const std::string& file : files) {
    for (const auto& keys : lists) {
      IniDocument expected(file);
      expected.EraseSection("Names");
      for (const std::string& key : keys) expected.WriteString("Names", key, "");
      IniDocument rewritten(file);
      rewritten.RewriteSection("Names", keys);
      EXPECT_EQ(rewritten.Bytes(), expected.Bytes()) << file << " / " << keys.size() << " keys";
    }
  }
}

}  // namespace
}  // namespace kelvash::settings
