// Stroke pieces, stroke expansion, shared corners and stroke outlines on
// strokes made in code; the native fixtures are read in tests/core/inked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/geom/path.h"
#include "core/ink/stroke_corners.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_outline.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour_path.h"
#include "strokes.h"

namespace tv {
namespace stroke_test {
namespace {

using std::numbers::pi;

using test::area;
using test::inked;
using test::node;

Contour stroke(std::initializer_list<Point> pts) {
  Contour c;
  for (Point p : pts) c.nodes.push_back(node(p.x, p.y, c.nodes.empty() ? NodeKind::Move : NodeKind::Line));
  return c;
}

Brush brush(double min, double max) {
  Brush b;
  b.min = min;
  b.max = max;
  b.gamma = 1;
  b.taper = 0;
  return b;
}

// The outlines of the layer's strokes: all closed, without brush.
std::vector<Contour> expanded(const Layer& l, std::optional<std::vector<CornerList>> corners = {}) {
  Layer out = expand_strokes(l, corners);
  EXPECT_FALSE(out.ink);
  for (const Contour& c : out.contours) {
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.ink);
  }
  return out.contours;
}

TEST(ExpandStrokes, LayersWithoutStrokesOrBrush) {
  Layer plain;
  plain.contours = {stroke({{0, 0}, {100, 0}})};
  EXPECT_EQ(expand_strokes(plain, std::nullopt), plain);
  Contour shape = stroke({{0, 0}, {100, 0}, {100, 100}});
  shape.closed = true;
  shape.ink = brush(1, 2);
  const Layer only_shapes = inked({shape}, brush(10, 30));
  const std::vector<Contour> cs = expanded(only_shapes);
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].nodes, shape.nodes);
  // A lone node adds nothing.
  EXPECT_TRUE(expanded(inked({stroke({{5, 5}})}, brush(10, 30))).empty());
}

