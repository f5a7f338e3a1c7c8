#pragma once

#include <cstdint>
#include <vector>

namespace tv {

// A placed raster image. The bytes are kept as read; nothing checks that
// they are a PNG or that `w` and `h` agree with them.
struct ScanImage {
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  std::vector<std::uint8_t> png;
  double x = 0.0;
  double y = 0.0;
  double scale = 0.0;

  bool operator==(const ScanImage&) const = default;
};

}  // namespace tv
