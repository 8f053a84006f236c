/*
 * Encodes generated RGB images, decodes the PNG bytes with an independent chunk walk and zlib, and
 * compares the pixels with the input. The decoder checks the container on the way, so a wrong
 * checksum or size is reported apart from a wrong pixel.
 */
#include "png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>

namespace kelvash::tools {
namespace {

// PNG stores its integers most significant byte first.
std::uint32_t Big32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Reads back what EncodePng wrote: every chunk's CRC, the header, and the pixels through zlib.
std::vector<std::uint8_t> DecodeRgb(const std::vector<std::uint8_t>& png, int width, int height) {
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  std::vector<std::uint8_t> idat;
  for (std::size_t at = 8; at < png.size();) {
    const std::uint32_t n = Big32(&png[at]);
    const std::uint8_t* type = &png[at + 4];
    // The checksum covers the four type bytes and the data but not the length, hence n + 4 bytes
    // starting at the type.
    EXPECT_EQ(crc32(0, type, n + 4), Big32(&png[at + 8 + n]));
    if (std::memcmp(type, "IHDR", 4) == 0) {
      EXPECT_EQ(Big32(type + 4), static_cast<std::uint32_t>(width));
      EXPECT_EQ(Big32(type + 8), static_cast<std::uint32_t>(height));
    }
    if (std::memcmp(type, "IDAT", 4) == 0) idat.insert(idat.end(), type + 4, type + 4 + n);
    // Length, type and checksum take 4 bytes each around the n data bytes.
    at += 12 + n;
  }
  // Each row is one filter byte and three bytes per pixel: 300 by 40 gives 40 * 901 = 36040 bytes.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(size, raw.size());
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * (1 + 3 * static_cast<std::size_t>(width));
    // Filter type 0 leaves the row's bytes unchanged, so they can be copied as pixels without
    // undoing a prediction.
    EXPECT_EQ(raw[row], 0);
    rgb.insert(rgb.end(), raw.begin() + static_cast<std::ptrdiff_t>(row + 1),
               raw.begin() + static_cast<std::ptrdiff_t>(row + 1 + 3 * static_cast<std::size_t>(width)));
  }
  return rgb;
}

TEST(PngWriter, ImagesReadBackPixelForPixel) {
  struct Case {
    int width, height;
    std::function<std::uint8_t(int x, int y, int channel)> pixel;
  };
  const Case cases[] = {
      {1, 1, [](int, int, int c) { return static_cast<std::uint8_t>(40 * c); }},
      {300, 40, [](int x, int y, int c) { return static_cast<std::uint8_t>((x / 50 + y / 10 + c) % 3 * 100); }},
      {97, 61, [](int x, int y, int c) { return static_cast<std::uint8_t>((x * 31 + y * 17 + c * 7) & 0xFF); }},
      {700, 3, [](int, int, int) { return std::uint8_t{200}; }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) rgb.push_back(c.pixel(x, y, ch));
      }
    }
    const auto png = EncodePng(c.width, c.height, rgb);
    EXPECT_EQ(DecodeRgb(png, c.width, c.height), rgb) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace kelvash::tools
