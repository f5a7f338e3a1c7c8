#pragma once
// Douglas–Peucker thinning of closed polygons, used before curves are fitted
// to a silhouette.

#include <span>
#include <vector>

#include "core/geom/point.h"

namespace tv {

// The polygon (implicitly closed, first point not repeated) with every run
// that strays no more than `tolerance` from its chord collapsed to it. It is
// first cut at the point farthest from its first point; polygons of three
// points or fewer come back unchanged. Points must be finite, the tolerance
// not negative.
std::vector<Point> simplify_polygon(std::span<const Point> points, double tolerance);

// Appends the kept points of an open run, all but its last one.
void simplify_run(std::span<const Point> run, double tolerance, std::vector<Point>& out);

}  // namespace tv
