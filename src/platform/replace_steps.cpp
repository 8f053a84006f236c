#include "platform/replace_steps.h"

namespace kelvash::platform {

bool ReplaceFileContents(IReplaceSteps& steps, std::string_view bytes) {
  if (steps.FileIsReadOnly()) return false;
  const bool exists = steps.FileExists();
  for (;;) {
    const StepResult created = steps.CreateTemporary();
    if (created == StepResult::Done) break;
    if (created == StepResult::Failed) return false;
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
  for (;;) {
    // The file is not read-only, so a refusal here is a lock too: a file held without delete
    // sharing refuses to be replaced with "access denied" as often as with a sharing violation.
    const StepResult replaced = steps.ReplaceWithTemporary();
    if (replaced == StepResult::Done) return true;
    if (replaced == StepResult::Failed || !steps.WaitBeforeRetry()) {
      steps.DiscardTemporary();
      return false;
    }
  }
}

}  // namespace kelvash::platform
