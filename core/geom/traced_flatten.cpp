/*
 * Flattens each subpath into a ring of points that name their source segment and parameter index.
 * For each drawn element, add stores the segment, its parameter list and its points, in that
 * order; finish then ends the ring at a Move, a Close or the end of the path. Segments and
 * parameter ranges grow together, so one index serves both.
 */
#include "core/geom/traced_flatten.h"

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

// flatten_params, appended to `out`.
void append_flatten_params(const BezierSegment& s, double tolerance, std::vector<double>& out) {
  // Uniform steps from the bound on the second derivative: a chord of a
  // piece of parameter length h strays at most h²·max|B''|/8.
  double second = 0.0;
  const auto& p = s.pts;
  if (s.kind == SegmentKind::Quad) {
    second = 2.0 * length(p[0] - 2.0 * p[1] + p[2]);
  } else if (s.kind == SegmentKind::Cubic) {
    second = 6.0 * std::max(length(p[0] - 2.0 * p[1] + p[2]), length(p[1] - 2.0 * p[2] + p[3]));
  }
  std::size_t n = 1;
  // The floor keeps a zero or negative tolerance from dividing by zero or reaching the square root
  // as a negative number.
  const double tol = std::max(tolerance, 1e-6);
  if (second > 0.0 && std::isfinite(second)) {
    // With second = 400 and tol = 0.5, 400 / 4 is 100 and its root 10, so 10 pieces and 11
    // parameters.
    const double pieces = std::ceil(std::sqrt(second / (8.0 * tol)));
    n = static_cast<std::size_t>(std::clamp(pieces, 1.0, 4096.0));
  }
  for (std::size_t i = 0; i <= n; ++i) out.push_back(static_cast<double>(i) / static_cast<double>(n));
}

}  // namespace

std::vector<double> flatten_params(const BezierSegment& s, double tolerance) {
  std::vector<double> out;
  append_flatten_params(s, tolerance, out);
  return out;
}

TracedFlattening flatten_traced(const OutlinePath& path, double tolerance) {
  TracedFlattening out;
  TracedRing ring;
  Point current{};
  Point start{};
  auto finish = [&](bool closed) {
    ring.closed = closed;
    if (!ring.points.empty()) {
      // A ring whose segments came back to the start ends on its first point.
      if (ring.points.size() > 1 && ring.points.back().p == ring.points.front().p) {
        // The last point replaces the first, so the shared point is recorded as the end of the
        // final segment and not as index 0 of the first one.
        const TracedPoint last = ring.points.back();
        ring.points.pop_back();
        ring.points.front() = last;
      }
      if (!ring.points.empty()) out.rings.push_back(std::move(ring));
    }
    // The ring may have been moved from, and the next subpath needs it empty.
    ring = TracedRing{};
  };
  auto add = [&](const BezierSegment& s) {
    const auto seg = static_cast<std::uint32_t>(out.segments.size());
    out.segments.push_back(s);
    const std::size_t from = out.params.values.size();
    append_flatten_params(s, tolerance, out.params.values);
    const std::size_t count = out.params.values.size() - from;
    if (count == 2) {
      out.params.values.resize(from);  // {0, 1}, shared
      out.params.ranges.push_back({});
    } else {
      out.params.ranges.push_back({from, static_cast<std::uint32_t>(count)});
    }
    // This view may point into params.values, which must not grow while the loop below reads it.
    const std::span<const double> ts = out.params[seg];
    // Only a ring's first segment adds its start; later ones find it stored as the end of the
    // segment before.
    if (ring.points.empty()) ring.points.push_back({s.start(), seg, 0});
    for (std::size_t i = 1; i < ts.size(); ++i) {
      // The stored end point is used instead of an evaluated one, so rounding cannot defeat the
      // exact comparison with the start in finish.
      const Point q = i + 1 == ts.size() ? s.end() : point_at(s, ts[i]);
      ring.points.push_back({q, seg, static_cast<std::uint32_t>(i)});
    }
    current = s.end();
  };
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        finish(false);
        current = start = e.pts[0];
        break;
      case PathVerb::Line:
        add(BezierSegment::line(current, e.pts[0]));
        break;
      case PathVerb::Quad:
        add(BezierSegment::quad(current, e.pts[0], e.pts[1]));
        break;
      case PathVerb::Cubic:
        add(BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]));
        break;
      case PathVerb::Close:
        if (current != start) add(BezierSegment::line(current, start));
        finish(true);
        current = start;
        break;
    }
  }
  // Keeps a last subpath that has no Close; after a Close the ring is empty and nothing is added.
  finish(false);
  return out;
}

}  // namespace tv
