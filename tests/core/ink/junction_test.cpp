// Junctions judged as type: strokes that continue one another, grown and
// melted outlines, each with curves and few nodes, smooth where it is meant
// to be, and where the definition puts it (a distance computed here, or the
// exact sweep of the brush).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/ink/ink.h"
#include "core/ink/stroke_corners.h"
#include "core/ink/stroke_outline.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace junction_test {
namespace {

using test::node;

// The largest distance from the outline's boundary, sampled finely, to where
// `distance` says it should be (0 on the true boundary).
double worst_off(const std::vector<Contour>& outline, const std::function<double(Point)>& distance) {
  double worst = 0.0;
  for (const Contour& c : outline) {
    for (const ContourSegment& s : contour_segments(c)) {
      for (int i = 0; i <= 64; ++i) worst = std::max(worst, std::abs(distance(point_at(s.curve, i / 64.0))));
    }
  }
  return worst;
}

double to_segment(Point p, Point a, Point b) { return length(p - nearest_on_edge(p, a, b)); }

TEST(StrokeOutline, GrownOutlineKeepsCurvesAndFewNodes) {
  Contour circle = test::circle_spine({0, 0}, 100);
  circle.closed = true;
  circle.nodes.pop_back();
  circle.nodes[0].kind = NodeKind::Curve;
  Contour square = test::open_contour({node(0, 0), node(100, 0), node(100, 100), node(0, 100)});
  square.closed = true;
  struct Case {
    const char* name;
    Contour shape;
    double radius;
    int most_nodes;  // as a designer draws it
    int fewest_curves, most_curves;  // a circle is three arcs or four
    std::function<double(Point)> distance;  // from the exact grown boundary
  };
  const Case cases[] = {
      {"circle", circle, 10, 4, 3, 4, [](Point p) { return length(p) - 110.0; }},
      {"square", square, 10, 8, 4, 4,
       [](Point p) {
         const Point q{std::clamp(p.x, 0.0, 100.0), std::clamp(p.y, 0.0, 100.0)};
         return length(p - q) - 10.0;
       }},
      {"line", test::line_stroke(0, 0, 100, 0), 5, 6, 4, 4,
       [](Point p) { return to_segment(p, {0, 0}, {100, 0}) - 5.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Contour> got = {c.shape};
    ASSERT_TRUE(stroke_outline(got, OutlineMode::Grow, c.radius));
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    EXPECT_LE(f.on_curve, c.most_nodes);  // polygon offsetting gave a 32-gon for the circle
    EXPECT_GE(f.curves, c.fewest_curves);
    EXPECT_LE(f.curves, c.most_curves);
    EXPECT_LE(f.worst_kink, 0.5);
    EXPECT_LE(worst_off(got, c.distance), 0.75);  // the fit's half unit and the rounding
  }
}

// A melt keeps an outline as it is, corners and lines, and puts one arc of
// the radius into each notch, meeting the sides along them; a gap narrower
// than twice the radius closes.
TEST(Melt, FilletsTheNotchAndKeepsTheRest) {
  Contour l = test::open_contour({node(0, 0), node(200, 0), node(200, 50), node(50, 50), node(50, 200), node(0, 200)});
  l.closed = true;
  std::vector<Contour> got = {l};
  ASSERT_TRUE(melt_outline(got, 20));
  ASSERT_EQ(got.size(), 1u);
  const test::OutlineFigures f = test::measure_outline(got);
  EXPECT_EQ(f.on_curve, 7);  // the notch's corner gives way to the arc's two ends
  EXPECT_EQ(f.curves, 1);
  EXPECT_LE(f.worst_kink, 0.5);
  // The closed L: its sides, and the arc about (70, 70) from (70, 50) to (50, 70).
  const Point corners[] = {{0, 0}, {200, 0}, {200, 50}, {70, 50}, {50, 70}, {50, 200}, {0, 200}};
  auto distance = [&](Point p) {
    double best = 1e300;
    for (std::size_t i = 0; i < 7; ++i) {
      if (i == 3) continue;  // the arc
      best = std::min(best, to_segment(p, corners[i], corners[(i + 1) % 7]));
    }
    const Point d = p - Point{70, 70};
    if (d.x <= 0 && d.y <= 0) {
      best = std::min(best, std::abs(length(d) - 20.0));
    } else {
      best = std::min({best, length(p - Point{70, 50}), length(p - Point{50, 70})});
    }
    return best;
  };
  EXPECT_LE(worst_off(got, distance), 0.75);

  auto square = [](double x) {
    Contour c = test::open_contour({node(x, 0), node(x + 100, 0), node(x + 100, 100), node(x, 100)});
    c.closed = true;
    return c;
  };
  std::vector<Contour> two = {square(0), square(105)};
  ASSERT_TRUE(melt_outline(two, 10));
  ASSERT_EQ(two.size(), 1u);
  EXPECT_NEAR(test::area(two[0]), 205 * 100, 10);
  std::vector<Contour> none;
  EXPECT_FALSE(melt_outline(none, 10));
}

// A notch between two sides at an odd angle, melted by a small radius: the
// sides along (4, 5) hold a handle in line only every 6.4 units, while the
// arc's own handles are 2 or 3 units long. The arc must still lie where the
// closing puts it (tangent to both sides, of the radius) and meet the
// sides without a kink, on whole units.
TEST(Melt, ANotchAtAnOddAngleKeepsItsArcOnWholeUnits) {
  struct Case {
    Point side;  // the right side's direction from the notch's corner; the left one mirrors it
    double radius;
  };
  const Case cases[] = {{{4, 5}, 5.1}, {{4, 5}, 8.0}, {{5, 4}, 5.1}, {{2, 5}, 6.0}, {{3, 7}, 9.5}, {{5, 3}, 7.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("side (" + std::to_string(c.side.x) + ", " + std::to_string(c.side.y) + "), radius " +
                 std::to_string(c.radius));
    const Point v{300, 300};
    const Point right = v + c.side * 30.0, left = v + Point{-c.side.x, c.side.y} * 30.0;
    const Point low_left{v.x - 250, v.y - 150}, low_right{v.x + 250, v.y - 150};
    Contour shape = test::open_contour({node(low_left.x, low_left.y), node(low_right.x, low_right.y),
                                        node(right.x, right.y), node(v.x, v.y), node(left.x, left.y)});
    shape.closed = true;
    std::vector<Contour> got = {shape};
    ASSERT_TRUE(melt_outline(got, c.radius));
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    EXPECT_LE(f.worst_kink, 0.5);
    EXPECT_LE(f.on_curve, 8);  // the corner gives way to the arc's two ends, and a node between
    for (const Node& n : got[0].nodes) {
      EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
    }
    // The closing: the arc of the radius tangent to both sides, about a
    // centre on the notch's bisector.
    const Point u = c.side * (1.0 / length(c.side));
    const double half = std::atan2(u.x, u.y);  // between a side and the bisector
    const double touch = c.radius / std::tan(half);
    const Point centre = v + Point{0, c.radius / std::sin(half)};
    const Point t_right = v + u * touch, t_left = v + Point{-u.x, u.y} * touch;
    auto distance = [&](Point p) {
      double best = std::min({to_segment(p, low_left, low_right), to_segment(p, low_right, right),
                              to_segment(p, right, t_right), to_segment(p, t_left, left),
                              to_segment(p, left, low_left), length(p - t_right), length(p - t_left)});
      const Point d = p - centre;
      // Within the arc's sector: between the radii to its two ends, below the centre.
      if (cross(t_left - centre, d) >= 0.0 && cross(d, t_right - centre) >= 0.0) {
        best = std::min(best, std::abs(length(d) - c.radius));
      }
      return best;
    };
    EXPECT_LE(worst_off(got, distance), 0.75);
  }
}

Layer melted(std::vector<Contour> strokes, double melt) {
  Brush b = default_brushes()[0];  // "Feutre"
  b.melt = melt;
  return test::inked(std::move(strokes), b);
}

// Where two outlines cross at a shallow angle next to a short piece (an
// arch leaving a stem), the node of a few degrees gives way to one curve,
// within a fraction of a unit of both; real corners and long sides stay.
TEST(StrokeOutline, ShallowJointsNextToAShortPieceBecomeOneCurve) {
  // The bold "n" of the sample as built with "Pinceau": the arch's outer
  // side arrives at the stem's tapered top, whose flank goes on 4.3° off
  // its tangent for 11 units; then corners back round.
  Contour c = test::open_contour({node(265, 508, NodeKind::Curve), node(218, 503, NodeKind::Off),
                                  node(173, 486, NodeKind::Off), node(137, 455, NodeKind::Curve),
                                  node(129, 447, NodeKind::Line), node(129, 300, NodeKind::Line),
                                  node(265, 300, NodeKind::Line)});
  c.closed = true;
  auto samples = [](const Contour& k) {
    std::vector<Point> out;
    for (const ContourSegment& s : contour_segments(k)) {
      for (int i = 0; i <= 64; ++i) out.push_back(point_at(s.curve, i / 64.0));
    }
    return out;
  };
  auto nearest = [](Point p, const std::vector<Point>& line) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, to_segment(p, line[i], line[i + 1]));
    return best;
  };
  const std::vector<Point> before = samples(c);
  ASSERT_GT(test::measure_outline({c}).worst_kink, 3.0);
  std::vector<Contour> got = {c};
  EXPECT_EQ(smooth_shallow_joints(got, 0.4), 1);
  ASSERT_EQ(got.size(), 1u);
  const test::OutlineFigures f = test::measure_outline(got);
  EXPECT_LE(f.worst_kink, 0.5);
  EXPECT_EQ(f.on_curve, 4);  // the three corners and the arc's start
  double off = 0.0;
  for (Point p : samples(got[0])) off = std::max(off, nearest(p, before));
  for (Point p : before) off = std::max(off, nearest(p, samples(got[0])));
  EXPECT_LE(off, 0.9);  // the merge's 0.4 and the rounding's half unit

  // Long sides either side of the shallow node, and a corner of 30°: kept.
  Contour sides = test::open_contour({node(0, 0), node(200, 0), node(400, 14), node(400, 300)});
  sides.closed = true;
  Contour corner = test::open_contour({node(0, 0), node(10, 0), node(18.66, 5), node(0, 100)});
  corner.closed = true;
  for (Contour k : {sides, corner}) {
    std::vector<Contour> one = {k};
    EXPECT_EQ(smooth_shallow_joints(one, 0.4), 0);
    EXPECT_EQ(one[0], k);
  }

  // The Crayon X of melt 0.5 as melted: at a tapered tip (494, 100) the
  // melt's arc meets a side of 3 units at 18°. The pair becomes one curve;
  // the other tip's short side at an odd angle, (499, 602) to (493, 601),
  // which a curve goes on from smoothly, stays that line: as a curve, the
  // rounding that keeps it smooth would bend its handles off it by units.
  struct At {
    double x, y;
    char kind;  // L line, C curve, O off-curve
  };
  const At tip[] = {
      {422, 475, 'L'}, {430, 485, 'O'}, {500, 571, 'O'}, {503, 578, 'C'}, {506, 585, 'O'}, {504, 589, 'O'},
      {502, 595, 'C'}, {501, 598, 'O'}, {501, 598, 'O'}, {502, 601, 'C'}, {499, 602, 'L'}, {493, 601, 'L'},
      {487, 600, 'O'}, {484, 603, 'O'}, {477, 598, 'C'}, {470, 593, 'O'}, {403, 506, 'O'}, {391, 491, 'C'},
      {307, 386, 'L'}, {303, 381, 'O'}, {297, 381, 'O'}, {293, 386, 'C'}, {207, 494, 'L'}, {195, 509, 'O'},
      {126, 597, 'O'}, {120, 600, 'C'}, {116, 602, 'O'}, {110, 602, 'O'}, {106, 601, 'C'}, {102, 600, 'O'},
      {101, 600, 'O'}, {99, 600, 'C'}, {98, 591, 'O'}, {93, 585, 'O'}, {98, 575, 'C'}, {100, 571, 'O'},
      {120, 548, 'O'}, {124, 543, 'C'}, {273, 356, 'L'}, {277, 351, 'O'}, {278, 350, 'O'}, {274, 345, 'C'},
      {176, 222, 'L'}, {164, 207, 'O'}, {98, 129, 'O'}, {96, 119, 'C'}, {95, 114, 'O'}, {96, 109, 'O'},
      {98, 105, 'C'}, {99, 103, 'O'}, {99, 102, 'O'}, {98, 99, 'C'}, {101, 98, 'L'}, {103, 99, 'O'},
      {101, 100, 'O'}, {107, 99, 'C'}, {113, 98, 'O'}, {119, 98, 'O'}, {125, 104, 'C'}, {130, 109, 'O'},
      {147, 132, 'O'}, {151, 137, 'C'}, {293, 314, 'L'}, {297, 319, 'O'}, {303, 320, 'O'}, {307, 315, 'C'},
      {391, 209, 'L'}, {402, 195, 'O'}, {470, 107, 'O'}, {477, 102, 'C'}, {484, 97, 'O'}, {489, 99, 'O'},
      {494, 100, 'C'}, {499, 101, 'O'}, {497, 99, 'O'}, {498, 99, 'C'}, {501, 98, 'L'}, {502, 106, 'O'},
      {506, 115, 'O'}, {503, 122, 'C'}, {500, 129, 'O'}, {430, 214, 'O'}, {418, 229, 'C'}, {326, 344, 'L'},
      {322, 349, 'O'}, {322, 350, 'O'}, {326, 355, 'C'},
  };
  std::vector<Node> tip_nodes;
  for (const At& a : tip) {
    const NodeKind kind = a.kind == 'L' ? NodeKind::Line : a.kind == 'C' ? NodeKind::Curve : NodeKind::Off;
    tip_nodes.push_back(node(a.x, a.y, kind));
  }
  Contour melted = test::open_contour(std::move(tip_nodes));
  melted.closed = true;
  ASSERT_GT(test::measure_outline({melted}).worst_kink, 18.0);
  std::vector<Contour> merged = {melted};
  EXPECT_GE(smooth_shallow_joints(merged, 0.4), 1);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_LE(test::measure_outline(merged).worst_kink, 0.5);
  bool side_kept = false;
  for (const ContourSegment& s : contour_segments(merged[0])) {
    side_kept = side_kept || (s.curve.kind == SegmentKind::Line && s.curve.start() == Point{499, 602} &&
                              s.curve.end() == Point{493, 601});
  }
  EXPECT_TRUE(side_kept);
}

// Melted junctions against the exact sweep closed by the melt radius: the
// outline before the melt, its curves and nodes, with an arc in each notch
// that meets it without a kink.
TEST(Melt, JunctionsKeepCurvesAndFewNodes) {
  using test::line_stroke;
  struct Case {
    std::string name;
    Layer layer;
    int designer_nodes;  // caps of three nodes, two more at each notch
    bool judge_kinks;
  };
  std::vector<Case> cases;
  for (double melt : {0.3, 0.5, 1.0}) {
    const std::string m = " melt " + std::to_string(melt).substr(0, 3);
    cases.push_back(
        {"T" + m, melted({line_stroke(100, 600, 500, 600), line_stroke(300, 600, 300, 100)}, melt), 13, true});
    cases.push_back(
        {"X" + m, melted({line_stroke(100, 100, 500, 600), line_stroke(500, 100, 100, 600)}, melt), 20, true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Contour> got = ink_layer_full(c.layer, false).contours;
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    const double off = test::hausdorff_to_ink(got, test::exact_layer_ink(c.layer, 0.5));
    std::printf("%-10s nodes %2d (max %2d) curves %2d off %4.2f kink %5.2f°\n", c.name.c_str(), f.on_curve,
                2 * c.designer_nodes, f.curves, off, f.worst_kink);
    EXPECT_GE(2 * f.curves, f.on_curve);  // curves kept: the melt used to give polygons
    EXPECT_LE(f.on_curve, 2 * c.designer_nodes);
    if (c.judge_kinks) {
      EXPECT_LE(f.worst_kink, 0.5);
    }
    EXPECT_LE(off, 2.0);  // half the accuracy of "Feutre" is 2.8
  }
}

// A tapered stroke's tips, melted: the arc that fills the corner between
// the narrow neck and a flank leaves the flank with a handle of about 10
// units, and at these angles no whole vector that short lies in line with
// the flank (level strokes: the flank runs at -133.2°, whose nearest whole
// step is 20 units long). The node stays smooth on whole units, and the
// outline within half the accuracy of the exact sweep closed by the melt.
TEST(Melt, ATaperedTipAtAnOddAngleMeetsItsFlankSmoothly) {
  struct Case {
    double degrees;  // the stroke's direction
    double melt;
  };
  const Case cases[] = {{0, 0.5}, {45, 0.5}, {90, 0.5}, {132, 0.5}, {48, 0.3}, {132, 0.3}, {132, 1.0}};
  const Brush b = default_brushes()[2];  // "Pinceau", tapered over 90 units
  ASSERT_GT(b.taper, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.degrees)) + "°, melt " + std::to_string(c.melt).substr(0, 3));
    const double a = c.degrees * 3.14159265358979323846 / 180.0;
    const Point from{std::round(300 - 200 * std::cos(a)), std::round(300 - 200 * std::sin(a))};
    const Point to{std::round(300 + 200 * std::cos(a)), std::round(300 + 200 * std::sin(a))};
    // A straight stroke's six nodes, two more at each melted tip.
    const test::Drawing d{"line", {test::line_stroke(from.x, from.y, to.x, to.y)}, c.melt, 6, 2};
    const Layer layer = test::drawn(d, b);
    const std::vector<Contour> got = ink_layer_full(layer, false).contours;
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    EXPECT_LE(f.worst_kink, 0.5);
    EXPECT_LE(f.on_curve, 2 * test::designer_count(d, b));
    for (const Node& n : got[0].nodes) {
      EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
    }
    const double limit = std::min(test::accuracy_of(b) / 2.0, 2.0);
    EXPECT_LE(test::hausdorff_to_ink(got, test::exact_layer_ink(layer, 0.5)), limit);
  }
}

// The sample's "n" as the canvas and the built font of two masters hold it:
// the sections of its strokes, tangent-continuous at every smooth node.
TEST(Melt, SampleNIsSmoothAtBothMasters) {
  Glyph g;
  g.name = "n";
  g.layers["light"] = test::inked({test::n_light_stem(), test::n_light_arch()}, test::n_brush(false));
  g.layers["bold"] = test::inked({test::n_bold_stem(), test::n_bold_arch()}, test::n_brush(true));
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(master);
    const Layer ink = ink_layer_for_font(g, g.layers[master], 2);
    ASSERT_EQ(ink.contours.size(), 2u);
    for (const Contour& c : ink.contours) {
      const auto segs = contour_segments(c);
      for (std::size_t i = 0; i < segs.size(); ++i) {
        const BezierSegment& a = segs[i].curve;
        const BezierSegment& b = segs[(i + 1) % segs.size()].curve;
        const Point in = derivative_at(a, 1.0), out = derivative_at(b, 0.0);
        const double turn = std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * 57.29577951308232;
        if (turn < 20.0) {
          EXPECT_LE(turn, 0.5) << "at (" << a.end().x << ", " << a.end().y << ")";
        }
      }
    }
  }
}

