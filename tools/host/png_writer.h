#pragma once
// A minimal PNG encoder for screenshots: 8-bit RGB, one IDAT of stored (uncompressed) deflate
// blocks. Larger than a compressed PNG, but small enough for a window and needs no library.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvash::tools {

// `rgb` holds height rows of width pixels, 3 bytes each, top row first.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);
void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace kelvash::tools
