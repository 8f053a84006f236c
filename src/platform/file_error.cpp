/*
 * Joins the operation, the path and the system's reason into the one message what() returns, and
 * keeps the three separately for callers that need just one.
 */
#include "platform/file_system.h"

#include <utility>

namespace kelvash::platform {

namespace {
std::string Describe(FileError::Operation op, const std::string& path, const std::string& reason) {
  std::string text = op == FileError::Operation::Open   ? "Cannot open file \""
                     : op == FileError::Operation::Read ? "Cannot read file \""
                     : op == FileError::Operation::Write ? "Cannot write file \""
                                                         : "Cannot create folder \"";
  text += path;
  text += "\". ";
  text += reason;
  return text;
}
}  // namespace

// The base class is initialised before the members, so Describe still reads path and reason whole;
// the moves come after.
FileError::FileError(Operation op, std::string path, std::string reason)
    : std::runtime_error(Describe(op, path, reason)),
      op_(op),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace kelvash::platform
