/*
 * Reads whole paths as runs of Bezier segments, and builds or maps paths element by element.
 * Bounds and area both go through path_segments, so they see the line that a Close adds. The
 * spline functions write quadratic elements into a path, and the transforms touch only the points
 * that a verb uses.
 */
#include "core/geom/path.h"

#include <algorithm>

namespace tv {

std::vector<BezierSegment> path_segments(const OutlinePath& path) {
  std::vector<BezierSegment> out;
  Point current{};
  Point start{};
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        current = start = e.pts[0];
        break;
      case PathVerb::Line:
        out.push_back(BezierSegment::line(current, e.pts[0]));
        current = e.pts[0];
        break;
      case PathVerb::Quad:
        out.push_back(BezierSegment::quad(current, e.pts[0], e.pts[1]));
        current = e.pts[1];
        break;
      case PathVerb::Cubic:
        out.push_back(BezierSegment::cubic(current, e.pts[0], e.pts[1], e.pts[2]));
        current = e.pts[2];
        break;
      case PathVerb::Close:
        if (current != start) out.push_back(BezierSegment::line(current, start));
        // Elements that follow a Close without a Move continue from the subpath's start.
        current = start;
        break;
    }
  }
  return out;
}

std::optional<Box> path_bounds(const OutlinePath& path) {
  std::optional<Box> box;
  for (const BezierSegment& s : path_segments(path)) {
    const Box b = segment_bounds(s);
    // The first box is taken as it is; joining it to a default box could pull in a place the path
    // never visits.
    box = box ? join(*box, b) : b;
  }
  return box;
}

double path_signed_area(const OutlinePath& path) {
  double sum = 0.0;
  // The sum is an enclosed area only for closed subpaths, as path_segments adds no line home
  // without a Close.
  for (const BezierSegment& s : path_segments(path)) sum += signed_area(s);
  return sum;
}

void quad_spline_to(OutlinePath& path, std::span<const Point> controls, Point end) {
  if (controls.empty()) {
    path.line_to(end);
    return;
  }
  // Each control but the last ends its curve halfway to the next. Controls (0,10) and (10,10) with
  // end (10,0) give one curve ending at (5,10) and a second ending at (10,0).
  for (std::size_t j = 0; j + 1 < controls.size(); ++j) {
    path.quad_to(controls[j], (controls[j] + controls[j + 1]) * 0.5);
  }
  path.quad_to(controls.back(), end);
}

void append_closed_quad_spline(OutlinePath& path, std::span<const Point> controls) {
  if (controls.empty()) return;
  // The contour starts at the implied point between the last control point and the first.
  const Point start = (controls.back() + controls.front()) * 0.5;
  path.move_to(start);
  // Ending on the very value the contour began with leaves no gap for Close to bridge. A single
  // control point gives one curve whose three points coincide.
  quad_spline_to(path, controls, start);
  path.close();
}

namespace {

// How many entries of pts a verb uses; the transforms leave the rest alone.
std::size_t point_count(PathVerb v) {
  switch (v) {
    case PathVerb::Move:
    case PathVerb::Line:
      return 1;
    case PathVerb::Quad:
      return 2;
    case PathVerb::Cubic:
      return 3;
    case PathVerb::Close:
      return 0;
  }
  return 0;
}

}  // namespace

void transform_path(OutlinePath& path, const Affine& m) {
  for (PathElement& e : path.elements) {
    for (std::size_t i = 0; i < point_count(e.verb); ++i) e.pts[i] = apply(m, e.pts[i]);
  }
}

void append_transformed(OutlinePath& to, const OutlinePath& from, const Affine& m) {
  // Growing by half at least: a glyph of many components appends many small
  // paths, and reserving each exactly would copy the whole path each time.
  const std::size_t needed = to.elements.size() + from.elements.size();
  // With capacity 100, 90 elements present and 20 to add, 110 are needed and 150 are reserved.
  if (needed > to.elements.capacity()) {
    to.elements.reserve(std::max(needed, to.elements.capacity() + to.elements.capacity() / 2));
  }
  for (const PathElement& e : from.elements) {
    PathElement t = e;
    for (std::size_t i = 0; i < point_count(e.verb); ++i) t.pts[i] = apply(m, e.pts[i]);
    to.elements.push_back(t);
  }
}

}  // namespace tv
