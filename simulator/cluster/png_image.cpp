/*
 * Holds an RGB pixel buffer that can be painted with clipped rectangles, and turns it into the
 * bytes of a PNG. encode_png lays out the scanlines, wraps them in a zlib stream and passes that
 * to put_chunk, which frames it with a length and a CRC. The pixel data is stored uncompressed, so
 * the result is slightly larger than the buffer itself.
 */
#include "simulator/cluster/png_image.hpp"

#include <algorithm>
#include <array>

namespace tarvel::sim::cluster {
namespace {

// Each entry is one byte value after eight shift steps with the reflected polynomial. For n = 128,
// seven plain shifts leave 1, and the eighth yields 0xEDB88320.
std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
    table[n] = c;
  }
  return table;
}

void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> static_cast<unsigned>(shift)) & 0xFFU));
  }
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
  // The length counts only the data, while the CRC also covers the four type bytes.
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, crc32(body));
}

}  // namespace

RgbImage::RgbImage(int w, int h)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}

void RgbImage::fill_rect(int x, int y, int w, int h, std::uint32_t rgb) {
  // Clips to the image, so x = -2 with w = 5 paints columns 0 to 2.
  for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
    for (int col = std::max(0, x); col < std::min(width, x + w); ++col) {
      const auto at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(col)) *
                      3;
      pixels[at] = static_cast<std::uint8_t>(rgb >> 16U);
      pixels[at + 1] = static_cast<std::uint8_t>(rgb >> 8U);
      pixels[at + 2] = static_cast<std::uint8_t>(rgb);
    }
  }
}

// Inverting on entry and exit lets a caller continue a sum: crc32(b, crc32(a)) equals crc32(a +
// b).
std::uint32_t crc32(const std::string& data, std::uint32_t crc) {
  static const auto table = make_crc_table();
  crc = ~crc;
  for (const char ch : data) {
    crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFFU] ^ (crc >> 8U);
  }
  return ~crc;
}

std::string encode_png(const RgbImage& image) {
  // Raw scanlines, each led by filter type 0.
  std::string raw;
  const auto row_bytes = static_cast<std::size_t>(image.width) * 3;
  for (int row = 0; row < image.height; ++row) {
    raw.push_back('\0');
    const auto* first = image.pixels.data() + static_cast<std::size_t>(row) * row_bytes;
    raw.append(reinterpret_cast<const char*>(first), row_bytes);
  }
  // zlib stream of stored deflate blocks.
  std::string z = {'\x78', '\x01'};
  std::size_t pos = 0;
  // The body runs once even for empty input, because the stream needs a final block. 70,000 bytes
  // become blocks of 65,535 and 4,465, and only the second carries the last flag.
  do {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + len == raw.size();
    z.push_back(last ? '\x01' : '\x00');
    z.push_back(static_cast<char>(len & 0xFFU));
    z.push_back(static_cast<char>((len >> 8U) & 0xFFU));
    z.push_back(static_cast<char>(~len & 0xFFU));
    z.push_back(static_cast<char>((~len >> 8U) & 0xFFU));
    z.append(raw, pos, len);
    pos += len;
  } while (pos < raw.size());
  // Adler-32 over the raw scanlines, without the block headers.
  std::uint32_t a = 1, b = 0;
  for (const char ch : raw) {
    a = (a + static_cast<std::uint8_t>(ch)) % 65521U;
    b = (b + a) % 65521U;
  }
  put_u32(z, (b << 16U) | a);

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(image.width));
  put_u32(header, static_cast<std::uint32_t>(image.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit, RGB, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", z);
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace tarvel::sim::cluster
