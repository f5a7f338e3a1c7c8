// Inking any input within bounds: hostile coordinates, lengths, melts,
// widths and node counts end, and what comes out is finite; cut ends leave
// no ink beyond their line at any angle; a dot is inked.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/ink/ink_bounds.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour_path.h"
#include "exact_sweep.h"
#include "strokes.h"

namespace tv {
namespace bounds_test {
namespace {

using test::node;
using test::open_contour;

std::size_t piece_count(const StrokePieces& p) {
  std::size_t n = 0;
  for (const PathElement& e : p.pieces.elements) n += e.verb == PathVerb::Move;
  return n;
}

Brush feutre() { return default_brushes()[0]; }

Contour scribble(std::size_t nodes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> at(0, 1000);
  std::vector<Node> n;
  for (std::size_t i = 0; i < nodes; ++i) n.push_back(node(at(rng), at(rng), i == 0 ? NodeKind::Move : NodeKind::Line));
  return open_contour(std::move(n));
}

TEST(InkBounds, HostileValuesEndWithinTheirBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* why;
    Contour stroke;
    Brush brush;
    bool inked;  // whether the stroke leaves any ink
  };
  Brush melted = feutre();
  melted.melt = 1e9;
  Brush wide = feutre();
  wide.min = 1e9;
  wide.max = 1e12;
  Brush nan_brush = default_brushes()[2];
  nan_brush.min = nan;
  nan_brush.max = nan;
  nan_brush.gamma = nan;
  nan_brush.taper = nan;
  Brush broad_inf = default_brushes()[4];
  broad_inf.angle = inf;
  broad_inf.edge = inf;
  Contour far_curve = open_contour({node(0, 0, NodeKind::Move), node(1e8, 5e7, NodeKind::Off),
                                    node(-1e8, 1e8, NodeKind::Off), node(100, 100, NodeKind::Curve)});
  Contour nan_w = test::line_stroke(0, 0, 300, 0);
  nan_w.nodes[0].w = nan;
  nan_w.nodes[1].cap = inf;
  const Case cases[] = {
      {"a node at x = 1e8", test::line_stroke(0, 0, 1e8, 0), feutre(), false},
      {"a curve reaching 1e8", far_curve, feutre(), false},
      {"a stroke 1e6 long", test::line_stroke(-5e5, 0, 5e5, 0), feutre(), true},
      {"melt 1e9", test::line_stroke(0, 0, 300, 0), melted, true},
      {"width 1e12", test::line_stroke(0, 0, 300, 0), wide, true},
      {"NaN brush numbers", test::line_stroke(0, 0, 300, 0), nan_brush, true},
      {"infinite broad nib", test::line_stroke(0, 0, 300, 0), broad_inf, true},
      {"NaN width, infinite cap", nan_w, feutre(), true},
      {"10,000 nodes", scribble(10000), feutre(), true},
      {"a NaN coordinate", test::line_stroke(0, 0, nan, 0), feutre(), false},
      {"an infinite coordinate", test::line_stroke(0, inf, 300, 0), feutre(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const StrokePieces p = build_stroke_pieces(c.stroke, c.brush);
    EXPECT_LE(piece_count(p), max_stroke_samples + 8);
    EXPECT_EQ(p.pieces.empty(), !c.inked);
    for (const PathElement& e : p.pieces.elements) {
      for (Point q : e.pts) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
    // The canvas's picture: bounded work, finite points.
    const Layer l = test::inked({c.stroke}, c.brush);
    const ShownInk shown = ink_layer_shown(l, nullptr, 1);
    EXPECT_TRUE(layer_is_finite(shown.layer));
    EXPECT_EQ(shown.layer.contours.empty(), !c.inked);
    if (c.stroke.nodes.size() > 5000) {
      // Past the work bound the canvas shows the pieces, and the build inks
      // every node of the stroke (on the background thread).
      EXPECT_TRUE(shown.simplified);
      EXPECT_EQ(bounded_stroke(c.stroke).nodes.size(), c.stroke.nodes.size());
      continue;
    }
    // The build's ink: finite, and present exactly when the stroke is.
    const Layer built = ink_layer(l);
    EXPECT_TRUE(layer_is_finite(built));
    EXPECT_EQ(built.contours.empty(), !c.inked);
  }
}

TEST(InkBounds, WidthAndMeltAreCapped) {
  Brush wide = feutre();
  wide.min = wide.max = 1e9;
  const Layer l = ink_layer_full(test::inked({test::line_stroke(0, 0, 300, 0)}, wide), false);
  ASSERT_FALSE(l.contours.empty());
  OutlinePath p;
  for (const Contour& c : l.contours) append_contour_path(c, p);
  const Box b = *path_bounds(p);
  EXPECT_LE(b.y1 - b.y0, max_nib_width * 1.01);  // a 1e9 width would reach 1e9

  // A melt radius beyond the bound melts as the bound does.
  Brush melted = feutre();
  melted.melt = 1e9;
  Brush bounded = feutre();
  bounded.melt = 2 * max_melt_radius / bounded.max;
  const std::vector<Contour> strokes = {test::line_stroke(0, 0, 300, 0), test::line_stroke(150, 0, 150, 300)};
  EXPECT_EQ(ink_layer_full(test::inked(strokes, melted), false).contours,
            ink_layer_full(test::inked(strokes, bounded), false).contours);
}

// Every point of the outline's boundary, curves flattened within 0.05.
std::vector<Point> boundary(const std::vector<Contour>& contours) {
  OutlinePath p;
  for (const Contour& c : contours) append_contour_path(c, p);
  std::vector<Point> out;
  for (const Polyline& ring : flatten_outline(p, 0.05).polylines) out.insert(out.end(), ring.begin(), ring.end());
  return out;
}

// The stroke's silhouette as the fit receives it: its nib pieces united,
// the cut rectangles taken out.
std::vector<Contour> cut_silhouette(const StrokePieces& p) {
  std::optional<std::vector<OutlinePath>> united = union_paths_robust(p.pieces, OutlinePath{}, BoolOp::Union);
  if (!united) return {};
  OutlinePath all;
  for (const OutlinePath& s : *united) all.elements.insert(all.elements.end(), s.elements.begin(), s.elements.end());
  const OutlinePath rects = cut_rectangles(p.cuts);
  std::vector<Contour> out;
  if (auto cut = union_paths_robust(all, rects, BoolOp::Difference)) {
    for (const OutlinePath& s : *cut) {
      for (Contour& c : contours_from_path(s)) {
        c.closed = true;
        out.push_back(std::move(c));
      }
    }
  }
  return out;
}

TEST(InkBounds, NoInkBeyondACutAtAnyAngle) {
  constexpr double pi = 3.14159265358979323846;
  for (const Brush& brush : {default_brushes()[0], default_brushes()[4]}) {
    for (double cut : {90.0, 60.0, 45.0, 20.0}) {
      for (double angle : {0.0, 18.0, 45.0}) {
        SCOPED_TRACE(brush.name + " cut " + std::to_string(cut) + "° on a stroke at " + std::to_string(angle) + "°");
        const double a = angle * pi / 180.0;
        const Point from{100, 100};
        const Point to = from + Point{std::cos(a), std::sin(a)} * 160.0;
        Contour s = test::line_stroke(from.x, from.y, to.x, to.y);
        s.nodes[0].cap = angle + cut;
        s.nodes[1].cap = angle - cut;
        stroke_cache_clear();
        // One contour once fitted.
        EXPECT_EQ(ink_layer_full(test::inked({s}, brush), false).contours.size(), 1u);

        const StrokePieces pieces = build_stroke_pieces(s, brush);
        ASSERT_EQ(pieces.cuts.size(), 2u);
        const std::vector<Contour> silhouette = cut_silhouette(pieces);
        ASSERT_EQ(silhouette.size(), 1u);
        // Nothing beyond either cut line, and the ink reaches each line.
        for (const auto& [at, cap, out] : {std::tuple{to, angle - cut, Point{std::cos(a), std::sin(a)}},
                                           std::tuple{from, angle + cut, Point{-std::cos(a), -std::sin(a)}}}) {
          const double t = cap * pi / 180.0;
          Point m{std::sin(t), -std::cos(t)};
          if (dot(m, out) < 0) m = m * -1.0;
          double beyond = -1e9;
          for (Point p : boundary(silhouette)) beyond = std::max(beyond, dot(p - at, m));
          EXPECT_NEAR(beyond, 0.0, 0.01);
        }
        // The whole silhouette against the exact sweep of the nib: the far
        // corner of a slanted cut is filled too. The nib polygons' chords
        // stand within half a unit of the round nib.
        const test::ExactInk exact = test::exact_stroke_ink(s, brush, 0.5);
        EXPECT_LE(test::hausdorff_to_ink(silhouette, exact), 1.0);
      }
    }
  }
}

TEST(InkBounds, ADotIsInkedOnTheCanvasAndInTheBuild) {
  Glyph g;
  g.name = "i";
  const Brush b = feutre();  // 72 wide
  g.layers["a"] = test::inked({open_contour({node(200, 600, NodeKind::Move)})}, b);
  g.layers["b"] = test::inked({open_contour({node(210, 620, NodeKind::Move)})}, b);
  const double disc = 3.14159265358979 * 36 * 36;
  for (std::size_t masters : {1u, 2u}) {
    SCOPED_TRACE(masters);
    const Layer built = ink_layer_for_font(g, g.layers.at("a"), masters);
    ASSERT_EQ(built.contours.size(), 1u);
    EXPECT_NEAR(test::area(built.contours[0]), disc, 0.01 * disc);
    const test::ExactInk exact = test::exact_stroke_ink(g.layers.at("a").contours[0], b, 0.5);
    EXPECT_LE(test::hausdorff_to_ink(built.contours, exact), 1.5);
  }
  // Both masters' dots are one contour of the same nodes' kinds.
  const Layer a = ink_layer_for_font(g, g.layers.at("a"), 2);
  const Layer c = ink_layer_for_font(g, g.layers.at("b"), 2);
  ASSERT_EQ(a.contours.size(), c.contours.size());
  EXPECT_EQ(a.contours[0].nodes.size(), c.contours[0].nodes.size());
}

TEST(InkBounds, CoincidentNodesLeaveNoFlatContour) {
  Glyph g;
  g.name = "x";
  const Brush b = feutre();
  Contour twice = open_contour({node(100, 100, NodeKind::Move), node(100, 100, NodeKind::Line)});
  g.layers["a"] = test::inked({twice, test::line_stroke(0, 0, 300, 0)}, b);
  g.layers["b"] = g.layers["a"];
  for (std::size_t masters : {1u, 2u}) {
    SCOPED_TRACE(masters);
    const Layer built = ink_layer_for_font(g, g.layers.at("a"), masters);
    for (const Contour& c : built.contours) EXPECT_GT(std::abs(test::area(c)), 100.0);
    // The stroke on one spot is a dot of the nib, as the sweep draws it.
    const test::ExactInk exact = test::exact_layer_ink(g.layers.at("a"), 0.5);
    EXPECT_LE(test::hausdorff_to_ink(built.contours, exact), 1.5);
  }
}

}  // namespace
}  // namespace bounds_test
}  // namespace tv

namespace tv {
namespace bounds_test {
namespace {

TEST(InkBounds, PastTheWorkBoundTheCanvasShowsPiecesThenTheBuildsInk) {
  // About 1,700 steps of the nib, some 38,000 elements: past the bound.
  const Layer l = test::inked({test::line_stroke(0, 0, 40000, 0)}, feutre());
  const std::uint64_t before = finished_ink_generation();
  const std::uint64_t shown_before = simplified_ink_count();
  const ShownInk first = ink_layer_shown(l, nullptr, 1);
  EXPECT_TRUE(first.simplified);
  EXPECT_EQ(simplified_ink_count(), shown_before + 1);
  // The pieces as they are: the whole length of the stroke, unfitted.
  ASSERT_FALSE(first.layer.contours.empty());
  OutlinePath shown;
  for (const Contour& c : first.layer.contours) append_contour_path(c, shown);
  EXPECT_LE(path_bounds(shown)->x0, -30);
  EXPECT_GE(path_bounds(shown)->x1, 40030);
  EXPECT_TRUE(layer_is_finite(first.layer));
  wait_for_finished_ink();
  EXPECT_GT(finished_ink_generation(), before);
  const ShownInk later = ink_layer_shown(l, nullptr, 1);
  EXPECT_FALSE(later.simplified);
  EXPECT_EQ(simplified_ink_count(), shown_before + 1);
  EXPECT_EQ(later.layer.contours, ink_layer(l).contours);
  // Under the bound the canvas never simplifies.
  EXPECT_FALSE(ink_layer_shown(test::inked({test::s_stroke()}, feutre()), nullptr, 1).simplified);
}

}  // namespace
}  // namespace bounds_test
}  // namespace tv
