#pragma once
// Union and difference of outline paths under the non-zero fill rule, done
// by Clipper on flattened copies; the parts of the result that run along a
// source curve are rebuilt as exact sub-curves of it, so curves survive.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/outline_path.h"

namespace tv {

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
