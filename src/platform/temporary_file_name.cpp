/*
 * Builds temporary file names that carry the writer's process stamp, and takes them apart again to
 * find who wrote a leftover. Parsing peels the file name, the mark and the suffix off the
 * candidate and then reads three numbers, so a name that departs from this pattern yields no
 * writer. A separate decision compares that stamp with what the system reported about the process
 * id.
 */
#include "platform/temporary_file_name.h"

#include <charconv>

namespace kelvash::platform {

namespace {

constexpr std::string_view kMark = ".kelvash-";
constexpr std::string_view kSuffix = ".tmp";

// Reads decimal digits up to `stop` (or to the end when stop is 0) and moves past them.
std::optional<std::uint64_t> TakeNumber(std::string_view& text, char stop) {
  const std::size_t end = stop == 0 ? text.size() : text.find(stop);
  // An empty number or a missing stop character is refused here; from_chars then rejects signs,
  // stray characters and values beyond 64 bits.
  if (end == 0 || end == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + end, value);
  if (error != std::errc() || at != text.data() + end) return std::nullopt;
  text.remove_prefix(stop == 0 ? end : end + 1);
  return value;
}

}  // namespace

std::string TemporaryFileName(std::string_view fileName, const ProcessStamp& writer, std::uint32_t serial) {
  std::string name(fileName);
  name += kMark;
  name += std::to_string(writer.pid);
  name += '-';
  name += std::to_string(writer.started);
  name += '-';
  name += std::to_string(serial);
  name += kSuffix;
  return name;
}

std::optional<ProcessStamp> WriterOfTemporaryFile(std::string_view fileName, std::string_view candidate) {
  // Keeps the prefix and suffix cuts below from overlapping and leaves at least one character for
  // the numbers.
  if (candidate.size() <= fileName.size() + kMark.size() + kSuffix.size()) return std::nullopt;
  if (candidate.substr(0, fileName.size()) != fileName) return std::nullopt;
  candidate.remove_prefix(fileName.size());
  if (candidate.substr(0, kMark.size()) != kMark) return std::nullopt;
  candidate.remove_prefix(kMark.size());
  if (candidate.substr(candidate.size() - kSuffix.size()) != kSuffix) return std::nullopt;
  candidate.remove_suffix(kSuffix.size());
  const auto pid = TakeNumber(candidate, '-');
  if (!pid) return std::nullopt;
  const auto started = TakeNumber(candidate, '-');
  // The serial must be present and numeric, though it is not returned.
  if (!started || !TakeNumber(candidate, 0)) return std::nullopt;
  return ProcessStamp{*pid, *started};
}

bool MayStillRunGiven(const ProcessStamp& writer, const ProcessLookup& found) {
  switch (found.answer) {
    case ProcessLookup::Answer::Unknown:
      return true;
    case ProcessLookup::Answer::Gone:
    case ProcessLookup::Answer::Ended:
      return false;
    case ProcessLookup::Answer::Running:
      break;
  }
  // Another process under a reused id writes nothing of the writer's.
  return found.started == writer.started;
}

}  // namespace kelvash::platform
