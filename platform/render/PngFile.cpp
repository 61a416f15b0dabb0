/*
 * Reads and writes RGBA pictures as PNG through libpng. WritePng and ReadPng check their input,
 * own the open file and word the errors, while WriteRows and ReadRows make the libpng calls. On
 * the read path the signature is checked first, so libpng takes over a file already 8 bytes in.
 */
#include "platform/render/PngFile.h"

#include <cstdio>
#include <memory>

#include <png.h>

namespace platform {

namespace {
// Also the length of ReadPng's row table, so the limit given to libpng keeps each row index inside
// it.
constexpr png_uint_32 kMaxSide = 16384;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

RgbaImage::Pixel RgbaImage::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  // Four bytes per pixel, row by row: with width 3, pixel (1, 2) starts at (2 * 3 + 1) * 4 = 28.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return Pixel{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

namespace {

// The libpng parts: libpng reports failures by jumping back to setjmp, so these keep no
// object with a destructor of their own and report plain success.
bool WriteRows(std::FILE* file, const RgbaImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png leaves info null too, so one test covers both failures; the destroy call accepts a
  // null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in the calls below lands here with a non-zero value, so both structs are freed
  // on this one path.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 4);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// `rows` has room for the tallest picture allowed.
bool ReadRows(std::FILE* file, RgbaImage* image, png_bytep* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  // ReadPng has already consumed the 8 signature bytes, so libpng must not look for them again.
  png_set_sig_bytes(png, 8);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  // These conversions bring every colour type to 8-bit RGBA: palettes and low-bit grey are
  // expanded, 16-bit samples cut to 8, grey becomes RGB, and alpha 255 is added where the file has
  // none. The 4 bytes per pixel used below depend on it.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  image->width = static_cast<int>(w);
  image->height = static_cast<int>(h);
  image->pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image->pixels.data() + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const RgbaImage& image, std::string& error) {
  // Checked before fopen, because "wb" empties an existing file. A 2 x 3 picture must hold exactly
  // 24 bytes.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    return error = "no picture to write", false;
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return error = "cannot write " + path, false;
  if (!WriteRows(file.get(), image)) return error = "writing " + path + " failed", false;
  return true;
}

bool ReadPng(const std::string& path, RgbaImage& image, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return error = "cannot read " + path, false;
  png_byte header[8] = {};
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header || png_sig_cmp(header, 0, sizeof header) != 0)
    return error = path + " is not a PNG file", false;
  std::vector<png_bytep> rows(kMaxSide);
  if (!ReadRows(file.get(), &image, rows.data())) return error = path + " is a broken PNG file", false;
  return true;
}

}  // namespace platform
