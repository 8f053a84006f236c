#pragma once
// The order of the steps that replace a settings file, apart from how a platform takes each
// step, so that every path through them can be tried with steps that fail on cue.
//
// The usual path writes a temporary file beside the file, flushes it and puts it in the file's
// place, so that a kill leaves the old file or the new one. Two conditions change that path:
// - A brief lock: scanners, indexers and backup agents open a file that was just written for a
//   moment, without delete sharing. A step that meets one is tried again for a while.
// - A folder that takes no new file, or lets the file be written but not replaced (Write
//   without Modify permission), while the file itself is writable: then the file is written
//   where it is and flushed, as the profile functions would write it.
// - A replace that took the old contents away from the file's name but could not put the new
//   ones there: the temporary file then holds the only copy, and is moved into place or kept.
// A read-only file, or a folder that refuses a new file when there is no file to write into,
// fails at once.

#include <string_view>

namespace kelvash::platform {

enum class StepResult {
  Done,
  Denied,  // the system refuses the access
  Locked,  // another process holds the file
  Failed,  // any other failure
  // Only from ReplaceWithTemporary: the file's old contents no longer have its name (gone, or
  // under another name) and the new ones are still under the temporary name.
  NotInPlace,
};

class IReplaceSteps {
 public:
  virtual ~IReplaceSteps() = default;
  virtual bool FileIsReadOnly() = 0;
  virtual bool FileExists() = 0;
  // Creates a new temporary file of this program's own beside the file and keeps it open.
  virtual StepResult CreateTemporary() = 0;
  // Writes the bytes into the temporary file, flushes them to the disk and closes it.
  virtual StepResult WriteTemporary(std::string_view bytes) = 0;
  // Puts the temporary file in the file's place, keeping what the system keeps of the file.
  virtual StepResult ReplaceWithTemporary() = 0;
  virtual void DiscardTemporary() = 0;
  // Moves the temporary file to the file's name, where no file is expected any more.
  virtual StepResult MoveTemporaryIntoPlace() = 0;
  // Overwrites the file where it is with the bytes, cuts it to their length and flushes it.
  virtual StepResult WriteInPlace(std::string_view bytes) = 0;
  // Waits a little before a step is tried again; false once the time for retries is up.
  virtual bool WaitBeforeRetry() = 0;
};

// Takes the steps in order; true when the file now holds the bytes. On false the file is as it
// was (unless the in-place write itself failed part way) and no temporary file is left, except
// after a replace that left the new contents only in the temporary file: that file then stays.
bool ReplaceFileContents(IReplaceSteps& steps, std::string_view bytes);

}  // namespace kelvash::platform
