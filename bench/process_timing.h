#pragma once
// Runs a program as a whole process, its output thrown away, and times it from start to exit.

#include <string>
#include <vector>

namespace kelvash::bench {

// Wall-clock seconds from the spawn to the exit. Throws std::runtime_error when the program
// cannot be started or does not exit with status 0.
double TimeProcess(const std::vector<std::string>& argv);

// The folder of the running executable, with a final '/'.
std::string ExecutableFolder();

}  // namespace kelvash::bench
