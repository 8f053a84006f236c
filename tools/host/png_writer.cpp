/*
 * Turns RGB pixels into a complete PNG in memory and can write it to a file. EncodePng lays out
 * the scanlines, Deflate packs them through a BitWriter, and the result goes into a zlib stream
 * whose checksum covers the unpacked bytes. Chunk then frames each part with its length and CRC.
 * Wrong sizes and failed writes are reported by exceptions.
 */
#include "png_writer.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace kelvash::tools {

namespace {

// Returns the running value without the final inversion, which Chunk applies.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Eight steps, one per bit: for i = 128, seven shifts leave 1 and the eighth gives
      // 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Most significant byte first, as PNG and the zlib checksum need: 640 becomes 00 00 02 80.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts only `data`, while the CRC covers the type and the data. `type` must have four
// characters.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc32(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// Deflate with the fixed Huffman codes. Screenshots are mostly runs of one colour and rows like
// the row above, so two match distances do nearly all the work: one pixel back, and one row up.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(std::uint32_t code, int length) {  // Huffman codes go most significant bit first
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  std::vector<std::uint8_t> Finish() {
    // Unused high bits of the last byte stay zero. The buffer is moved out, so this is the
    // writer's last call.
    if (used_ > 0) out_.push_back(current_);
    return std::move(out_);
  }

 private:
  void Bit(std::uint32_t bit) {
    current_ = static_cast<std::uint8_t>(current_ | (bit << used_));
    if (++used_ == 8) {
      out_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  std::vector<std::uint8_t> out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// The fixed code has four ranges: 65 is 0x71 in 8 bits, 200 is 0x1C8 in 9, and 256 is seven zero
// bits.
void LiteralOrLength(BitWriter& w, unsigned symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768, or the searches run off the tables.
// Each takes the largest base that fits and sends the rest as extra bits: length 20 is symbol 269
// (base 19) plus 1 in two bits; distance 1921 is code 21 (base 1537) plus 384 in nine.
void Match(BitWriter& w, unsigned length, unsigned distance) {
  static const unsigned kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const unsigned kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static const unsigned kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const unsigned kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  unsigned l = 28;
  while (kLengthBase[l] > length) --l;
  LiteralOrLength(w, 257 + l);
  w.Bits(length - kLengthBase[l], static_cast<int>(kLengthExtra[l]));
  unsigned d = 29;
  while (kDistanceBase[d] > distance) --d;
  w.Code(d, 5);
  w.Bits(distance - kDistanceBase[d], static_cast<int>(kDistanceExtra[d]));
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data, std::size_t rowBytes) {
  BitWriter w;
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed codes
  const std::size_t distances[] = {3, rowBytes};
  for (std::size_t i = 0; i < data.size();) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    for (const std::size_t d : distances) {
      // A match cannot reach before the data or beyond deflate's 32768-byte window, so very wide
      // images use only the one-pixel distance.
      if (d > i || d > 32768) continue;
      // The match may run past its own distance: after one pixel, a run of the same colour is
      // copied from bytes the decoder has just produced.
      std::size_t n = 0;
      while (n < 258 && i + n < data.size() && data[i + n] == data[i + n - d]) ++n;
      // On a tie the first distance, one pixel back, is kept.
      if (n > bestLength) {
        bestLength = n;
        bestDistance = d;
      }
    }
    if (bestLength >= 3) {
      Match(w, static_cast<unsigned>(bestLength), static_cast<unsigned>(bestDistance));
      i += bestLength;
    } else {
      LiteralOrLength(w, data[i]);
      ++i;
    }
  }
  LiteralOrLength(w, 256);  // end of block
  return w.Finish();
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    throw std::invalid_argument("image size does not match its pixels");
  }
  // Raw scanlines, each with filter byte 0.
  std::vector<std::uint8_t> raw;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y));
    raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // Each raw row has a filter byte in front, so the same column one row up is stride + 1 bytes
  // back.
  const std::vector<std::uint8_t> packed = Deflate(raw, stride + 1);
  z.insert(z.end(), packed.begin(), packed.end());
  // Adler-32 over the raw bytes, filter bytes included; a single zero byte would give a = 1 and b
  // = 1.
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, no filter, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

void WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  // Encoding comes before opening the file, so a size error leaves an existing file untouched.
  const auto png = EncodePng(width, height, rgb);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open shows up here too, since writing to an unopened stream leaves it in a failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace kelvash::tools