TEST(ExpandStrokes, AStraightStrokeIsARectangleWithRoundEnds) {
  struct Case {
    const char* name;
    Brush b;
    std::optional<double> w;
    double width;
  };
  Brush thin_gamma = brush(10, 30);
  thin_gamma.gamma = 0;  // counts as 0.1
  const Case cases[] = {
      {"full width", brush(10, 30), std::nullopt, 30},
      {"w 0 gives min", brush(10, 30), 0.0, 10},
      {"w beyond 1 is clamped", brush(10, 30), 3.0, 30},
      {"below one unit", brush(0.2, 0.4), std::nullopt, 1},
      {"gamma 0", thin_gamma, 0.5, 10 + 20 * std::pow(0.5, 0.1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Contour s = stroke({{0, 0}, {200, 0}});
    for (Node& n : s.nodes) n.w = c.w;
    const std::vector<Contour> cs = expanded(inked({s}, c.b));
    ASSERT_EQ(cs.size(), 1u);
    const double r = c.width / 2;
    EXPECT_NEAR(area(cs[0]), 200 * c.width + pi * r * r, 0.01 * pi * r * r + 1e-6);  // counter-clockwise
    OutlinePath p;
    append_contour_path(cs[0], p);
    const std::optional<Box> b = path_bounds(p);
    EXPECT_NEAR(b->y0, -r, 1e-9);
    EXPECT_NEAR(b->y1, r, 1e-9);
    EXPECT_NEAR(b->x0, -r, 1e-9);
    EXPECT_NEAR(b->x1, 200 + r, 1e-9);
  }
}

TEST(ExpandStrokes, CutAnglesAtTheEnds) {
  struct Case {
    const char* name;
    std::optional<double> end_cap;
    double area;
  };
  const double r = 15;
  const double half_disc = pi * r * r / 2;
  const Case cases[] = {
      {"round", std::nullopt, 200 * 30 + 2 * half_disc},
      {"square end", 90.0, 200 * 30 + half_disc},
      {"slanted end", 45.0, 200 * 30 + half_disc},  // the cut passes through the end node
      {"too close to the stroke direction", 5.0, 200 * 30 + 2 * half_disc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Contour s = stroke({{0, 0}, {200, 0}});
    s.nodes[1].cap = c.end_cap;
    const std::vector<Contour> cs = expanded(inked({s}, brush(10, 30)));
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_NEAR(area(cs[0]), c.area, 2);
  }
  // A square cut writes three lines, two of them of zero length.
  Contour s = stroke({{0, 0}, {200, 0}});
  s.nodes[1].cap = 90;
  const std::vector<Contour> cs = expanded(inked({s}, brush(10, 30)));
  std::size_t curves = 0;
  for (const Node& n : cs[0].nodes) curves += n.kind == NodeKind::Curve;
  EXPECT_EQ(curves, 2u);  // only the round start is curved
}

TEST(ExpandStrokes, CornersCutSections) {
  auto bent = [](double degrees) {
    const double a = degrees * pi / 180;
    return stroke({{0, 0}, {100, 0}, {100 + 100 * std::cos(a), 100 * std::sin(a)}});
  };
  EXPECT_EQ(find_stroke_corners(bent(30)), (CornerList{1}));
  EXPECT_TRUE(find_stroke_corners(bent(20)).empty());
  EXPECT_EQ(expanded(inked({bent(30)}, brush(10, 30))).size(), 2u);
  EXPECT_EQ(expanded(inked({bent(20)}, brush(10, 30))).size(), 1u);
  // Given corners win when there is one list per stroke, else are ignored.
  EXPECT_EQ(expanded(inked({bent(20)}, brush(10, 30)), std::vector<CornerList>{{1}}).size(), 2u);
  EXPECT_EQ(expanded(inked({bent(20)}, brush(10, 30)), std::vector<CornerList>{{1}, {1}}).size(), 1u);

  // A cap at a split node goes; the stroke's ends keep theirs.
  Contour s = bent(90);
  s.nodes[0].cap = 90;
  s.nodes[1].cap = 0;
  s.nodes[2].cap = 0;
  const std::vector<Contour> sections = split_stroke_at_corners(s, {1});
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].nodes.front().cap, 90);
  EXPECT_FALSE(sections[0].nodes.back().cap);
  EXPECT_FALSE(sections[1].nodes.front().cap);
  EXPECT_EQ(sections[1].nodes.front().kind, NodeKind::Line);
  EXPECT_EQ(sections[1].nodes.back().cap, 0);
  EXPECT_EQ(sections[0].nodes.back(), (Node{100, 0, NodeKind::Line, false, false, {}, {}}));
}

TEST(ExpandStrokes, ALoopGivesTwoRings) {
  for (double gap : {1.9, 2.0}) {
    SCOPED_TRACE(gap);
    // A square loop of curves (no corners: smooth quarter arcs).
    const double k = 0.5522847498 * 100;
    Contour s;
    s.nodes = {node(100, 0, NodeKind::Move), node(100, k, NodeKind::Off), node(k, 100, NodeKind::Off),
               node(0, 100, NodeKind::Curve), node(-k, 100, NodeKind::Off), node(-100, k, NodeKind::Off),
               node(-100, 0, NodeKind::Curve), node(-100, -k, NodeKind::Off), node(-k, -100, NodeKind::Off),
               node(0, -100, NodeKind::Curve), node(k, -100, NodeKind::Off), node(100, -k, NodeKind::Off),
               node(100, -gap, NodeKind::Curve)};
    const std::vector<Contour> cs = expanded(inked({s}, brush(20, 20)));
    if (gap < 2.0) {
      ASSERT_EQ(cs.size(), 2u);
      // The left ring first: inside a counter-clockwise stroke, so reversed
      // to clockwise; the outer right ring stays counter-clockwise.
      EXPECT_NEAR(area(cs[0]), -pi * 90 * 90, 150);
      EXPECT_NEAR(area(cs[1]), pi * 110 * 110, 150);
    } else {
      ASSERT_EQ(cs.size(), 1u);
      EXPECT_GT(area(cs[0]), 0);
    }
  }
}

TEST(ClipCubic, TrimsOrExtendsToTheLine) {
  std::array<Point, 4> c = {Point{0, 0}, Point{10, 0}, Point{20, 0}, Point{30, 0}};
  // The line x = 20: the end is beyond it and is trimmed.
  Point cut = clip_cubic_to_half_plane(c, true, {20, 0}, {1, 0}, {1, 0});
  EXPECT_NEAR(cut.x, 20, 1e-9);
  EXPECT_NEAR(c[3].x, 20, 1e-9);
  // The line x = 40: the end falls short and the cut point lies on the ray.
  std::array<Point, 4> d = {Point{0, 0}, Point{10, 0}, Point{20, 0}, Point{30, 0}};
  cut = clip_cubic_to_half_plane(d, true, {40, 0}, {1, 0}, {1, 0});
  EXPECT_EQ(cut, (Point{40, 0}));
  EXPECT_EQ(d[3], (Point{30, 0}));
  // At the start, the part before the line x = 10 goes.
  std::array<Point, 4> e = {Point{0, 0}, Point{10, 0}, Point{20, 0}, Point{30, 0}};
  cut = clip_cubic_to_half_plane(e, false, {10, 0}, {-1, 0}, {-1, 0});
  EXPECT_NEAR(cut.x, 10, 1e-9);
  EXPECT_NEAR(e[0].x, 10, 1e-9);
  EXPECT_EQ(e[3], (Point{30, 0}));
}

TEST(SharedStrokeCorners, UnionAcrossInkedLayers) {
  auto with_corners_at = [](std::initializer_list<std::size_t> at) {
    // Eight nodes; the heading turns by 40 degrees at each listed node.
    Contour s;
    Point p{0, 0};
    double heading = 0, sign = 1;
    for (std::size_t i = 0; i < 8; ++i) {
      s.nodes.push_back(node(p.x, p.y, i == 0 ? NodeKind::Move : NodeKind::Line));
      if (std::find(at.begin(), at.end(), i) != at.end()) {
        heading += sign * 40 * pi / 180;
        sign = -sign;
      }
      p = p + Point{std::cos(heading), std::sin(heading)} * 100;
    }
    return s;
  };
  Contour shape = stroke({{0, 0}, {10, 0}, {10, 10}});
  shape.closed = true;
  std::map<std::string, Layer> layers;
  layers["a"] = inked({with_corners_at({3, 6}), shape}, brush(10, 30));
  layers["b"] = inked({with_corners_at({3, 4})}, brush(10, 30));
  layers["c"].contours = {with_corners_at({1}), with_corners_at({2})};  // no brush: not counted
  EXPECT_EQ(collect_stroke_corners(layers["a"].contours), (std::vector<CornerList>{{3, 6}}));
  const std::vector<CornerList> shared = shared_stroke_corners(layers);
  ASSERT_EQ(shared, (std::vector<CornerList>{{3, 4, 6}}));
  // Both layers then give the same number of sections.
  EXPECT_EQ(expanded(layers["a"], shared).size(), 1u + 4u);
  EXPECT_EQ(expanded(layers["b"], shared).size(), 4u);

  layers["d"] = inked({with_corners_at({1}), with_corners_at({2})}, brush(10, 30));
  EXPECT_TRUE(shared_stroke_corners(layers).empty());  // 1 stroke against 2
  EXPECT_TRUE(shared_stroke_corners({}).empty());
  EXPECT_EQ(merge_corner_lists({{5, 1}, {}}, {{1, 2}, {7}}), (std::vector<CornerList>{{1, 2, 5}, {7}}));
}

TEST(StrokePieces, SamplingNibsAndHulls) {
  // A straight stroke of length 100, min and max 30: a step of 10, and the
  // 11 nib positions in a row make one convex piece, the stadium.
  const StrokePieces p = build_stroke_pieces(stroke({{0, 0}, {100, 0}}), brush(30, 30));
  EXPECT_EQ(p.step, 10);
  EXPECT_EQ(p.min_thickness, 30);
  std::size_t pieces = 0;
  for (const PathElement& e : p.pieces.elements) pieces += e.verb == PathVerb::Move;
  EXPECT_EQ(pieces, 1u);
  EXPECT_NEAR(path_signed_area(p.pieces), 100 * 30 + pi * 15 * 15, 25);

  // One node: one nib polygon, no cut even with a cap.
  Contour dot = stroke({{50, 50}});
  dot.nodes[0].cap = 90;
  const StrokePieces d = build_stroke_pieces(dot, brush(30, 30));
  EXPECT_TRUE(d.cuts.empty());
  pieces = 0;
  for (const PathElement& e : d.pieces.elements) pieces += e.verb == PathVerb::Move;
  EXPECT_EQ(pieces, 1u);

  // A cap: a cut recorded and the spine extended beyond the end.
  Contour capped = stroke({{0, 0}, {100, 0}});
  capped.nodes[1].cap = 90;
  const StrokePieces c = build_stroke_pieces(capped, brush(30, 30));
  ASSERT_EQ(c.cuts.size(), 1u);
  EXPECT_EQ(c.cuts[0].at, (Point{100, 0}));
  EXPECT_NEAR(c.cuts[0].outward.x, 1, 1e-12);
  // The pieces stop on the cut line; the cut's rectangle reaches 2 units
  // past every nib of the end that crossed it: the extended spine's last
  // nib, and the nibs' reach along the line (a vertex of the polygon, a
  // little outside the disc of radius 15).
  const std::vector<Point> nib = nib_polygon(brush(30, 30), 0, 0, 30);
  const double reach = nib[0].x;
  double tall = 0;
  for (Point v : nib) tall = std::max(tall, std::abs(v.y));
  EXPECT_GT(reach, 15);
  EXPECT_NEAR(path_bounds(c.pieces)->x1, 100, 1e-9);
  EXPECT_NEAR(c.cuts[0].depth, 1.5 * 15 + 2 + reach + 2, 1e-9);
  EXPECT_NEAR(c.cuts[0].half_length, tall + 2, 1e-9);
  Contour shallow = capped;
  shallow.nodes[1].cap = 5;
  EXPECT_TRUE(build_stroke_pieces(shallow, brush(30, 30)).cuts.empty());
  Contour doubled = capped;  // the end node sits on its predecessor
  doubled.nodes[0].x = 100;
  EXPECT_TRUE(build_stroke_pieces(doubled, brush(30, 30)).cuts.empty());

  // Nibs.
  Brush broad = brush(40, 40);
  broad.nib = Nib::Broad;
  broad.angle = 90;
  broad.edge = 0;
  const std::vector<Point> b = nib_polygon(broad, 0, 0, 40);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_NEAR(std::abs(b[0].y - b[1].y), 40, 1e-9);  // its length runs vertically
  EXPECT_NEAR(std::abs(b[1].x - b[2].x), 1, 1e-9);   // 1 unit thick
  EXPECT_EQ(nib_polygon(brush(1, 1), 0, 0, 1).size(), 8u);
  EXPECT_EQ(nib_polygon(brush(1, 1), 0, 0, 2000).size(), 48u);
  // A round nib's polygon straddles its disc within a twentieth of the
  // fit's accuracy (3.2 for this thin brush) at every width the presets
  // use: vertices just outside, side middles just inside.
  for (double width : {2.0, 8.0, 14.0, 34.0, 72.0, 130.0, 150.0}) {
    SCOPED_TRACE(width);
    const std::vector<Point> nib = nib_polygon(brush(1, 1), 0, 0, width);
    for (std::size_t i = 0; i < nib.size(); ++i) {
      const Point a = nib[i], m = (nib[i] + nib[(i + 1) % nib.size()]) * 0.5;
      EXPECT_LE(length(a) - width / 2, 0.16 + 1e-9);
      EXPECT_GE(length(m) - width / 2, -0.16 - 1e-9);
      EXPECT_LE(length(nib[(i + 1) % nib.size()] - a), 12.5);
    }
  }

  // Two identical nibs make one hull equal to the nib.
  std::vector<Point> twice = nib_polygon(brush(30, 30), 0, 0, 30);
  const std::vector<Point> one = convex_hull(twice);
  twice.insert(twice.end(), one.begin(), one.end());
  EXPECT_EQ(convex_hull(twice).size(), one.size());
  EXPECT_EQ(convex_hull({{0, 0}, {1, 1}, {2, 2}, {0, 2}}), (std::vector<Point>{{0, 0}, {2, 2}, {0, 2}}));
}

TEST(StrokePieces, WidthsFollowPressureAndTaper) {
  Brush b = brush(10, 110);
  b.taper = 50;
  const std::vector<StrokeSample> s = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -2}};
  const double arc[] = {0, 25, 50, 100};
  const std::vector<double> w = sample_widths(s, arc, 100, b);
  EXPECT_NEAR(w[0], 110 * 0.08, 1e-9);  // the narrowest factor
  EXPECT_NEAR(w[1], 55, 1e-9);
  EXPECT_NEAR(w[2], 110, 1e-9);
  EXPECT_NEAR(w[3], 10 * 0.08 < 1 ? 1 : 0.8, 1e-9);  // clamped w, then raised to 1
  b.taper = 0;
  EXPECT_NEAR(sample_widths(s, arc, 100, b)[0], 110, 1e-9);

  // Resampling skips a zero-length step without losing the carried distance.
  const std::vector<StrokeSample> line = {{0, 0, 0}, {7, 0, 0}, {7, 0, 0}, {20, 0, 1}};
  const std::vector<StrokeSample> r = resample_samples(line, 5);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_NEAR(r[2].x, 10, 1e-12);
  EXPECT_NEAR(r[3].x, 15, 1e-12);
  EXPECT_NEAR(r[4].x, 20, 1e-12);
}

