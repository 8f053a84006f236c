/*
 * Looks a message up by its id and copies its text, putting argument values in place of the
 * placeholders. Filling in and listing the names share one recognizer, so they agree on what a
 * placeholder is.
 */
#include "cli/rank_messages.h"

#include <algorithm>
#include <array>

namespace kelvash::cli {

namespace {

// The enum comes from the same table, so a message's position here equals its id's value.
// Message() indexes by that value without a check.
constexpr std::array kMessages = {
#define KELVASH_RANK_MESSAGE(id, english, chinese) MessageTexts{MessageId::id, #id, english, chinese},
#include "cli/rank_message_table.inc"
#undef KELVASH_RANK_MESSAGE
};

// A placeholder is a name of letters between braces; any other brace is text.
std::string_view PlaceholderAt(std::string_view text, std::size_t at) {
  if (text[at] != '{') return {};
  const std::size_t close = text.find('}', at + 1);
  // An unclosed brace, or a pair with nothing between, is plain text.
  if (close == std::string_view::npos || close == at + 1) return {};
  const std::string_view name = text.substr(at + 1, close - at - 1);
  const bool letters =
      std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  return letters ? name : std::string_view{};
}

}  // namespace

std::span<const MessageTexts> AllMessages() { return kMessages; }

std::string Message(platform::UiLanguage language, MessageId id, const std::vector<MessageArg>& args) {
  const MessageTexts& texts = kMessages[static_cast<std::size_t>(id)];
  const std::string_view text = language == platform::UiLanguage::Chinese ? texts.Chinese : texts.English;
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view name = PlaceholderAt(text, at);
    const auto arg = std::find_if(args.begin(), args.end(), [name](const MessageArg& a) { return a.Name == name; });
    if (name.empty() || arg == args.end()) {
      result += text[at++];
      continue;
    }
    result += arg->Value;
    // Passes the name and both braces: {db} moves on by 2 + 2 = 4. The value is not scanned again,
    // so braces inside a file name stay as they are.
    at += name.size() + 2;
  }
  return result;
}

std::vector<std::string> PlaceholderNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view name = PlaceholderAt(text, at);
    if (!name.empty()) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  // unique() drops only equal neighbours, hence the sort first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace kelvash::cli
