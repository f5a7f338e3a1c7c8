#pragma once
// 2×3 affine matrices [a, b, c, d, e, f]: (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f). The same six doubles, in the same order, as
// a component's `xform`.

#include <array>

#include "core/geom/point.h"

namespace tv {

using Affine = std::array<double, 6>;
inline constexpr Affine identity_affine{1, 0, 0, 1, 0, 0};

inline Point apply(const Affine& m, Point p) {
  return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

// The matrix that applies `inner` first and `outer` second.
inline Affine compose(const Affine& outer, const Affine& inner) {
  return {outer[0] * inner[0] + outer[2] * inner[1],
          outer[1] * inner[0] + outer[3] * inner[1],
          outer[0] * inner[2] + outer[2] * inner[3],
          outer[1] * inner[2] + outer[3] * inner[3],
          outer[0] * inner[4] + outer[2] * inner[5] + outer[4],
          outer[1] * inner[4] + outer[3] * inner[5] + outer[5]};
}

}  // namespace tv
