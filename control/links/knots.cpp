#include "control/links/knots.h"

#include <algorithm>
#include <cmath>

namespace tv {
namespace {

constexpr double kShortestStretch = 0.5;
constexpr double kProbeOffset = 0.75;

// Whether white lies beside vertex i of the stretch, within the probe
// offset on either side of the contour there.
bool white_beside(const std::vector<Point>& vertices, std::size_t i, Point after,
                  const FlatOutline& first, const FlatOutline& second) {
  const Point m = vertices[i];
  const Point next = i + 1 < vertices.size() ? vertices[i + 1] : after;
  Point d = next - m;
  const double len = length(d);
  if (len >= 1e-12) d = d * (1.0 / len);
  const Point n = Point{-d.y, d.x} * kProbeOffset;
  return !inside_union(m + n, first, second) || !inside_union(m - n, first, second);
}

double distance_to_edges(Point v, const std::vector<WindowSegment>& edges) {
  double best = kKnotReach;
  for (const WindowSegment& e : edges) best = std::min(best, length(v - nearest_on_edge(v, e.start, e.end)));
  return best;
}

}  // namespace

std::optional<JoinKnot> classify_join_side(const std::vector<Polyline>& this_side,
                                           const std::vector<Polyline>& other_side,
                                           std::vector<ContourCrossing> crossings,
                                           double knot_scale, const FlatOutline& first,
                                           const FlatOutline& second) {
  std::optional<JoinKnot> knot;
  std::stable_sort(crossings.begin(), crossings.end(),
                   [](const ContourCrossing& a, const ContourCrossing& b) {
                     if (a.polyline != b.polyline) return a.polyline < b.polyline;
                     return a.arc < b.arc;
                   });
  std::vector<Point> vertices;
  for (std::size_t run = 0; run < crossings.size();) {
    std::size_t run_end = run;
    while (run_end < crossings.size() && crossings[run_end].polyline == crossings[run].polyline)
      ++run_end;
    const std::size_t n = run_end - run;
    const std::size_t index = crossings[run].polyline;
    if (n >= 2 && index < this_side.size()) {
      const Polyline& pl = this_side[index];
      const ArcLengths arcs = cumulative_lengths(pl);
      for (std::size_t i = 0; i < n; ++i) {
        const bool wraps = i + 1 == n;
        const ContourCrossing& ci = crossings[run + i];
        const ContourCrossing& cj = crossings[run + (wraps ? 0 : i + 1)];
        const double stretch = wraps ? arcs.perimeter - ci.arc + cj.arc : cj.arc - ci.arc;
        if (!(stretch > kShortestStretch && stretch <= knot_scale)) continue;
        // In contour order: the stretch that wraps past point 0 runs from
        // the end of the polyline on into its start.
        vertices.clear();
        if (wraps) {
          for (std::size_t k = 0; k < pl.size(); ++k)
            if (arcs.at[k] > ci.arc) vertices.push_back(pl[k]);
          for (std::size_t k = 0; k < pl.size(); ++k)
            if (arcs.at[k] < cj.arc) vertices.push_back(pl[k]);
        } else {
          for (std::size_t k = 0; k < pl.size(); ++k)
            if (arcs.at[k] > ci.arc && arcs.at[k] < cj.arc) vertices.push_back(pl[k]);
        }
        // The stretch shows when white lies beside its middle vertex.
        if (vertices.empty() ||
            !white_beside(vertices, vertices.size() / 2, cj.point, first, second))
          continue;
        Box box = point_box(vertices.front());
        for (Point v : vertices) box = include(box, v);
        const std::vector<WindowSegment> near =
            segments_in_window(other_side, inflate(box, kKnotReach));
        // Its depth is read only where it shows: a vertex of the stretch
        // buried in ink stands off the other outline unseen.
        for (std::size_t i = 0; i < vertices.size(); ++i) {
          const double depth = distance_to_edges(vertices[i], near);
          if (knot && depth <= knot->depth) continue;
          if (!white_beside(vertices, i, cj.point, first, second)) continue;
          knot = JoinKnot{depth, vertices[i]};
        }
      }
    }
    run = run_end;
  }
  return knot;
}

}  // namespace tv
