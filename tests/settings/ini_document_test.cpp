#include "settings/ini_document.h"

#include <gtest/gtest.h>

namespace kelvash::settings {
namespace {

TEST(IniDocument, ReadsSectionsAndKeysWithoutRegardToCase) {
  const IniDocument doc("; operator's note\r\n[setup]\r\n  MaxCount = 0x64 \r\nname=\"quoted\"\r\n[Names]\r\nabc=\r\nabc=xyz\r\nplain\r\n");
  EXPECT_EQ(doc.ReadString("SETUP", "maxcount"), "0x64");
  EXPECT_EQ(doc.ReadString("Setup", "name"), "quoted");
  EXPECT_EQ(doc.ReadString("Setup", "missing"), std::nullopt);
  EXPECT_EQ(doc.ReadString("Other", "MaxCount"), std::nullopt);
  // Every key in file order with its first value; a line without "=" is a key with no value.
  EXPECT_EQ(doc.ReadSectionValues("names"), (std::vector<std::string>{"abc=", "abc=", "plain="}));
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
      {"file ending in a lone CR", "[A]\r\nx=1\r", "A", "y", "2", "[A]\r\nx=1\r\r\ny=2"},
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

TEST(IniDocument, EraseSectionRemovesHeaderAndLinesOnly) {
  IniDocument doc("[Setup]\r\nA=1\r\n[names]\r\nx=\r\n; note\r\n\r\n[Other]\r\nB=2\r\n[Names]\r\ny=\r\n");
  doc.EraseSection("Names");
  EXPECT_EQ(doc.Bytes(), "[Setup]\r\nA=1\r\n[Other]\r\nB=2\r\n");
  doc.EraseSection("Missing");
  EXPECT_EQ(doc.Bytes(), "[Setup]\r\nA=1\r\n[Other]\r\nB=2\r\n");
}

}  // namespace
}  // namespace kelvash::settings
