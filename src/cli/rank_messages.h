#pragma once
// The texts of kelvash-rank in the operator's language. The texts themselves are in
// rank_message_table.inc; this is how the program picks one and fills in its placeholders.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_locale.h"

namespace kelvash::cli {

enum class MessageId {
#define KELVASH_RANK_MESSAGE(id, english, chinese) id,
#include "cli/rank_message_table.inc"
#undef KELVASH_RANK_MESSAGE
};

struct MessageTexts {
  MessageId Id;
  std::string_view Name;
  std::string_view English;
  std::string_view Chinese;
};

// Every message, in the table's order.
std::span<const MessageTexts> AllMessages();

struct MessageArg {
  std::string_view Name;  // the placeholder without its braces
  std::string Value;
};

// The message's text in `language` with each {name} replaced by its argument's value. A
// placeholder without an argument stays as it is written, so a missing argument shows.
std::string Message(platform::UiLanguage language, MessageId id, const std::vector<MessageArg>& args = {});

// The names of the placeholders in `text`, sorted, each once.
std::vector<std::string> PlaceholderNames(std::string_view text);

}  // namespace kelvash::cli
