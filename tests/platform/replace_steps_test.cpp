/*
 * Drives ReplaceFileContents without a disk: a scripted set of steps gives the answers, and the
 * test compares the return value and the exact order of the calls. Each row of the table holds one
 * queue of answers per step, the number of waits granted, and the expected log. A step takes the
 * next answer from its own queue each time it is called, so a retry can end differently from the
 * first try. The log is what shows that a temporary file was discarded, kept or moved.
 */
#include "platform/replace_steps.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace kelvash::platform {
namespace {

using R = StepResult;

// Steps that answer from a script and note what was asked of them.
class ScriptedSteps final : public IReplaceSteps {
 public:
  bool readOnly = false;
  bool exists = true;
  std::deque<R> create, writeTemporary, replace, inPlace, move;
  // Stands for the time limit in a countable form. With 1, two locked replaces give "replace wait
  // replace time-up".
  int waitsAllowed = 0;
  std::string log;

  // These two questions leave no mark in the log, so the cases do not fix how often or when they
  // are asked.
  bool FileIsReadOnly() override { return readOnly; }
  bool FileExists() override { return exists; }
  R CreateTemporary() override { return Take(create, "create "); }
  R WriteTemporary(std::string_view) override { return Take(writeTemporary, "write "); }
  R ReplaceWithTemporary() override { return Take(replace, "replace "); }
  void DiscardTemporary() override { log += "discard "; }
  R MoveTemporaryIntoPlace() override { return Take(move, "move "); }
  R WriteInPlace(std::string_view) override { return Take(inPlace, "in-place "); }
  // The refusal is logged as well, which tells a step given up for lack of time from one that
  // ended at once.
  bool WaitBeforeRetry() override {
    if (waitsAllowed == 0) {
      log += "time-up ";
      return false;
    }
    --waitsAllowed;
    log += "wait ";
    return true;
  }

