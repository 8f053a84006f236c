/*
 * Builds the help text in one string, line by line, looking each line up by message id in the
 * operator's language. The two file paths are put into the display style once and then filled in
 * wherever a message names them. The category list is generated from the ranking code's own
 * indices and captions, so it follows them without an edit here.
 */
#include "cli/rank_help.h"

#include <array>

#include "cli/rank_messages.h"
#include "platform/text_codec.h"
#include "ranking/character_db.h"
#include "ranking/ranking_category.h"

namespace kelvash::cli {

std::string RankHelpText(platform::UiLanguage language, platform::PathStyle paths, std::string_view settingsPath) {
  const std::string db = platform::DisplayPathIn(paths, ranking::kCharacterDbPath);
  const std::string ini = platform::DisplayPathIn(paths, settingsPath);
  std::string text;
  auto line = [language, &text](MessageId id, const std::vector<MessageArg>& args = {}) {
    text += Message(language, id, args);
    text += '\n';
  };

  line(MessageId::HelpUsage);
  line(MessageId::HelpPurpose);
  text += '\n';
  line(MessageId::HelpOptionDb, {{"db", db}});
  line(MessageId::HelpOptionIni, {{"ini", ini}});
  // These lines get no arguments, so a placeholder in one of their texts would be printed with its
  // braces.
  for (const MessageId option : {MessageId::HelpOptionNoIni, MessageId::HelpOptionMinLevel,
                                 MessageId::HelpOptionMaxLevel, MessageId::HelpOptionMaxCount,
                                 MessageId::HelpOptionExclude, MessageId::HelpOptionCategory,
                                 MessageId::HelpOptionFormat, MessageId::HelpOptionOut,
                                 MessageId::HelpOptionExport, MessageId::HelpOptionTime,
                                 MessageId::HelpOptionDiscardNewer, MessageId::HelpOptionHelp,
                                 MessageId::HelpOptionVersion}) {
    line(option);
  }

  // The numbers are the window's tabs, left to right, under the captions the tabs carry.
  text += '\n';
  line(MessageId::HelpCategoriesHeading);
  for (const ranking::RankingCategory c : ranking::kAllCategories) {
    std::string number = std::to_string(ranking::Index(c));
    // Index 7 gets 2 - 1 = 1 space and 13 gets none. The subtraction is unsigned, so a three-digit
    // index would wrap round to a huge count.
    number.insert(0, 2 - number.size(), ' ');  // right-aligned in two columns
    line(MessageId::HelpCategoryLine, {{"number", number}, {"caption", platform::GbkToUtf8(ranking::TabCaption(c))}});
  }
  text += '\n';
  line(MessageId::HelpFiles, {{"db", db}, {"ini", ini}});
  text += '\n';
  line(MessageId::HelpExitStatus);
  return text;
}

}  // namespace kelvash::cli
