#include "cli/progress_line.h"

#include <algorithm>

#include "cli/rank_messages.h"

namespace kelvash::cli {

std::size_t ConsoleColumns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // continues a character already counted
    columns += byte >= 0xE0 ? 2 : 1;      // three- and four-byte characters: CJK and full-width forms
  }
  return columns;
}

ProgressLine::ProgressLine(std::ostream& console, bool enabled, platform::UiLanguage language)
    : console_(console), enabled_(enabled), language_(language) {}

ProgressLine::~ProgressLine() {
  // Blanks over the line, then back to its start, where the next output begins. Consoles without
  // terminal control sequences (older Windows ones) understand this too.
  if (drawnColumns_ > 0) console_ << '\r' << std::string(drawnColumns_, ' ') << '\r' << std::flush;
}

void ProgressLine::SetProgress(int percent) {
  if (!enabled_ || percent == lastPercent_) return;
  lastPercent_ = percent;
  Draw(Message(language_, MessageId::ReadingCharacters, {{"percent", std::to_string(percent)}}));
}

void ProgressLine::Draw(const std::string& text) {
  const std::size_t columns = ConsoleColumns(text);
  // A shorter text leaves the end of the longer one unless it is blanked.
  const std::size_t blanks = drawnColumns_ > columns ? drawnColumns_ - columns : 0;
  console_ << '\r' << text << std::string(blanks, ' ') << std::flush;
  drawnColumns_ = std::max(drawnColumns_, columns);
}

}  // namespace kelvash::cli
