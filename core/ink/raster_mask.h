#pragma once
// Coverage masks of outline paths: one byte per grid cell, 1 inside under
// the non-zero rule, 0 outside, no anti-aliasing. Fitting compares the mask
// of a polygon with that of the curves fitted to it.

#include <cstdint>
#include <span>
#include <vector>

#include "core/model/outline_path.h"

namespace tv {

// `width` columns, one row per entry of `rows` (its y in font units);
// column 0 starts at x = `x0`, `scale` columns per unit. A cell is set when
// its centre is inside. Row r is bytes r·width … r·width + width − 1.
// Every value must be finite.
std::vector<std::uint8_t> rasterize_path(const OutlinePath& path, std::size_t width,
                                         std::span<const double> rows, double x0, double scale);

}  // namespace tv