 private:
  // The name is logged before the script is looked at, so a call without a prepared answer still
  // shows up and spoils the comparison.
  R Take(std::deque<R>& script, const char* name) {
    log += name;
    // Failed also makes sure that an unplanned step ends the work instead of reading from an empty
    // queue.
    if (script.empty()) return R::Failed;  // a step the case did not expect
    const R next = script.front();
    script.pop_front();
    return next;
  }
};

TEST(ReplaceFileContents, TakesTheStepsThatEachConditionCallsFor) {
  struct Case {
    const char* what;
    bool readOnly, exists;
    std::deque<R> create, writeTemporary, replace, inPlace;
    int waitsAllowed;
    bool written;
    std::string log;
    // Last and with a default, so rows that expect no move can leave it out. The queue is then
    // empty, and a move would be logged and fail.
    std::deque<R> move = {};
  };
  // The last answer to the replace decides what follows when time is up. Denied twice with one
  // wait goes on to "discard in-place", while Denied and then Locked stops after "discard",
  // because a lock says nothing about the folder's rights. Writing in place also needs a file that
  // exists. After NotInPlace no row has a "discard", since the temporary file then holds the only
  // copy under a known name.
  const Case cases[] = {
      {"the usual path", false, true, {R::Done}, {R::Done}, {R::Done}, {}, 5, true, "create write replace "},
      {"a new file", false, false, {R::Done}, {R::Done}, {R::Done}, {}, 5, true, "create write replace "},
      {"a read-only file fails at once", true, true, {}, {}, {}, {}, 5, false, ""},
      {"a brief lock on the replace is waited out", false, true, {R::Done}, {R::Done},
       {R::Locked, R::Denied, R::Done}, {}, 5, true, "create write replace wait replace wait replace "},
      {"a lock that outlasts the retries", false, true, {R::Done}, {R::Done}, {R::Locked, R::Locked}, {}, 1,
       false, "create write replace wait replace time-up discard "},
      {"any other replace failure ends at once", false, true, {R::Done}, {R::Done}, {R::Failed}, {}, 5, false,
       "create write replace discard "},
      {"a temporary file the disk cannot take", false, true, {R::Done}, {R::Failed}, {}, {}, 5, false,
       "create write discard "},
      {"a folder that takes no new file: the file is written in place", false, true, {R::Denied}, {}, {},
       {R::Done}, 5, true, "create in-place "},
      {"neither the folder nor the file can be written: at once", false, true, {R::Denied}, {}, {}, {R::Denied},
       5, false, "create in-place "},
      {"the file held while the folder takes no new file", false, true, {R::Denied, R::Done}, {R::Done},
       {R::Done}, {R::Locked}, 5, true, "create in-place wait create write replace "},
      {"a folder that takes no new file and no file yet: at once", false, false, {R::Denied}, {}, {}, {}, 5,
       false, "create "},
      {"a held folder entry with no file yet is waited out", false, false, {R::Locked, R::Done}, {R::Done},
       {R::Done}, {}, 5, true, "create wait create write replace "},
      {"any other failure to make the temporary file ends at once", false, true, {R::Failed}, {}, {}, {}, 5,
       false, "create "},
      // The old contents left the file's name and the new ones are only in the temporary file:
      // it is never discarded, and is moved into place.
      {"a replace that left the file's name empty: the temporary file is moved there", false, true, {R::Done},
       {R::Done}, {R::NotInPlace}, {}, 5, true, "create write replace move ", {R::Done}},
      {"... after a lock on the replace", false, true, {R::Done}, {R::Done}, {R::Locked, R::NotInPlace}, {}, 5,
       true, "create write replace wait replace move ", {R::Done}},
      {"... the move waits out a brief lock", false, true, {R::Done}, {R::Done}, {R::NotInPlace}, {}, 5, true,
       "create write replace move wait move ", {R::Locked, R::Done}},
      {"... a move that fails keeps the temporary file", false, true, {R::Done}, {R::Done}, {R::NotInPlace}, {}, 5,
       false, "create write replace move ", {R::Failed}},
      {"... and so does a move held past the retries", false, true, {R::Done}, {R::Done}, {R::NotInPlace}, {}, 1,
       false, "create write replace move wait move time-up ", {R::Locked, R::Locked}},
      // A folder where the user may write but not delete: every replace is refused.
      {"a replace refused to the end: the file is written in place", false, true, {R::Done}, {R::Done},
       {R::Denied, R::Denied}, {R::Done}, 1, true, "create write replace wait replace time-up discard in-place "},
      {"... a hold on the file itself once the time is spent ends it", false, true, {R::Done}, {R::Done},
       {R::Denied}, {R::Locked, R::Done}, 0, false, "create write replace time-up discard in-place "},
      {"... and a file that cannot be written either fails", false, true, {R::Done}, {R::Done}, {R::Denied},
       {R::Denied}, 0, false, "create write replace time-up discard in-place "},
      {"a replace last refused by a lock is not written in place", false, true, {R::Done}, {R::Done},
       {R::Denied, R::Locked}, {}, 1, false, "create write replace wait replace time-up discard "},
      {"a new file whose replace is refused: nothing to write in place", false, false, {R::Done}, {R::Done},
       {R::Denied}, {}, 0, false, "create write replace time-up discard "},
  };
  for (const Case& c : cases) {
    // Fresh for each row, because the queues are used up and the log grows as the steps run.
    ScriptedSteps steps;
    steps.readOnly = c.readOnly;
    steps.exists = c.exists;
    steps.create = c.create;
    steps.writeTemporary = c.writeTemporary;
    steps.replace = c.replace;
    steps.inPlace = c.inPlace;
    steps.move = c.move;
    steps.waitsAllowed = c.waitsAllowed;
    EXPECT_EQ(ReplaceFileContents(steps, "bytes"), c.written) << c.what;
    // Unused answers matter too: where the in-place queue is Locked, Done, the Done would turn a
    // second try into success, and a single "in-place" in the log shows that none was made.
    EXPECT_EQ(steps.log, c.log) << c.what;
  }
}

}  // namespace
}  // namespace kelvash::platform