// The S of the ordinary spines drawn as two strokes that meet end to start
// at its middle, heading the same way: one brush movement, so one outline
// as smooth and as sparse as the S drawn in one stroke. A tapered brush's
// two strokes stay two: each narrows at the meeting point, as drawn.
TEST(StrokeJoins, StrokesThatContinueOneAnotherAreOneMovement) {
  const Contour first = test::open_contour({node(100, 100, NodeKind::Move), node(100, 300, NodeKind::Off),
                                            node(400, 200, NodeKind::Off), node(400, 400, NodeKind::Curve)});
  const Contour second = test::open_contour({node(400, 400, NodeKind::Move), node(400, 600, NodeKind::Off),
                                             node(100, 500, NodeKind::Off), node(100, 700, NodeKind::Curve)});
  for (const Brush& b : default_brushes()) {
    SCOPED_TRACE(b.name);
    const Layer two = test::inked({first, second}, b);
    const Layer one = test::inked({test::s_stroke()}, b);
    if (b.taper > 0.0) {
      EXPECT_TRUE(find_stroke_joins(two.contours, two.ink).empty());
      // Whatever the gap between the ends: nothing flips at half a unit.
      Layer apart = two;
      apart.contours[1].nodes[0].x += 0.4;
      EXPECT_TRUE(find_stroke_joins(apart.contours, apart.ink).empty());
      // The waist at the meeting point is there (joined, the ink would be
      // nearly the full width there, tens of units off), within 2 units of
      // the exact sweep of the two tapered strokes: two tips meet there.
      const std::vector<Contour> got = ink_layer(two).contours;
      const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(two, 0.5));
      EXPECT_LE(off, 2.0);
      continue;
    }
    ASSERT_EQ(find_stroke_joins(two.contours, two.ink), (std::vector<StrokeJoin>{{0, 1}}));
    EXPECT_EQ(ink_layer_full(two, false).contours, ink_layer_full(one, false).contours);
    EXPECT_EQ(ink_layer(two).contours, ink_layer(one).contours);
    EXPECT_EQ(ink_layer_shown(two, nullptr, 1).layer.contours, ink_layer_shown(one, nullptr, 1).layer.contours);
  }
  // And for the first preset, within the goals against the exact sweep of
  // the S (for a brush without taper, the union of the two strokes' sweeps).
  const Layer two = test::inked({first, second}, default_brushes()[0]);
  const std::vector<Contour> got = ink_layer_full(two, false).contours;
  ASSERT_EQ(got.size(), 1u);
  const test::OutlineFigures f = test::measure_outline(got);
  const double off = test::hausdorff_to_ink(got, test::exact_layer_ink(test::inked({test::s_stroke()}, *two.ink), 0.5));
  EXPECT_GT(f.curves, 0);
  EXPECT_LE(f.on_curve, 24);
  EXPECT_LE(f.worst_kink, 0.5);
  EXPECT_LE(off, 2.0);
}

