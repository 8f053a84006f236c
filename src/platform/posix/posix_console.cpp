/*
 * Passes on the standard C++ streams as they are, with no conversion of the text.
 */
#include <unistd.h>

#include <iostream>

#include "platform/console.h"

namespace kelvash::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::ostream& TextStdout() { return std::cout; }
std::ostream& TextStderr() { return std::cerr; }

}  // namespace kelvash::platform
