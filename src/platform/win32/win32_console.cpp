#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/console.h"

namespace kelvash::platform {

bool StderrIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void SetStdoutBinary() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace kelvash::platform
