#include "cli/run_kelvash_rank.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <string_view>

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

class TerminalObserver final : public ranking::IComputationObserver {
 public:
  TerminalObserver(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalObserver() override {
    if (drawn_) err_ << '\n';
  }
  TerminalObserver(const TerminalObserver&) = delete;
  TerminalObserver& operator=(const TerminalObserver&) = delete;

  void SetProgress(int percent) override {
    if (!enabled_ || percent == lastPercent_) return;
    lastPercent_ = percent;
    drawn_ = true;
    err_ << "\rReading characters: " << percent << "%" << std::flush;
  }
  void SetStatusText(std::string_view gbkText) override {
    if (!enabled_) return;
    if (drawn_) err_ << '\n';
    drawn_ = false;
    lastPercent_ = -1;
    err_ << platform::GbkToUtf8(gbkText) << std::flush;
    drawn_ = true;
  }

 private:
  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  int lastPercent_ = -1;
};

struct ComputedRankings {
  const ranking::RankingLists& Lists;
  const ranking::ComputationSummary& Summary;
  const web::ExportSnapshot& Page;  // what the page shows, movement included when exported
};

// A database that is not there, or is cut short before its first record, says nothing about the
// players: no output at all rather than empty rankings that would replace the real ones.
std::optional<std::string> DatabaseProblem(const RankOptions& options, const ranking::ComputationSummary& summary) {
  const std::string file = "\"" + options.DbPath + "\"";
  if (!summary.FileFound) {
    std::error_code error;
    const std::filesystem::path path(std::u8string(options.DbPath.begin(), options.DbPath.end()));
    if (std::filesystem::is_directory(path, error)) return "Cannot read database " + file + ": it is a folder";
    return "Cannot open database " + file + ": no such file";
  }
  if (!summary.HeaderRead) {
    return "Cannot read database " + file + ": the file is shorter than its " +
           std::to_string(ranking::kCharacterDbHeaderSize) + "-byte header";
  }
  return std::nullopt;
}

void WriteOutput(const RankOptions& options, const ComputedRankings& computed, std::ostream& out) {
  const ranking::RankingLists& lists = computed.Lists;
  const ranking::ComputationSummary& summary = computed.Summary;
  switch (options.Format) {
    case OutputFormat::Html:
      out << web::RenderRankingPage(computed.Page);
      break;
    case OutputFormat::Table:
      WriteTable(lists, options.Category, out);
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
  RankOptions options;
  try {
    options = ParseRankOptions(args);
  } catch (const UsageError& e) {
    err << kProgram << e.what() << " (see --help)\n";
    return 2;
  }
  if (options.Help) {
    out << kRankUsage;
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
      filter.MinLevel = std::clamp(ini.ReadInteger(settings::kSetupSection, "MinLevel", 1), 0, 65535);
      filter.MaxLevel = std::clamp(ini.ReadInteger(settings::kSetupSection, "MaxLevel", 150), 0, 65535);
      filter.MaxCount = std::clamp(ini.ReadInteger(settings::kSetupSection, "MaxCount", 1000), 20, 2000);
      excluded = settings::ReadExcludedNames(ini);
      title = web::ReadExportTitle(ini);
    } else if (options.IniPath) {
      err << kProgram << "Cannot open file \"" << path << "\". No such settings file\n";
      return 1;
    }
  }
  filter.MinLevel = options.MinLevel.value_or(filter.MinLevel);
  filter.MaxLevel = options.MaxLevel.value_or(filter.MaxLevel);
  filter.MaxCount = options.MaxCount.value_or(filter.MaxCount);
  for (const std::string& name : options.ExcludedNamesUtf8) excluded.push_back(platform::Utf8ToGbk(name));

  if (!excluded.empty()) {
    filter.IsExcluded = [&excluded](std::string_view name) { return settings::ContainsName(excluded, name); };
  }

  ranking::RankingLists lists;
  ranking::ComputationSummary summary;
  try {
    TerminalObserver observer(err, env.ProgressToTerminal);
    summary = ranking::ComputeRankings(lists, filter, env.Files, options.DbPath, env.Clock, observer);
  } catch (const platform::FileError& e) {
    err << kProgram << e.what() << '\n';
    return 1;
  }

  if (const std::optional<std::string> problem = DatabaseProblem(options, summary)) {
    err << kProgram << *problem << '\n';
    return 1;
  }

  web::ExportInfo info{summary.CompletedAt, filter.MinLevel, filter.MaxLevel, filter.MaxCount};
  info.Title = title;
  if (options.ComputedAt) {
    info.ComputedAt = *options.ComputedAt;
    // The offset of now: the tool knows no other, and the servers' zones keep theirs all year.
    info.ComputedAt.utcOffsetMinutes = summary.CompletedAt.utcOffsetMinutes;
  }
  web::ExportSnapshot page;
  if (options.ExportFolder) {
    try {
      web::ExportedFiles written =
          web::ExportRankings(lists, info, env.Files, *options.ExportFolder,
                              options.ComputedAt ? web::OlderComputation::Refuse : web::OlderComputation::DropNewer);
      if (!options.FormatGiven && options.OutPath.empty()) {
        out << "Wrote " << written.PagePath << " and " << written.JsonPath << '\n';
        return 0;
      }
      page = std::move(written.Snapshot);
    } catch (const web::ComputationOlderThanHistory& e) {
      err << kProgram << "--time " << web::FormatLocalMinute(e.Computation)
          << " is older than the newest computation in the history, " << web::FormatLocalMinute(e.Newest)
          << "; fill the history oldest first. Nothing was written\n";
      return 2;
    } catch (const platform::FileError& e) {
      err << kProgram << e.what() << '\n';
      return 1;
    }
  } else if (options.Format == OutputFormat::Html) {
    page = web::BuildSnapshotAgainst(lists, info, {});
  }
  const ComputedRankings computed{lists, summary, page};

  if (options.OutPath.empty()) {
    WriteOutput(options, computed, out);
    out.flush();
    if (!out) {
      err << kProgram << "cannot write to standard output\n";
      return 1;
    }
    return 0;
  }

  const std::filesystem::path path(std::u8string(options.OutPath.begin(), options.OutPath.end()));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    err << kProgram << "Cannot create file \"" << options.OutPath << "\"\n";
    return 1;
  }
  WriteOutput(options, computed, file);
  file.close();
  if (!file) {
    err << kProgram << "Cannot write file \"" << options.OutPath << "\"\n";
    return 1;
  }
  return 0;
}

}  // namespace kelvash::cli
