/*
 * Turns contours, which are lists of on-curve and off-curve nodes, into outline paths and back.
 * Going out, the nodes are walked from an on-curve start and the off-curve nodes met on the way
 * choose a line, quadratic or cubic; coming back, path elements become nodes and the smooth flags
 * are computed last. An on-curve node's kind describes the segment that ends there, so closing or
 * reversing a contour has to move kinds between nodes. Sorting by area reuses the outgoing
 * conversion.
 */
#include "core/model/contour_path.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/geom/path.h"

namespace tv {
namespace {

bool on_curve(const Node& n) { return n.kind != NodeKind::Off; }
Point at(const Node& n) { return {n.x, n.y}; }

// Index of the node where the walk starts, or none when no segment can start.
std::optional<std::size_t> start_node(const Contour& c) {
  const auto& nodes = c.nodes;
  if (nodes.empty()) return std::nullopt;
  // An open contour cannot wrap round to a later start without joining its two ends, so its first
  // node must be on-curve.
  if (!c.closed) return on_curve(nodes[0]) ? std::optional<std::size_t>(0) : std::nullopt;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (on_curve(nodes[i])) return i;
  }
  return std::nullopt;
}

}  // namespace

std::vector<ContourSegment> contour_segments(const Contour& contour) {
  std::vector<ContourSegment> out;
  const auto& nodes = contour.nodes;
  const auto s = start_node(contour);
  if (!s) return out;
  const std::size_t n = nodes.size();
  // The extra step of a closed contour comes back to the start node and yields the closing
  // segment: four on-curve nodes give 0-1, 1-2, 2-3 and 3-0. Off-curve nodes left pending at the
  // end of an open contour produce no segment.
  const std::size_t steps = contour.closed ? n : n - 1;
  out.reserve(steps);
  std::size_t prev = *s;
  std::vector<std::size_t> pending;
  for (std::size_t k = 1; k <= steps; ++k) {
    const std::size_t i = (*s + k) % n;
    if (!on_curve(nodes[i])) {
      pending.push_back(i);
      continue;
    }
    ContourSegment seg;
    if (pending.empty()) {
      if (i == prev) continue;  // a closed contour of one lone on-curve node
      seg.curve = BezierSegment::line(at(nodes[prev]), at(nodes[i]));
    } else if (pending.size() == 1) {
      seg.curve = BezierSegment::quad(at(nodes[prev]), at(nodes[pending[0]]), at(nodes[i]));
    } else {
      seg.curve = BezierSegment::cubic(at(nodes[prev]), at(nodes[pending.front()]),
                                       at(nodes[pending.back()]), at(nodes[i]));
    }
    seg.off_curves = std::move(pending);
    // A moved-from vector has an unspecified content, so it is emptied before the next segment
    // collects its nodes.
    pending.clear();
    seg.start = prev;
    seg.end = i;
    out.push_back(std::move(seg));
    prev = i;
  }
  return out;
}

void append_contour_path(const Contour& contour, OutlinePath& path) {
  const auto s = start_node(contour);
  if (!s) return;
  // contour_segments() starts from the same start_node(), so the first segment continues from this
  // point.
  path.move_to(at(contour.nodes[*s]));
  for (const ContourSegment& seg : contour_segments(contour)) {
    const auto& p = seg.curve.pts;
    switch (seg.curve.kind) {
      case SegmentKind::Line:
        path.line_to(p[1]);
        break;
      case SegmentKind::Quad:
        path.quad_to(p[1], p[2]);
        break;
      case SegmentKind::Cubic:
        path.cubic_to(p[1], p[2], p[3]);
        break;
    }
  }
  if (contour.closed) path.close();
}

Node make_node(Point p, NodeKind kind) {
  Node n;
  n.x = p.x;
  n.y = p.y;
  n.kind = kind;
  return n;
}

std::vector<Contour> contours_from_path(const OutlinePath& path) {
  std::vector<Contour> out;
  Contour building;
  bool is_building = false;
  Point current{};
  auto finish = [&] {
    if (is_building && !building.nodes.empty()) out.push_back(std::move(building));
    building = Contour{};
    is_building = false;
  };
  auto add = [&](Point p, NodeKind kind) {
    // Drawing elements before the first Move, or between a Close and the next Move, add no nodes.
    if (is_building) building.nodes.push_back(make_node(p, kind));
  };
  // The double nearest to two thirds, as a quadratic's control point is
  // carried over to the cubic's.
  constexpr double two_thirds = 2.0 / 3.0;
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        finish();
        is_building = true;
        add(e.pts[0], NodeKind::Move);
        current = e.pts[0];
        break;
      case PathVerb::Line:
        add(e.pts[0], NodeKind::Line);
        current = e.pts[0];
        break;
      case PathVerb::Quad: {
        const Point c = e.pts[0];
        const Point p = e.pts[1];
        // Each cubic control point lies two thirds of the way from an end point to the quadratic's
        // control point. From (0,0) through (3,3) to (6,0) they are (2,2) and (4,2).
        add(current + (c - current) * two_thirds, NodeKind::Off);
        add(p + (c - p) * two_thirds, NodeKind::Off);
        add(p, NodeKind::Curve);
        current = p;
        break;
      }
      case PathVerb::Cubic:
        add(e.pts[0], NodeKind::Off);
        add(e.pts[1], NodeKind::Off);
        add(e.pts[2], NodeKind::Curve);
        current = e.pts[2];
        break;
      case PathVerb::Close:
        if (!is_building) break;
        building.closed = true;
        if (building.nodes.size() >= 2) {
          const Node& first = building.nodes.front();
          const Node& last = building.nodes.back();
          // When the last point repeats the first, the duplicate goes and the first node takes its
          // kind, since the segment that ended there now ends at the first node. Otherwise the
          // closing segment is an implied straight line, hence Line.
          if (std::abs(last.x - first.x) < 1e-6 && std::abs(last.y - first.y) < 1e-6) {
            // Copied before pop_back(), which leaves the reference `last` dangling.
            const NodeKind kind = last.kind;
            building.nodes.pop_back();
            building.nodes.front().kind = kind;
          } else {
            building.nodes.front().kind = NodeKind::Line;
          }
        }
        out.push_back(std::move(building));
        building = Contour{};
        is_building = false;
        break;
    }
  }
  finish();
  for (Contour& c : out) update_smooth_flags(c);
  return out;
}

