/*
 * Carries one invocation from arguments to exit status. Command-line options override the settings
 * file, the resulting filter drives the computation, and the lists then go to the web export, to
 * an output stream, or to both. Results go to out and complaints to err. The status is 0 for
 * success, 1 when a file, the database or a stream fails, and 2 for a command line that cannot be
 * carried out.
 */
#include "cli/run_kelvash_rank.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <string_view>

#include "cli/progress_line.h"
#include "cli/rank_help.h"
#include "cli/rank_messages.h"
#include "cli/rank_options.h"
#include "cli/rank_output.h"
#include "export/export_settings.h"
#include "export/history_time.h"
#include "export/ranking_page.h"
#include "export/web_export.h"
#include "kelvash_version.h"
#include "platform/text_codec.h"
#include "ranking/compute_rankings.h"
#include "settings/name_filter.h"
#include "settings/stored_settings.h"

namespace kelvash::cli {

namespace {

constexpr std::string_view kProgram = "kelvash-rank: ";

// One line on the error stream, in the operator's language.
class Complaints {
 public:
  Complaints(std::ostream& err, const RankEnvironment& env) : err_(err), env_(env) {}

  void Say(MessageId id, const std::vector<MessageArg>& args = {}) const {
    err_ << kProgram << Message(env_.Language, id, args) << '\n';
  }
  void SayUsage(const UsageError& e) const {
    err_ << kProgram << Message(env_.Language, MessageId::UsageHint, {{"problem", e.Text(env_.Language)}}) << '\n';
  }
  void SayFileError(const platform::FileError& e) const {
    using Operation = platform::FileError::Operation;
    // The last branch takes every operation not named before it, so a new one would be told as a
    // folder that cannot be created.
    const MessageId id = e.operation() == Operation::Open    ? MessageId::CannotOpenFile
                         : e.operation() == Operation::Read  ? MessageId::CannotReadFile
                         : e.operation() == Operation::Write ? MessageId::CannotWriteFileBecause
                                                             : MessageId::CannotCreateFolder;
    Say(id, {{"file", Path(e.path())}, {"reason", e.reason()}});
  }
  std::string Path(std::string_view path) const { return platform::DisplayPathIn(env_.Paths, path); }

 private:
  std::ostream& err_;
  const RankEnvironment& env_;
};

// The folder part of a path as given, empty for the current folder.
std::string FolderOf(const std::string& path) {
  // Keeps the slash: out/page.html gives out/ and page.html gives an empty string. Both kinds of
  // slash count on every platform.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct ComputedRankings {
  const ranking::RankingLists& Lists;
  const ranking::ComputationSummary& Summary;
  const web::ExportSnapshot& Page;  // what the page shows, movement included when exported
};

// A database that is not there, or is cut short before its first record, says nothing about the
// players: no output at all rather than empty rankings that would replace the real ones.
// True when there was such a problem, which has then been told.
bool ComplainOfMissingDatabase(const RankOptions& options, const ranking::ComputationSummary& summary,
                               const Complaints& complain) {
  const std::string file = complain.Path(options.DbPath);
  if (!summary.FileFound) {
    std::error_code error;
    // The char8_t string makes the path read as UTF-8; a plain string would be taken in the
    // system's narrow encoding.
    const std::filesystem::path path(std::u8string(options.DbPath.begin(), options.DbPath.end()));
    // The error code keeps is_directory from throwing. When the query fails the answer is false,
    // and the database is told as not found.
    complain.Say(std::filesystem::is_directory(path, error) ? MessageId::DatabaseIsFolder : MessageId::DatabaseNotFound,
                 {{"file", file}});
    return true;
  }
  if (!summary.HeaderRead) {
    std::error_code error;
    const std::filesystem::path path(std::u8string(options.DbPath.begin(), options.DbPath.end()));
    // The size serves the message alone, so a failed query shows a question mark instead of ending
    // the run.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    complain.Say(MessageId::DatabaseShorterThanHeader,
                 {{"file", file},
                  {"size", error ? std::string("?") : std::to_string(size)},
                  {"header", std::to_string(ranking::kCharacterDbHeaderSize)}});
    return true;
  }
  return false;
}

// The page is read for HTML alone and the category for the table alone, so the caller may leave
// the page empty for other formats.
void WriteOutput(const RankOptions& options, const ComputedRankings& computed, platform::UiLanguage language,
                 std::ostream& out) {
  const ranking::RankingLists& lists = computed.Lists;
  const ranking::ComputationSummary& summary = computed.Summary;
  switch (options.Format) {
    case OutputFormat::Html:
      out << web::RenderRankingPage(computed.Page);
      break;
    case OutputFormat::Table:
      WriteTable(lists, options.Category, language, out);
      break;
    case OutputFormat::Json:
      WriteJson(lists, summary, out);
      break;
    case OutputFormat::Blocks:
      WriteBlocks(lists, out);
      break;
  }
}

}  // namespace

