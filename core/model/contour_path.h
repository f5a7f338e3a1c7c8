#pragma once
// Conversions between model contours and outline paths, and the contour
// operations they need.

#include <cstddef>
#include <vector>

#include "core/geom/bezier.h"
#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

// One Bézier segment of a contour and the nodes it spans.
struct ContourSegment {
  BezierSegment curve;
  // Every off-curve node between start and end, in drawing order; a cubic
  // made from three or more of them uses only the first and the last.
  std::vector<std::size_t> off_curves;
  std::size_t start = 0;  // on-curve node where the segment starts
  std::size_t end = 0;    // on-curve node where it ends

  bool operator==(const ContourSegment&) const = default;
};

// The segments in drawing order. A closed contour starts at its first
// on-curve node and ends with an explicit closing segment; an open contour
// must start on-curve.
// A node of that kind at p, every other field at its default.
Node make_node(Point p, NodeKind kind);

std::vector<ContourSegment> contour_segments(const Contour& contour);

// Appends move, the segments and, for a closed contour, close; nothing for
// a contour with no on-curve node to start from.
void append_contour_path(const Contour& contour, OutlinePath& path);

// Contours drawn by the path; quadratics become cubics. Smooth flags are
// recomputed on the result.
std::vector<Contour> contours_from_path(const OutlinePath& path);

// Reverses the direction; each on-curve node takes the kind of the one
// after it, since a kind describes the segment that ends at its node.
void reverse_contour(Contour& contour);

// Recomputes `smooth` of the on-curve nodes next to a control point.
void update_smooth_flags(Contour& contour);

// Stable sort by the absolute area of each contour's outline, largest first.
void sort_contours_by_area(std::vector<Contour>& contours);

}  // namespace tv
