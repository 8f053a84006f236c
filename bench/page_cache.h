#pragma once
// How much of a file the system's file cache holds, and dropping it from there.

#include <string>

namespace kelvash::bench {

// Writes out any changed pages of the file, then asks the system to drop all its cached pages.
// Throws std::runtime_error when the file cannot be opened.
void EvictFromCache(const std::string& path);

// The share of the file's pages now in the cache, from 0 to 1 (mincore over a mapping of it).
double CachedFraction(const std::string& path);

}  // namespace kelvash::bench
