#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An 8-bit RGBA picture, rows from the top.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  // The pixel at (x, y) counted from the top-left; {0, 0, 0, 0} outside.
  struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
  };
  Pixel At(int x, int y) const;
};

// Writes the picture as a PNG file; false with the reason when it cannot.
bool WritePng(const std::string& path, const RgbaImage& image, std::string& error);
// Reads a PNG file of any colour type into RGBA; false with the reason for a missing, broken or
// oversized file (beyond 16384 pixels a side).
bool ReadPng(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace platform