TEST(StrokeJoins, OnlyEndsThatMeetHeadingTheSameWay) {
  using test::line_stroke;
  struct Case {
    const char* name;
    std::vector<Contour> strokes;
    std::vector<StrokeJoin> joins;
  };
  Brush other = default_brushes()[1];
  Contour own_brush = line_stroke(300, 200, 500, 300);
  own_brush.ink = other;
  const Case cases[] = {
      {"in line", {line_stroke(100, 100, 300, 200), line_stroke(300, 200, 500, 300)}, {{0, 1}}},
      {"second listed first", {line_stroke(300, 200, 500, 300), line_stroke(100, 100, 300, 200)}, {{1, 0}}},
      {"a turn of 20°", {line_stroke(0, 0, 100, 0), line_stroke(100, 0, 194, 34.2)}, {{0, 1}}},
      {"a turn of 30° is a corner", {line_stroke(0, 0, 100, 0), line_stroke(100, 0, 186.6, 50)}, {}},
      {"a V", {line_stroke(100, 600, 300, 100), line_stroke(300, 100, 500, 600)}, {}},
      {"a unit apart", {line_stroke(100, 100, 300, 200), line_stroke(301, 200, 500, 300)}, {}},
      {"start meets start", {line_stroke(300, 200, 100, 100), line_stroke(300, 200, 500, 300)}, {}},
      {"another brush", {line_stroke(100, 100, 300, 200), own_brush}, {}},
      {"a ring of two", {line_stroke(0, 0, 100, 0), line_stroke(100, 0, 0, 0.1)}, {}},
      {"a chain of three", {line_stroke(0, 0, 100, 0), line_stroke(100, 0, 200, 0), line_stroke(200, 0, 300, 0)},
       {{0, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_stroke_joins(c.strokes, default_brushes()[0]), c.joins);
    const std::vector<Contour> joined = join_strokes(c.strokes, c.joins);
    EXPECT_EQ(joined.size(), c.strokes.size() - c.joins.size());
  }
  // A chain becomes one stroke through every node; the meeting node loses
  // its cut, the ends keep theirs.
  std::vector<Contour> chain = cases[9].strokes;
  chain[0].nodes.back().cap = 30.0;
  chain[2].nodes.back().cap = 45.0;
  const std::vector<Contour> one = join_strokes(chain, cases[9].joins);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].nodes.size(), 4u);
  EXPECT_FALSE(one[0].nodes[1].cap);
  EXPECT_EQ(one[0].nodes[3].cap, 45.0);
  EXPECT_EQ(one[0].nodes[3].x, 300);
}

// Two masters: the strokes are joined where both join them, so that both
// keep the same contours; where one master's strokes do not meet, neither
// master joins.
TEST(StrokeJoins, MastersJoinOnlyTogether) {
  using test::line_stroke;
  Glyph g;
  g.name = "s";
  Brush light = default_brushes()[0], bold = default_brushes()[0];
  bold.max = 120;
  g.layers["a"] = test::inked({line_stroke(100, 100, 300, 200), line_stroke(300, 200, 500, 300)}, light);
  g.layers["b"] = test::inked({line_stroke(100, 100, 300, 250), line_stroke(300, 250, 500, 300)}, bold);
  for (const char* m : {"a", "b"}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(ink_layer_for_font(g, g.layers[m], 2).contours.size(), 1u);
  }
  g.layers["b"].contours[1] = line_stroke(310, 250, 500, 300);
  for (const char* m : {"a", "b"}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(ink_layer_for_font(g, g.layers[m], 2).contours.size(), 2u);
  }
}

}  // namespace
}  // namespace junction_test
}  // namespace tv
