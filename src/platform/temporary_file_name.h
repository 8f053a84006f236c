#pragma once
// The temporary files that a settings write leaves beside the file only when it is cut off. Each
// name says which process wrote it, so that a later write removes only what this program made:
// its own leftovers and those of writers that have since died, never a file that another
// running process may be writing, nor any name it did not make.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvash::platform {

// A process, told apart from a later one that reuses its id by when it started (in the
// system's own units).
struct ProcessStamp {
  std::uint64_t pid = 0;
  std::uint64_t started = 0;
  bool operator==(const ProcessStamp&) const = default;
};

// "<fileName>.kelvash-<pid>-<started>-<serial>.tmp"
std::string TemporaryFileName(std::string_view fileName, const ProcessStamp& writer, std::uint32_t serial);
// The writer named by a temporary file of `fileName`; nullopt for any other name.
std::optional<ProcessStamp> WriterOfTemporaryFile(std::string_view fileName, std::string_view candidate);

// Supplied by each platform.
ProcessStamp CurrentProcessStamp();
// The stamp of the running process with this id; nullopt when none runs or the system will
// not tell.
std::optional<ProcessStamp> RunningProcessStamp(std::uint64_t pid);
// False only when the system shows that this process no longer runs.
bool MayStillRun(const ProcessStamp& writer);

// What the system answered when asked about the process with a writer's id.
struct ProcessLookup {
  enum class Answer {
    Running,  // a process with that id runs; `started` says when it started
    Ended,    // the process with that id has exited but is not yet cleaned away
    Gone,     // no process has that id
    Unknown,  // the system would not tell (no right to ask, an unreadable record)
  };
  Answer answer = Answer::Unknown;
  std::uint64_t started = 0;
};
// The decision behind MayStillRun: a writer whose fate the system will not tell may still be
// writing, and its file must stay.
bool MayStillRunGiven(const ProcessStamp& writer, const ProcessLookup& found);

}  // namespace kelvash::platform
