#pragma once
// kelvash-rank as a function, so its whole behaviour (exit codes, messages, output) can be
// tested in-process on every platform.

#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/ui_locale.h"

namespace kelvash::cli {

struct RankEnvironment {
  platform::IFileSystem& Files;
  platform::IClock& Clock;
  bool ProgressToTerminal = false;  // draw a progress line on `err`
  std::string DefaultSettingsPath;  // the settings file in the current folder
  platform::UiLanguage Language = platform::UiLanguage::English;  // of help, progress and messages
  platform::PathStyle Paths = platform::PathStyle::Posix;         // how messages write paths
};

// args excludes the program name and is UTF-8. `out` must be a binary stream for
// --format blocks. Returns the exit status: 0 done, 1 file error, 2 usage error.
int RunKelvashRank(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const RankEnvironment& env);

}  // namespace kelvash::cli
