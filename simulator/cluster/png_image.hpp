#pragma once
// A minimal PNG encoder (8-bit RGB, stored deflate blocks) for the screenshots the
// simulated browsers take. Real PNG files that any viewer opens, without a zlib dependency.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvel::sim::cluster {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3, row by row

  RgbImage(int w, int h);
  void fill_rect(int x, int y, int w, int h, std::uint32_t rgb);
};

std::string encode_png(const RgbImage& image);
std::uint32_t crc32(const std::string& data, std::uint32_t crc = 0);

}  // namespace tarvel::sim::cluster
