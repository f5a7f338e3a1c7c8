#pragma once
// PNG files of 8-bit RGBA images: the screenshot and the window icon.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace tv {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4, rows from the top
};

// Creates or truncates the file and writes the image; the reason on failure.
Status write_png(const std::string& path, const RgbaImage& image);

// Decodes a PNG that is 8-bit RGBA; any other kind of image is refused.
Result<RgbaImage> decode_png_rgba(std::span<const std::uint8_t> bytes);

}  // namespace tv
