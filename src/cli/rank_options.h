#pragma once
// Command line of kelvash-rank.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "cli/rank_messages.h"

namespace kelvash::cli {

enum class OutputFormat { Table, Json, Blocks, Html };

struct RankOptions {
  std::string DbPath;  // UTF-8
  // Given on the command line; otherwise they come from the settings file or the defaults.
  std::optional<std::int32_t> MinLevel;
  std::optional<std::int32_t> MaxLevel;
  std::optional<std::int32_t> MaxCount;
  std::vector<std::string> ExcludedNamesUtf8;  // in addition to the settings file's
  std::optional<std::string> IniPath;          // a settings file named on the command line
  bool NoIni = false;
  std::optional<int> Category;  // nullopt: all fourteen
  OutputFormat Format = OutputFormat::Table;
  std::string OutPath;  // empty: stdout
  bool FormatGiven = false;
  std::optional<std::string> ExportFolder;  // UTF-8: write the web page and its JSON there
  // --time: the local time the export records the computation under instead of now (the offset
  // from UTC is left to the caller).
  std::optional<platform::LocalDateTime> ComputedAt;
  bool DiscardNewer = false;  // with ComputedAt: the history's computations after it go first
  bool Help = false;
  bool Version = false;
};

// A command line that cannot be run; the message is one line for the operator, shown in their
// language. what() is the English text.
class UsageError : public std::runtime_error {
 public:
  UsageError(MessageId id, std::vector<MessageArg> args = {});
  std::string Text(platform::UiLanguage language) const { return Message(language, id_, args_); }

 private:
  MessageId id_;
  std::vector<MessageArg> args_;
};

// args excludes the program name. Throws UsageError.
RankOptions ParseRankOptions(const std::vector<std::string>& args);

}  // namespace kelvash::cli
