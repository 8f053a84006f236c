#include "platform/replace_steps.h"

namespace kelvash::platform {

namespace {

// After a replace that took the file's old contents away from its name and left the new ones
// under the temporary name, the temporary file holds the only copy: it is moved into place, and
// when that fails too it stays where it is.
bool MoveIntoPlace(IReplaceSteps& steps) {
  for (;;) {
    const StepResult moved = steps.MoveTemporaryIntoPlace();
    if (moved == StepResult::Done) return true;
    if (moved == StepResult::Failed || moved == StepResult::NotInPlace || !steps.WaitBeforeRetry()) return false;
  }
}

}  // namespace

bool ReplaceFileContents(IReplaceSteps& steps, std::string_view bytes) {
  if (steps.FileIsReadOnly()) return false;
  const bool exists = steps.FileExists();
  for (;;) {
    const StepResult created = steps.CreateTemporary();
    if (created == StepResult::Done) break;
    if (created == StepResult::Failed || created == StepResult::NotInPlace) return false;
    if (exists) {
      const StepResult inPlace = steps.WriteInPlace(bytes);
      if (inPlace == StepResult::Done) return true;
      if (inPlace != StepResult::Locked) return false;
    } else if (created == StepResult::Denied) {
      return false;
    }
    if (!steps.WaitBeforeRetry()) return false;
  }
  if (steps.WriteTemporary(bytes) != StepResult::Done) {
    steps.DiscardTemporary();
    return false;
  }
  StepResult replaced = StepResult::Failed;
  for (;;) {
    // The file is not read-only, so a refusal here may be a lock too: a file held without delete
    // sharing refuses to be replaced with "access denied" as often as with a sharing violation.
    replaced = steps.ReplaceWithTemporary();
    if (replaced == StepResult::Done) return true;
    if (replaced == StepResult::NotInPlace) return MoveIntoPlace(steps);
    if (replaced == StepResult::Failed || !steps.WaitBeforeRetry()) break;
  }
  steps.DiscardTemporary();
  // Refused to the end: a folder where the user may write files but not delete them (Write
  // without Modify permission) takes new files and refuses every replace. The file itself can
  // still be written where it is, as the profile functions write it.
  // The time for retries is spent by now: a hold on the file itself ends the write.
  if (exists && replaced == StepResult::Denied) return steps.WriteInPlace(bytes) == StepResult::Done;
  return false;
}

}  // namespace kelvash::platform
