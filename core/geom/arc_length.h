#pragma once
// Lengths along Bézier segments, to a stated accuracy.

#include "core/geom/bezier.h"

namespace tv {

// The length of the curve, within `accuracy` font units (lines exactly).
double arc_length(const BezierSegment& s, double accuracy);

// The length of the part of the curve from parameter 0 to `t`.
double arc_length_to(const BezierSegment& s, double t, double accuracy);

}  // namespace tv
