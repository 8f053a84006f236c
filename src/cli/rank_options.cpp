#include "cli/rank_options.h"

#include <charconv>

#include "export/history_time.h"
#include "ranking/character_db.h"

namespace kelvash::cli {

const char* const kRankUsage =
    "Usage: kelvash-rank [options]\n"
    "Builds the fourteen player rankings from the character database, as the plug-in does.\n"
    "\n"
    "  --db PATH          character database (default ../VIZuvida/DB/Qel.DB)\n"
    "  --ini PATH         settings file to take the level range, list size and excluded\n"
    "                     names from (default VurIzavu.ini in this folder, when present)\n"
    "  --no-ini           use no settings file\n"
    "  --min-level N      lowest level admitted, inclusive (default: settings, else 1)\n"
    "  --max-level N      highest level admitted, inclusive (default: settings, else 150)\n"
    "  --max-count N      most entries per ranking, 0 to 65535 (default: settings, else 1000)\n"
    "  --exclude NAME     leave this character out too (letter case ignored); repeatable\n"
    "  --category N|all   ranking 0 to 13 to show in the table (default all)\n"
    "  --format F         table (default), json, blocks (the bytes the game server gets),\n"
    "                     or html (the players' ranking page)\n"
    "  --out FILE         write the output to FILE instead of standard output\n"
    "  --export DIR       write the ranking page index.html, its data and history files\n"
    "                     and rankings.json into DIR, with each row's movement against\n"
    "                     the history kept there\n"
    "  --time \"YYYY-MM-DD HH:MM\"\n"
    "                     with --export: record the computation under this local time\n"
    "                     instead of now, to fill the history from old database copies,\n"
    "                     oldest first; a time older than the history's newest is refused\n"
    "  --help             show this text\n"
    "  --version          show the program's version\n"
    "\n"
    "Exit status: 0 done, 1 the database is missing, a folder or shorter than its header,\n"
    "or it or an output file could not be opened, read or written, 2 a wrong command line\n"
    "or a --time older than the history's newest computation.\n";

namespace {

std::int32_t ParseInt(const std::string& option, const std::string& text, std::int64_t min,
                      std::int64_t max) {
  std::int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (text.empty() || ec != std::errc() || end != last || value < min || value > max) {
    throw UsageError(option + " needs a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + text + "\"");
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
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };

    if (name == "--help" || name == "-h") {
      options.Help = true;
    } else if (name == "--version") {
      options.Version = true;
    } else if (name == "--db") {
      options.DbPath = value();
      if (options.DbPath.empty()) throw UsageError("--db needs a path");
    } else if (name == "--ini") {
      options.IniPath = value();
      if (options.IniPath->empty()) throw UsageError("--ini needs a path");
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
        throw UsageError("--format must be table, json, blocks or html, not \"" + text + "\"");
      }
      options.FormatGiven = true;
    } else if (name == "--out") {
      options.OutPath = value();
      if (options.OutPath.empty()) throw UsageError("--out needs a file name");
    } else if (name == "--export") {
      options.ExportFolder = value();
      if (options.ExportFolder->empty()) throw UsageError("--export needs a folder");
    } else if (name == "--time") {
      const std::string text = value();
      options.ComputedAt = web::ParseLocalMinute(text);
      if (!options.ComputedAt) throw UsageError("--time needs a local time as \"YYYY-MM-DD HH:MM\", not \"" + text + "\"");
    } else {
      throw UsageError("unknown option \"" + args[i] + "\"");
    }
  }

  if (options.ComputedAt && !options.ExportFolder) throw UsageError("--time is for --export");
  if (options.NoIni && options.IniPath) throw UsageError("--ini and --no-ini contradict each other");
  if (categoryGiven && options.Category && options.Format != OutputFormat::Table) {
    throw UsageError("--category selects rankings for the table; json, blocks and html hold all fourteen");
  }
  return options;
}

}  // namespace kelvash::cli
