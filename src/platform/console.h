#pragma once
// Small facts about the process's standard streams.

#include <ostream>

namespace kelvash::platform {

bool StderrIsTerminal();

// Standard output and error for UTF-8 text. A Windows console gets it as whole lines of UTF-16,
// whatever the console's code page; a file or pipe gets the bytes as they are.
std::ostream& TextStdout();
std::ostream& TextStderr();

}  // namespace kelvash::platform
