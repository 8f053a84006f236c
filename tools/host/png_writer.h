#pragma once
// A minimal PNG encoder for screenshots: 8-bit RGB, one IDAT compressed with fixed-code deflate.
// Needs no library, and a window's screenshot still comes out at a few tens of kilobytes.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvash::tools {

// `rgb` holds height rows of width pixels, 3 bytes each, top row first.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace kelvash::tools
