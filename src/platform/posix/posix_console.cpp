#include <unistd.h>

#include "platform/console.h"

namespace kelvash::platform {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void SetStdoutBinary() {}

}  // namespace kelvash::platform
