/*
 * Turns the argument list into one RankOptions in a single pass, then checks the combinations. The
 * first bad argument ends the parse with a UsageError, which carries a message id and arguments so
 * that its text can be made later in the operator's language. Paths are only tested for being
 * empty, not looked up. When an option is repeated its last value counts, except that excluded
 * names add up.
 */
#include "cli/rank_options.h"

#include <charconv>
#include <utility>

#include "export/history_time.h"
#include "ranking/character_db.h"

namespace kelvash::cli {

// The base class is initialized first, so Message() reads args before they are moved into args_.
UsageError::UsageError(MessageId id, std::vector<MessageArg> args)
    : std::runtime_error(Message(platform::UiLanguage::English, id, args)), id_(id), args_(std::move(args)) {}

namespace {

// Reads into 64 bits so that a number too large for 32 is still compared with the range:
// 3000000000 for --min-level parses, then fails against 2147483647. The range itself must lie
// within 32 bits, or the final cast would change the value.
std::int32_t ParseInt(const std::string& option, const std::string& text, std::int64_t min,
                      std::int64_t max) {
  std::int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || end != last || value < min || value > max) {
    throw UsageError(MessageId::OptionNeedsNumber,
                     {{"option", option}, {"min", std::to_string(min)}, {"max", std::to_string(max)}, {"text", text}});
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

RankOptions ParseRankOptions(const std::vector<std::string>& args) {
  RankOptions options;
  options.DbPath = std::string(ranking::kCharacterDbPath);
  bool categoryGiven = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits at the first equals sign only: --out=a=b gives the name --out and the value a=b.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    // Without an inline value each call consumes the next argument, so a branch calls this once
    // and keeps the result if it needs it again.
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(MessageId::OptionNeedsValue, {{"option", name}});
      return args[++i];
    };

    if (name == "--help" || name == "-h") {
      options.Help = true;
    } else if (name == "--version") {
      options.Version = true;
    } else if (name == "--db") {
      options.DbPath = value();
      if (options.DbPath.empty()) throw UsageError(MessageId::OptionNeedsPath, {{"option", name}});
    } else if (name == "--ini") {
      options.IniPath = value();
      if (options.IniPath->empty()) throw UsageError(MessageId::OptionNeedsPath, {{"option", name}});
    } else if (name == "--no-ini") {
      options.NoIni = true;
    } else if (name == "--min-level") {
      options.MinLevel = ParseInt(name, value(), INT32_MIN, INT32_MAX);
    } else if (name == "--max-level") {
      options.MaxLevel = ParseInt(name, value(), INT32_MIN, INT32_MAX);
    } else if (name == "--max-count") {
      // The count travels to the game server as a 16-bit number.
      options.MaxCount = ParseInt(name, value(), 0, 65535);
    } else if (name == "--exclude") {
      options.ExcludedNamesUtf8.push_back(value());
    } else if (name == "--category") {
      const std::string text = value();
      categoryGiven = true;
      if (text == "all") {
        options.Category.reset();
      } else {
        options.Category = ParseInt(name, text, 0, 13);
      }
    } else if (name == "--format") {
      const std::string text = value();
      if (text == "table") {
        options.Format = OutputFormat::Table;
      } else if (text == "json") {
        options.Format = OutputFormat::Json;
      } else if (text == "blocks") {
        options.Format = OutputFormat::Blocks;
      } else if (text == "html") {
        options.Format = OutputFormat::Html;
      } else {
        throw UsageError(MessageId::UnknownFormat, {{"text", text}});
      }
      options.FormatGiven = true;
    } else if (name == "--out") {
      options.OutPath = value();
      if (options.OutPath.empty()) throw UsageError(MessageId::OptionNeedsFileName, {{"option", name}});
    } else if (name == "--export") {
      options.ExportFolder = value();
      if (options.ExportFolder->empty()) throw UsageError(MessageId::OptionNeedsFolder, {{"option", name}});
    } else if (name == "--time") {
      const std::string text = value();
      options.ComputedAt = web::ParseLocalMinute(text);
      if (!options.ComputedAt) throw UsageError(MessageId::TimeMalformed, {{"text", text}});
    } else if (name == "--discard-newer") {
      options.DiscardNewer = true;
    } else {
      throw UsageError(MessageId::UnknownOption, {{"option", args[i]}});
    }
  }

  // Combinations are checked after the loop so that the order of the options does not matter.
  if (options.ComputedAt && !options.ExportFolder) throw UsageError(MessageId::TimeNeedsExport);
  // --time has just been found to come with --export, so this option needs both.
  if (options.DiscardNewer && !options.ComputedAt) throw UsageError(MessageId::DiscardNewerNeedsTime);
  if (options.NoIni && options.IniPath) throw UsageError(MessageId::IniAndNoIni);
  // --category all passes with every format, since the others write all the rankings anyway.
  if (categoryGiven && options.Category && options.Format != OutputFormat::Table) {
    throw UsageError(MessageId::CategoryOnlyForTable);
  }
  return options;
}

}  // namespace kelvash::cli
