#pragma once
// A simple TrueType glyph (contours only) compiled to its `glyf` entry as
// the compiler compiles it: points rounded half up, the box of the rounded
// points, no instructions, the coordinates packed one point at a time in
// their shortest form with repeated flags run together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ufo/glif.h"

namespace tv {

struct CompiledOutline {
  std::string name;
  std::vector<std::uint8_t> data;        // the glyph's glyf entry, not padded
  std::vector<double> coordinates;       // x, y of every point, rounded
  std::vector<std::uint8_t> on_curve;    // 1 for an on-curve point, 0 off
  std::vector<std::uint16_t> end_points; // last point of each contour
};

// The glyph of these quadratic contours (each closed; "line" and "qcurve"
// points on the curve); none when it has no point or a number past what
// the format holds, which the compiler refuses with its own message.
std::optional<CompiledOutline> compile_simple_glyph(const std::vector<UfoContour>& contours);

}  // namespace tv
