#pragma once
// Geometry of whole outline paths: their segments, bounds, area and
// transformation.

#include <optional>
#include <span>
#include <vector>

#include "core/geom/affine.h"
#include "core/geom/bezier.h"
#include "core/geom/box.h"
#include "core/model/outline_path.h"

namespace tv {

// The drawn segments of a path, in order. A close element adds the straight
// line back to its subpath's start unless the current point is already
// there; elements before any move start from (0, 0).
std::vector<BezierSegment> path_segments(const OutlinePath& path);

// The smallest box holding every segment, curve extremes included; none for
// a path without segments.
std::optional<Box> path_bounds(const OutlinePath& path);

// The sum of the signed areas of the segments.
double path_signed_area(const OutlinePath& path);

// A run of quadratic curves from the current point to `end`, as TrueType
// outlines write them: between two consecutive control points lies an
// implied on-curve point halfway. No control point gives a line.
void quad_spline_to(OutlinePath& path, std::span<const Point> controls, Point end);

// A closed contour made only of control points, every on-curve point
// implied; nothing for no point.
void append_closed_quad_spline(OutlinePath& path, std::span<const Point> controls);

// Every point of every element mapped by `m`, in place.
void transform_path(OutlinePath& path, const Affine& m);

// Appends the elements of `from`, every point mapped by `m`.
void append_transformed(OutlinePath& to, const OutlinePath& from, const Affine& m);

}  // namespace tv