void reverse_contour(Contour& contour) {
  auto& nodes = contour.nodes;
  if (nodes.empty()) return;
  std::vector<std::size_t> on;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (on_curve(nodes[i])) on.push_back(i);
  }
  const std::size_t k = on.size();
  if (k > 0) {
    std::vector<NodeKind> kinds;
    for (std::size_t i : on) kinds.push_back(nodes[i].kind);
    if (contour.closed) {
      // Reversed, the segment from node j to node j + 1 ends at j, so j takes the kind of j + 1.
      // The last node wraps round to the first one's kind, which described the closing segment.
      for (std::size_t j = 0; j < k; ++j) nodes[on[j]].kind = kinds[(j + 1) % k];
    } else {
      for (std::size_t j = 0; j + 1 < k; ++j) nodes[on[j]].kind = kinds[j + 1];
      // The last on-curve node leads the reversed open contour and no segment ends at it.
      nodes[on[k - 1]].kind = NodeKind::Move;
    }
  }
  std::reverse(nodes.begin(), nodes.end());
  if (contour.closed) {
    // Reversal can leave control points in front: A B o1 o2 becomes o2 o1 B A, then rotates to B A
    // o2 o1. The cyclic order is unchanged.
    auto first = std::find_if(nodes.begin(), nodes.end(), on_curve);
    if (first != nodes.end()) std::rotate(nodes.begin(), first, nodes.end());
  }
}

void update_smooth_flags(Contour& contour) {
  auto& nodes = contour.nodes;
  const std::size_t n = nodes.size();
  if (n < 2) return;
  // The end nodes of an open contour have a single neighbour, so their flags are left as they are.
  const std::size_t first = contour.closed ? 0 : 1;
  const std::size_t last = contour.closed ? n : n - 1;  // one past
  for (std::size_t i = first; i < last; ++i) {
    Node& node = nodes[i];
    if (!on_curve(node)) continue;
    const Node& prev = nodes[(i + n - 1) % n];
    const Node& next = nodes[(i + 1) % n];
    if (on_curve(prev) && on_curve(next)) continue;
    const Point a = at(prev) - at(node);
    const Point b = at(next) - at(node);
    const double la = length(a);
    const double lb = length(b);
    // A neighbour this close gives no usable direction, and the division below needs nonzero
    // lengths; the flag keeps its value.
    if (la < 1e-6 || lb < 1e-6) continue;
    const double cos = dot(a, b) / (la * lb);
    const double sin = cross(a, b) / (la * lb);
    // The sine bounds the bend to about 1.1 degrees, and the cosine rules out a cusp, where both
    // neighbours lie on the same side and the sine is also near 0. With neighbours at (-10,0) and
    // (5,0.05) from the node the sine is about -0.01, so it is smooth; at (5,0.2) it is about
    // -0.04, so it is not.
    node.smooth = cos < -0.5 && std::abs(sin) < 0.02;
  }
}

void sort_contours_by_area(std::vector<Contour>& contours) {
  std::vector<double> keys;
  keys.reserve(contours.size());
  for (const Contour& c : contours) {
    OutlinePath p;
    append_contour_path(c, p);
    // The sign of the area depends on the drawing direction, which must not affect the order.
    double key = std::abs(path_signed_area(p));
    // An area that is not a number sorts after every other contour.
    if (std::isnan(key)) key = -1.0;
    keys.push_back(key);
  }
  std::vector<std::size_t> order(contours.size());
  std::iota(order.begin(), order.end(), 0);
  // Indices are sorted so that keys keep matching their contours. A NaN among the keys would break
  // the strict weak ordering that std::stable_sort requires.
  std::stable_sort(order.begin(), order.end(),
                   [&keys](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
  std::vector<Contour> sorted;
  sorted.reserve(contours.size());
  for (std::size_t i : order) sorted.push_back(std::move(contours[i]));
  contours = std::move(sorted);
}

}  // namespace tv
