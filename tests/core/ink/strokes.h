#pragma once
// Strokes and brushes made in code, shared by the ink engine's tests.

#include <array>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/geom/path.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/contour_path.h"
#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace tv::test {

inline Node node(double x, double y, NodeKind k = NodeKind::Line, std::optional<double> w = {},
                 std::optional<double> cap = {}) {
  Node n;
  n.x = x;
  n.y = y;
  n.kind = k;
  n.w = w;
  n.cap = cap;
  return n;
}

inline Contour open_contour(std::vector<Node> nodes) {
  Contour c;
  c.nodes = std::move(nodes);
  return c;
}

// A spine of lines through its nodes, the first made the Move.
inline Contour line_spine(std::vector<Node> nodes) {
  nodes.front().kind = NodeKind::Move;
  return open_contour(std::move(nodes));
}

// A spine of cubics from its points: every third an on-curve node (the
// first a Move), the others handles; a width of -1 means none given.
inline Contour cubic_spine(std::vector<std::array<double, 3>> points) {
  std::vector<Node> nodes;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const auto [x, y, w] = points[k];
    nodes.push_back(node(x, y, k == 0 ? NodeKind::Move : k % 3 == 0 ? NodeKind::Curve : NodeKind::Off,
                         w >= 0.0 ? std::optional<double>(w) : std::nullopt));
  }
  return open_contour(std::move(nodes));
}

inline Contour line_stroke(double x0, double y0, double x1, double y1) {
  return open_contour({node(x0, y0, NodeKind::Move), node(x1, y1, NodeKind::Line)});
}

// An S of two cubics, 600 units tall.
inline Contour s_stroke() {
  return open_contour({node(100, 100, NodeKind::Move), node(100, 300, NodeKind::Off), node(400, 200, NodeKind::Off),
                       node(400, 400, NodeKind::Curve), node(400, 600, NodeKind::Off),
                       node(100, 500, NodeKind::Off), node(100, 700, NodeKind::Curve)});
}

inline Layer inked(std::vector<Contour> contours, const Brush& b) {
  Layer l;
  l.width = 600;
  l.contours = std::move(contours);
  l.ink = b;
  return l;
}

// The glyph of a font of two masters: each master's own spine, the bold
// master's brush `scale` times as wide as the light one's.
inline Glyph two_master_glyph(const Contour& light_spine, const Contour& bold_spine, const Brush& light,
                              double scale = 1.6) {
  Brush bold = light;
  bold.min *= scale;
  bold.max *= scale;
  Glyph g;
  g.name = "x";
  g.layers["light"] = inked({light_spine}, light);
  g.layers["bold"] = inked({bold_spine}, bold);
  return g;
}

// The kinds of every node of a master's outline, a Move ending each contour:
// two masters that build one variable font have the same list.
inline std::vector<NodeKind> node_kinds(const std::vector<Contour>& contours) {
  std::vector<NodeKind> kinds;
  for (const Contour& k : contours) {
    for (const Node& n : k.nodes) kinds.push_back(n.kind);
    kinds.push_back(NodeKind::Move);
  }
  return kinds;
}

// Signed, counter-clockwise positive with y up.
inline double area(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return path_signed_area(p);
}

// The "Plume biseautée" preset.
inline Brush broad_brush() { return default_brushes()[4]; }

// Runs `f` on a thread of its own, whose per-thread state starts afresh.
template <class F>
void on_fresh_thread(F f) {
  std::thread t(f);
  t.join();
}

}  // namespace tv::test
