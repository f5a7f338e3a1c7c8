#pragma once
// Union and difference of outline paths under the non-zero fill rule, done
// by Clipper on flattened copies; the parts of the result that run along a
// source curve are rebuilt as exact sub-curves of it, so curves survive.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/outline_path.h"

namespace tv {

// Clipper's integer grid: 1/1024 unit is far below anything drawn, and
// ±1e12 units keep its products inside its 128-bit range.
inline constexpr double clipper_scale = 1024.0;
inline constexpr double clipper_limit = 1e12;

// Whether Clipper can take the point: finite and within ±clipper_limit.
inline bool clipper_accepts(Point p) {
  return p.x >= -clipper_limit && p.x <= clipper_limit && p.y >= -clipper_limit && p.y <= clipper_limit;
}

enum class BoolOp : std::uint8_t {
  Union,       // covered by either operand
  Difference,  // covered by the first operand and not by the second
};

// The closed boundary contours of the result, in Clipper's order and
// direction; none when a point is not finite or beyond ±1e12 units, or when
// Clipper reports an error or throws.
std::optional<std::vector<OutlinePath>> boolean_paths(const OutlinePath& a, const OutlinePath& b,
                                                      BoolOp op);

}  // namespace tv
