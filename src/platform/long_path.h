#pragma once
// The long-path form of a full Windows path ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// which the file functions take beyond the usual limit of 260 characters. A settings file or a
// page whose own path fits that limit can still have a temporary file beside it that does not.
// Kept apart from the Windows layer so that its cases can be tried on any system; UTF-8 here.

#include <string>
#include <string_view>

namespace kelvash::platform {

// `fullPath` must already be full and in the system's form (backslashes, no "." or ".." parts),
// as GetFullPathNameW gives it: the long form turns off that normalisation. A path already in a
// "\\?\" or "\\.\" form, or one that is not full, is returned as it is.
std::string LongPathForm(std::string_view fullPath);

}  // namespace kelvash::platform
