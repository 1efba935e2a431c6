/*
 * Builds an image, encodes it and walks the resulting PNG bytes chunk by chunk, recomputing each
 * checksum with the same crc32 that the first test pins to a known value.
 */
#include "simulator/cluster/png_image.hpp"

#include <gtest/gtest.h>

namespace tarvel::sim::cluster {
namespace {

std::uint32_t read_u32(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  // PNG stores integers high byte first; the unsigned cast stops bytes from 0x80 up being
  // sign-extended over the higher bits.
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8U) | static_cast<std::uint8_t>(data[at + i]);
  return value;
}

TEST(PngImage, Crc32MatchesTheStandardCheckValue) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926U);
}

TEST(PngImage, ChunksCarryValidLengthsAndChecksums) {
  RgbImage image(300, 250);  // raw data above 64 KiB: several stored blocks
  image.fill_rect(10, 10, 50, 50, 0xFF0000U);
  const std::string png = encode_png(image);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
  std::size_t at = 8;
  std::vector<std::string> types;
  while (at < png.size()) {
    const std::uint32_t length = read_u32(png, at);
    const std::string type = png.substr(at + 4, 4);
    // The checksum covers the type and the data, but not the length field.
    const std::string body = png.substr(at + 4, 4 + length);
    EXPECT_EQ(read_u32(png, at + 8 + length), crc32(body)) << type;
    types.push_back(type);
    if (type == "IHDR") {
      EXPECT_EQ(read_u32(png, at + 8), 300U);
      EXPECT_EQ(read_u32(png, at + 12), 250U);
    }
    // Length, type and checksum take 4 bytes each.
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

}  // namespace
}  // namespace tarvel::sim::cluster
