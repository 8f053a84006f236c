#pragma once
// Small facts about the process's standard streams.

namespace kelvash::platform {

bool StderrIsTerminal();
// Binary output must reach stdout byte for byte (no CR inserted before LF on Windows).
void SetStdoutBinary();

}  // namespace kelvash::platform