int RunKelvashRank(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const RankEnvironment& env) {
  const Complaints complain(err, env);
  RankOptions options;
  try {
    options = ParseRankOptions(args);
  } catch (const UsageError& e) {
    complain.SayUsage(e);
    return 2;
  }
  // The whole line has been parsed by now, so --help beside an unknown option still ends with
  // status 2. Neither answer needs the settings file or the database.
  if (options.Help) {
    out << RankHelpText(env.Language, env.Paths, env.DefaultSettingsPath);
    return 0;
  }
  if (options.Version) {
    out << "kelvash-rank " KELVASH_VERSION_TEXT "\n";
    return 0;
  }

  // The plug-in's own settings, as its controls would hold them, unless the command line says
  // otherwise.
  ranking::RankingFilter filter;
  std::vector<std::string> excluded;
  std::string title = web::ExportInfo{}.Title;
  if (!options.NoIni) {
    const std::string path = options.IniPath.value_or(env.DefaultSettingsPath);
    if (env.Files.FileExists(path)) {
      const settings::IniFile ini(env.Files, path, path);
      // These limits bind stored values only, because the command line is applied afterwards:
      // MaxCount=5 in the file becomes 20, while --max-count 5 stays 5.
      filter.MinLevel = std::clamp(ini.ReadInteger(settings::kSetupSection, "MinLevel", 1), 0, 65535);
      filter.MaxLevel = std::clamp(ini.ReadInteger(settings::kSetupSection, "MaxLevel", 150), 0, 65535);
      filter.MaxCount = std::clamp(ini.ReadInteger(settings::kSetupSection, "MaxCount", 1000), 20, 2000);
      excluded = settings::ReadExcludedNames(ini);
      title = web::ReadExportSettings(ini.Snapshot()).Title;
    } else if (options.IniPath) {
      complain.Say(MessageId::NoSuchSettingsFile, {{"file", complain.Path(path)}});
      return 1;
    }
  }
  filter.MinLevel = options.MinLevel.value_or(filter.MinLevel);
  filter.MaxLevel = options.MaxLevel.value_or(filter.MaxLevel);
  filter.MaxCount = options.MaxCount.value_or(filter.MaxCount);
  // The list is compared in GBK, so names typed as UTF-8 are converted before they join it.
  for (const std::string& name : options.ExcludedNamesUtf8) excluded.push_back(platform::Utf8ToGbk(name));

  if (!excluded.empty()) {
    // Captures excluded by reference: the list has to outlive the computation that calls this.
    filter.IsExcluded = [&excluded](std::string_view name) { return settings::ContainsName(excluded, name); };
  }

  ranking::RankingLists lists;
  ranking::ComputationSummary summary;
  try {
    // Declared inside the try block so that its destructor erases the progress line before the
    // catch block writes a complaint to the same stream.
    ProgressLine observer(err, env.ProgressToTerminal, env.Language);
    summary = ranking::ComputeRankings(lists, filter, env.Files, options.DbPath, env.Clock, observer);
  } catch (const platform::FileError& e) {
    complain.SayFileError(e);
    return 1;
  }

  // A missing database comes back in the summary, not as an exception, so this check has to
  // precede any use of the lists.
  if (ComplainOfMissingDatabase(options, summary, complain)) return 1;
  // A database caught while it is copied or written holds fewer records than its header counts.
  // Its rankings are what is there, but the page and the history are for the players: they keep
  // the last whole rankings rather than take a part of them as the truth.
  if (summary.RecordsRead < summary.RecordCount) {
    const std::vector<MessageArg> counts = {{"file", complain.Path(options.DbPath)},
                                            {"read", std::to_string(summary.RecordsRead)},
                                            {"count", std::to_string(summary.RecordCount)}};
    // With 480 of 500 records read, an export stops here with status 1; without one the run warns
    // and still writes its output.
    if (options.ExportFolder) {
      complain.Say(MessageId::DatabaseIncompleteForExport, counts);
      return 1;
    }
    complain.Say(MessageId::DatabaseIncompleteWarning, counts);
  }

  web::ExportInfo info{summary.CompletedAt, filter.MinLevel, filter.MaxLevel, filter.MaxCount};
  info.Title = title;
  if (options.ComputedAt) {
    // Assigned before the offset is looked up, since the lookup depends on this date and not on
    // the clock's.
    info.ComputedAt = *options.ComputedAt;
    // The zone's offset on that date: a winter backup filled in during the summer keeps its hour.
    info.ComputedAt.utcOffsetMinutes = env.Clock.UtcOffsetMinutesAt(info.ComputedAt);
  }
  web::ExportSnapshot page;
  if (options.ExportFolder) {
    const web::OlderComputation older = !options.ComputedAt ? web::OlderComputation::FollowClock
                                        : options.DiscardNewer ? web::OlderComputation::DiscardNewer
                                                               : web::OlderComputation::Refuse;
    try {
      web::ExportedFiles written = web::ExportRankings(lists, info, env.Files, *options.ExportFolder, older);
      // A computation held back is told, but the run goes on and its status does not change.
      if (!written.Recorded) {
        complain.Say(MessageId::ComputationHeldBack,
                     {{"time", web::FormatLocalMinute(info.ComputedAt)},
                      {"folder", complain.Path(*options.ExportFolder)},
                      {"newest", web::FormatLocalMinute(written.NewestInHistory)}});
      }
      // An export with neither --format nor --out prints just the paths it wrote. With either of
      // them the rankings are also written below.
      if (!options.FormatGiven && options.OutPath.empty()) {
        out << Message(env.Language, MessageId::ExportWrote,
                       {{"page", complain.Path(written.PagePath)}, {"json", complain.Path(written.JsonPath)}})
            << '\n';
        return 0;
      }
      // Moved out after the last use of the paths, because written ends with this block and the
      // output below still needs the snapshot.
      page = std::move(written.Snapshot);
    } catch (const web::ComputationOlderThanHistory& e) {
      complain.Say(MessageId::TimeBeforeHistory, {{"time", web::FormatLocalMinute(e.Computation)},
                                                   {"folder", complain.Path(*options.ExportFolder)},
                                                   {"newest", web::FormatLocalMinute(e.Newest)},
                                                   {"count", std::to_string(e.Newer)}});
      // Status 2 as for a usage error, since it is the given --time that cannot be accepted.
      return 2;
    } catch (const platform::FileError& e) {
      complain.SayFileError(e);
      return 1;
    }
  } else if (options.Format == OutputFormat::Html) {
    // No history is read without an export, hence the empty last argument.
    page = web::BuildSnapshotAgainst(lists, info, {});
  }
  const ComputedRankings computed{lists, summary, page};

  if (options.OutPath.empty()) {
    WriteOutput(options, computed, env.Language, out);
    // Flushed before the test, since a full disk or closed pipe may show only when the buffer is
    // written out.
    out.flush();
    if (!out) {
      complain.Say(MessageId::CannotWriteStandardOutput);
      return 1;
    }
    return 0;
  }

  const std::filesystem::path path(std::u8string(options.OutPath.begin(), options.OutPath.end()));
  // Opening empties an existing file, so this waits until the computation has succeeded. Binary
  // mode keeps block bytes and line ends unchanged on Windows.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    complain.Say(MessageId::CannotCreateFile, {{"file", complain.Path(options.OutPath)}});
    return 1;
  }
  WriteOutput(options, computed, env.Language, file);
  // close() writes out the rest of the buffer and records a failure in the stream, so a test
  // before it could miss a late error.
  file.close();
  if (!file) {
    complain.Say(MessageId::CannotWriteFile, {{"file", complain.Path(options.OutPath)}});
    return 1;
  }
  if (options.Format == OutputFormat::Html) {
    // The page shows its first rows alone and loads the rest from the data file beside it.
    std::string data;
    // Rendered from the same snapshot as the page, so the rows of the two agree.
    web::RenderRankingData(page, data);
    try {
      env.Files.WriteFileAtomically(web::JoinPath(FolderOf(options.OutPath), web::kPageDataFileName), data);
    } catch (const platform::FileError& e) {
      complain.SayFileError(e);
      return 1;
    }
  }
  return 0;
}

}  // namespace kelvash::cli
