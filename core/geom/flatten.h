#pragma once
// Outlines flattened into closed polylines that remember, edge by edge, the
// curve segment and parameter range they came from, and the point tests
// made on them: edges in a window, arc lengths, nonzero winding, and the
// true tangent of an edge.

#include <cstddef>
#include <utility>
#include <vector>

#include "core/geom/bezier.h"
#include "core/geom/box.h"
#include "core/geom/point.h"
#include "core/model/outline_path.h"

namespace tv {

// Closed: the edge from the last point back to point 0 is implicit.
using Polyline = std::vector<Point>;

// Where one edge of a polyline came from: `segment` is the source segment
// (a line for straight and closing edges), t0..t1 the range it covers.
struct SegmentOrigin {
  BezierSegment segment;
  double t0 = 0.0;
  double t1 = 1.0;

  bool operator==(const SegmentOrigin&) const = default;
};

struct FlatOutline {
  std::vector<Polyline> polylines;  // each of at least three points
  std::vector<std::vector<SegmentOrigin>> origins;  // one per edge, per polyline
};

// One edge chosen by a window: its ends and where it is in its outline.
struct WindowSegment {
  Point start;
  Point end;
  std::size_t polyline = 0;
  std::size_t edge = 0;
};

struct ArcLengths {
  std::vector<double> at;  // from point 0 to each point
  double perimeter = 0.0;  // closing edge included
};

// Every curve gives between 1 and 64 edges, as many as keep the chord within
// about `tolerance` of the curve. Contours of fewer than three distinct
// points are dropped; an open contour is closed.
FlatOutline flatten_outline(const OutlinePath& path, double tolerance);

// The edges whose bounding box meets `window` (borders count), in outline
// order, closing edges included.
std::vector<WindowSegment> segments_in_window(const std::vector<Polyline>& polylines,
                                              const Box& window);

ArcLengths cumulative_lengths(const Polyline& polyline);

// Nonzero-rule winding of all polylines together: a counter drawn the other
// way cancels its outer contour.
int winding_number(Point p, const std::vector<Polyline>& polylines);
// The same, over loose edges (each from its first point to its second) that
// together close: pieces of outlines cut near a place.
int winding_number(Point p, const std::vector<std::pair<Point, Point>>& edges);

// Inside either outline by the nonzero rule.
bool inside_union(Point p, const FlatOutline& first, const FlatOutline& second);

// The unit tangent of the source curve at parameter t (clamped to 0..1) of
// the edge; the chord's direction where the curve has none. The indices
// must be valid for the outline.
Point segment_tangent(const FlatOutline& outline, std::size_t polyline, std::size_t edge, double t);

// The point of the edge a..b nearest to p; a for an edge of (nearly) no
// length.
Point nearest_on_edge(Point p, Point a, Point b);

}  // namespace tv
