#pragma once
// PNG files of 8-bit RGBA images: the screenshot and the window icon.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace tv {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4, rows from the top
  // The file write_png writes for these pixels, when it was encoded while
  // they were drawn; empty otherwise.
  std::vector<std::uint8_t> png;
};

// The bytes write_png writes for a `width` × `height` image whose rows
// `row(y)` gives, in order from the top (it may wait until a row is drawn);
// empty on failure.
std::vector<std::uint8_t> encode_png_rows(int width, int height,
                                          const std::function<const std::uint8_t*(int)>& row);

// Creates or truncates the file and writes the image; the reason on failure.
Status write_png(const std::string& path, const RgbaImage& image);

// Decodes a PNG that is 8-bit RGBA; any other kind of image is refused.
Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> bytes);

}  // namespace tv
