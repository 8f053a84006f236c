#pragma once
// The progress of a computation as one line on a console, redrawn in place and erased when the
// computation ends, so that nothing of it stays above what the program prints next.

#include <ostream>
#include <string>
#include <string_view>

#include "platform/ui_locale.h"
#include "ranking/compute_rankings.h"

namespace kelvash::cli {

class ProgressLine final : public ranking::IComputationObserver {
 public:
  // Draws nothing unless `enabled`: a file or pipe gets no progress.
  ProgressLine(std::ostream& console, bool enabled, platform::UiLanguage language);
  ~ProgressLine() override;  // erases the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void SetProgress(int percent) override;
  // The status texts are the window's; the percentage says all a console needs.
  void SetStatusText(std::string_view) override {}

 private:
  void Draw(const std::string& text);

  std::ostream& console_;
  bool enabled_;
  platform::UiLanguage language_;
  int lastPercent_ = -1;
  std::size_t drawnColumns_ = 0;
};

// The columns `utf8` takes on a console: two for a character of the CJK ranges, which is all the
// wide text this program draws, one for any other.
std::size_t ConsoleColumns(std::string_view utf8);

}  // namespace kelvash::cli