TEST(StrokeOutline, GrowsAndShrinksByTheRadius) {
  std::vector<Contour> none;
  EXPECT_FALSE(stroke_outline(none, OutlineMode::Grow, 10));
  auto square = [](double x, double side) {
    Contour c = stroke({{x, 0}, {x + side, 0}, {x + side, side}, {x, side}});
    c.closed = true;
    c.nodes[0].kind = NodeKind::Line;
    return c;
  };
  std::vector<Contour> cs = {square(0, 100)};
  ASSERT_TRUE(stroke_outline(cs, OutlineMode::Grow, -10));
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_NEAR(area(cs[0]), 120 * 120 - (4 - pi) * 100, 30);
  ASSERT_TRUE(stroke_outline(cs, OutlineMode::Shrink, 10));
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_NEAR(area(cs[0]), 100 * 100, 60);

  std::vector<Contour> two = {square(0, 100), square(105, 100)};
  ASSERT_TRUE(stroke_outline(two, OutlineMode::Grow, 10));
  EXPECT_EQ(two.size(), 1u);
  ASSERT_TRUE(stroke_outline(two, OutlineMode::Shrink, 10));
  EXPECT_EQ(two.size(), 1u);  // still joined across the former gap

  // A point that is not a number fails the operation and leaves the list.
  std::vector<Contour> bad = {square(0, 100)};
  bad[0].nodes[2].y = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(stroke_outline(bad, OutlineMode::Grow, 10));
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].nodes.size(), 4u);

  std::vector<Contour> thin = {square(0, 15)};
  ASSERT_TRUE(stroke_outline(thin, OutlineMode::Shrink, 10));
  EXPECT_TRUE(thin.empty());

  // An open contour becomes a tube with round ends.
  std::vector<Contour> line = {stroke({{0, 0}, {100, 0}})};
  ASSERT_TRUE(stroke_outline(line, OutlineMode::Grow, 5));
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NEAR(area(line[0]), 100 * 10 + pi * 25, 5);
  // Below 0.25 the pen still has radius 0.25: a tube too thin to survive
  // the rounding to whole units.
  std::vector<Contour> hair = {stroke({{0, 0}, {100, 0}})};
  ASSERT_TRUE(stroke_outline(hair, OutlineMode::Grow, 0));
  EXPECT_TRUE(hair.empty());
}

}  // namespace
}  // namespace stroke_test
}  // namespace tv
