#include "cli/rank_messages.h"

#include <gtest/gtest.h>

#include <set>

namespace kelvash::cli {
namespace {

using platform::UiLanguage;

bool HasNonAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Every brace in a message must open or close a placeholder: "{file" or "file}" is a typo that
// would show the operator raw braces.
std::size_t Braces(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '{' || c == '}';
  return count;
}

TEST(RankMessages, EveryMessageIsInBothLanguagesWithTheSamePlaceholders) {
  const auto messages = AllMessages();
  ASSERT_GT(messages.size(), 40u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const MessageTexts& m = messages[i];
    SCOPED_TRACE(std::string(m.Name));
    EXPECT_EQ(static_cast<std::size_t>(m.Id), i) << "the table's order is the ids' order";
    EXPECT_TRUE(names.insert(m.Name).second) << "named twice";
    EXPECT_FALSE(m.English.empty());
    EXPECT_FALSE(m.Chinese.empty());
    EXPECT_FALSE(HasNonAscii(m.English)) << "English text with Chinese in it: " << m.English;

    const std::vector<std::string> placeholders = PlaceholderNames(m.English);
    EXPECT_EQ(PlaceholderNames(m.Chinese), placeholders) << m.English << "\n" << m.Chinese;
    EXPECT_EQ(Braces(m.English), 2 * placeholders.size()) << m.English;
    EXPECT_EQ(Braces(m.Chinese), 2 * placeholders.size()) << m.Chinese;

    // Only a message made of placeholders alone reads the same in both languages.
    std::string words(m.English);
    for (const std::string& p : placeholders) {
      for (auto at = words.find('{' + p + '}'); at != std::string::npos; at = words.find('{' + p + '}')) {
        words.erase(at, p.size() + 2);
      }
    }
    const bool hasWords = words.find_first_not_of(" \n") != std::string::npos;
    if (hasWords) {
      EXPECT_TRUE(HasNonAscii(m.Chinese)) << "not translated: " << m.Chinese;
    }

    // Given every argument, nothing of a placeholder is left in either language.
    std::vector<MessageArg> args;
    for (const std::string& p : placeholders) args.push_back({p, "<" + p + ">"});
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
      const std::string text = Message(language, m.Id, args);
      EXPECT_EQ(Braces(text), 0u) << text;
      for (const std::string& p : placeholders) EXPECT_NE(text.find("<" + p + ">"), std::string::npos) << text;
    }
  }
}

TEST(RankMessages, FillsPlaceholdersByName) {
  struct Case {
    UiLanguage Language;
    MessageId Id;
    std::vector<MessageArg> Args;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {UiLanguage::English, MessageId::CannotOpenFile, {{"reason", "Denied."}, {"file", "a\\b.DB"}},
       "Cannot open file \"a\\b.DB\". Denied."},
      {UiLanguage::Chinese, MessageId::CannotOpenFile, {{"file", "a.DB"}, {"reason", "拒绝访问。"}},
       "无法打开文件“a.DB”。拒绝访问。"},
      // A value is never read for placeholders of its own.
      {UiLanguage::English, MessageId::UnknownOption, {{"option", "{option}x"}}, "unknown option \"{option}x\""},
      // A missing argument shows as its placeholder, never as nothing.
      {UiLanguage::English, MessageId::ExportWrote, {{"page", "p"}}, "Wrote p and {json}"},
      {UiLanguage::Chinese, MessageId::ReadingCharacters, {{"percent", "50"}}, "正在读取人物：50%"},
  };
  for (const Case& c : cases) EXPECT_EQ(Message(c.Language, c.Id, c.Args), c.Expected);
}

TEST(RankMessages, PlaceholderNamesAreLettersBetweenBraces) {
  EXPECT_EQ(PlaceholderNames("{b} {a} {b} {} {1} {a b} {c"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace kelvash::cli
