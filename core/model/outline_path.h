#pragma once
// An outline as a list of path elements, the form in which every drawing,
// measuring and filling step takes outlines. Appending never merges, reorders
// or drops elements.

#include <array>
#include <cstdint>
#include <vector>

#include "core/geom/point.h"

namespace tv {

enum class PathVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

struct PathElement {
  PathVerb verb = PathVerb::Move;
  // Move, Line: pts[0]. Quad: control pts[0], end pts[1].
  // Cubic: controls pts[0], pts[1], end pts[2]. Close: none.
  std::array<Point, 3> pts{};

  bool operator==(const PathElement&) const = default;
};

struct OutlinePath {
  std::vector<PathElement> elements;

  void move_to(Point p) { elements.push_back({PathVerb::Move, {p, {}, {}}}); }
  void line_to(Point p) { elements.push_back({PathVerb::Line, {p, {}, {}}}); }
  void quad_to(Point c, Point p) { elements.push_back({PathVerb::Quad, {c, p, {}}}); }
  void cubic_to(Point c1, Point c2, Point p) {
    elements.push_back({PathVerb::Cubic, {c1, c2, p}});
  }
  void close() { elements.push_back({PathVerb::Close, {}}); }
  bool empty() const { return elements.empty(); }

  bool operator==(const OutlinePath&) const = default;
};

}  // namespace tv
