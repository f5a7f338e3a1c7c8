#include "control/links/join_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "control/links/join_verdicts.h"
#include "shapes.h"

namespace tv {
namespace join_measure_test {
namespace {

using test::bar;
using test::box;
using test::joined;
using test::polygon;

constexpr double rad = M_PI / 180.0;

TEST(AnalyzeJoin, GapBetweenTwoSquares) {
  struct Case {
    double apart;
    std::optional<double> gap;
  };
  const Case cases[] = {
      {0.4, std::nullopt},  // not more than 0.5: touching
      {3, 3.0},             // the crossing window is open, nothing crosses
      {10, 10.0},           // the window is empty
      {900, 900.0},         // beyond the band: still a gap, never touching
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apart);
    const double x = 100 + c.apart;
    const JoinMeasure m = analyze_join(box(0, 0, 100, 100), box(x, 20, x + 100, 120), 1000);
    EXPECT_FALSE(m.ligature);
    EXPECT_TRUE(m.hits.empty());
    EXPECT_FALSE(m.knot);
    ASSERT_EQ(m.gap.has_value(), c.gap.has_value());
    if (!c.gap) continue;
    EXPECT_NEAR(m.gap->distance, *c.gap, 1e-9);
    EXPECT_EQ(m.gap->first_point.x, 100.0);
    EXPECT_NEAR(m.gap->second_point.x, x, 1e-9);
    EXPECT_GE(m.gap->first_point.y, 20.0);  // facing sides, where both are
    EXPECT_NEAR(m.gap->first_point.y, m.gap->second_point.y, 1e-9);
    EXPECT_EQ(join_verdict_label(m, true).substr(0, 4), "gap ");
  }
}

TEST(AnalyzeJoin, NothingToCompareIsALigature) {
  const OutlinePath sliver = polygon({{0, 0}, {50, 50}, {0, 0}});
  for (const OutlinePath& second : {OutlinePath{}, sliver}) {
    const JoinMeasure m = analyze_join(box(0, 0, 100, 100), second, 1000);
    EXPECT_EQ(m, ligature_measure());
  }
}

TEST(AnalyzeJoin, NonFiniteOutlinesGiveTheEmptyMeasure) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    SCOPED_TRACE(v);
    OutlinePath bad = box(50, 50, 150, 150);
    bad.elements[2].pts[0].x = v;
    EXPECT_EQ(analyze_join(box(0, 0, 100, 100), bad, 1000), JoinMeasure{});
    OutlinePath curve;
    curve.move_to({0, 0});
    curve.cubic_to({10, v}, {20, 0}, {30, 0});
    curve.close();
    EXPECT_EQ(analyze_join(curve, box(0, 0, 100, 100), 1000), JoinMeasure{});
  }
}

TEST(AnalyzeJoin, CrossingAnglesOnTheSilhouette) {
  // A horizontal stroke crossed by another at 90° and at 20°. At 90° all
  // four crossings show white beside them; at 20° only the two whose white
  // opens at 160°: the 20° wedges are too thin for the probes.
  struct Case {
    double angle;
    std::size_t hits;
  };
  for (const Case c : {Case{90, 4}, Case{20, 2}}) {
    const double angle = c.angle;
    SCOPED_TRACE(angle);
    const OutlinePath stroke = bar({0, 0}, 0, 600, 40);
    const JoinMeasure m = analyze_join(stroke, bar({0, 0}, angle, 300, 30), 1000);
    ASSERT_EQ(m.hits.size(), c.hits);
    for (const JoinHit& h : m.hits) {
      EXPECT_NEAR(h.angle, angle, 1e-6);
      EXPECT_NEAR(std::abs(h.y), 20.0, 1e-9);
    }
    EXPECT_NEAR(m.max_angle, angle, 1e-6);
    EXPECT_FALSE(m.gap);
    EXPECT_FALSE(m.knot);
  }
}

TEST(AnalyzeJoin, CrossingsBuriedInInkGiveNoHitAndNoGap) {
  // The second letter's stroke runs into the first letter, whose stem and
  // bowl overlap: every crossing lies in ink on all sides.
  const OutlinePath first = joined(box(0, 0, 100, 300), box(50, 50, 250, 250));
  const JoinMeasure m = analyze_join(first, box(20, 100, 200, 200), 1000);
  EXPECT_TRUE(m.hits.empty());
  EXPECT_EQ(m.max_angle, 0.0);
  EXPECT_FALSE(m.gap);
  EXPECT_EQ(join_verdict_label(m, true), "blended join");
}

TEST(AnalyzeJoin, ALetterInTheCounterOfAnOStandsApart) {
  // The counter runs against the outer contour, so the dot sits in white.
  const OutlinePath o = joined(box(0, 0, 300, 300), box(50, 50, 250, 250, true));
  const OutlinePath dot = box(100, 100, 200, 200);
  const JoinMeasure m = analyze_join(o, dot, 1000);
  ASSERT_TRUE(m.gap);
  EXPECT_NEAR(m.gap->distance, 50.0, 1e-9);
  EXPECT_TRUE(m.hits.empty());
  // Drawn the same way as the outer contour, the counter is ink.
  const OutlinePath filled = joined(box(0, 0, 300, 300), box(50, 50, 250, 250));
  EXPECT_FALSE(analyze_join(filled, dot, 1000).gap);
}

TEST(AnalyzeJoin, BumpBetweenTwoCrossingsIsAKnot) {
  // A stub of the second letter standing out of the first letter's top
  // edge: the stretch over the stub runs 2·height + 20 between crossings.
  struct Case {
    double height;
    double units_per_em;
    std::optional<double> depth;
  };
  const Case cases[] = {
      {50, 1000, 50.0},   // a stretch of 120: the knot scale, counted
      {50.5, 1000, std::nullopt},  // 121: longer than the scale
      {30, 1000, 30.0},
      {70, 2000, 60.0},   // deeper than the reach reads 60
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const JoinMeasure m =
        analyze_join(box(0, 0, 200, 100), box(90, 80, 110, 100 + c.height), c.units_per_em);
    ASSERT_EQ(m.hits.size(), 2u);
    EXPECT_NEAR(m.max_angle, 90.0, 1e-9);
    ASSERT_EQ(m.knot.has_value(), c.depth.has_value());
    if (!c.depth) continue;
    EXPECT_NEAR(m.knot->depth, *c.depth, 1e-9);
    EXPECT_NEAR(m.knot->position.y, 100 + c.height, 1e-9);
  }
}

TEST(AnalyzeJoin, CrossingAtASharedVertexGivesOneHit) {
  // The first letter's top is a tent whose two feet lie exactly on the
  // second letter's bottom edge: each crossing is found on the two edges
  // that meet there.
  const double t40 = std::tan(40 * rad);
  const double t60 = std::tan(60 * rad);
  const OutlinePath tent = polygon({{-150, 100 - 100 * t40}, {-50, 100}, {0, 100 + 50 * t60},
                                    {50, 100}, {150, 100 - 100 * t40}, {150, -100}, {-150, -100}});
  const JoinMeasure m = analyze_join(tent, box(-300, 100, 400, 300), 1000);
  ASSERT_EQ(m.hits.size(), 2u);
  EXPECT_NEAR(m.hits[0].x, -50, 1e-9);
  EXPECT_NEAR(m.hits[1].x, 50, 1e-9);
  EXPECT_NEAR(m.hits[0].angle, 40, 1e-6);
  EXPECT_NEAR(m.max_angle, 40, 1e-6);
}

TEST(AnalyzeJoin, HitsWithinOneUnitMergeIntoTheSteeperOne) {
  // A wedge of the second letter poking through the first letter's top: its
  // sides cross the top 0.8 units apart, at 80° and at 50°.
  const double c80 = 1 / std::tan(80 * rad);
  const double c50 = 1 / std::tan(50 * rad);
  const double depth = 0.8 / (c80 + c50);
  const Point apex{49.6 + depth * c80, 100 - depth};
  const OutlinePath wedge = polygon({apex, {50.4 + 100 * c50, 200}, {49.6 - 100 * c80, 200}});
  const JoinMeasure m = analyze_join(box(0, 0, 100, 100), wedge, 1000);
  ASSERT_EQ(m.hits.size(), 1u);
  EXPECT_NEAR(m.max_angle, 80, 1e-6);
  // The 50° side is met first; the ring is the steeper crossing's.
  EXPECT_NEAR(m.hits[0].angle, 80, 1e-6);
  EXPECT_NEAR(m.hits[0].x, 49.6, 1e-6);
  EXPECT_NEAR(m.hits[0].y, 100, 1e-6);
  EXPECT_FALSE(m.knot);  // the wedge's tip is buried in the first letter
}

TEST(AnalyzeJoin, TheSameOutlinesGiveTheSameMeasure) {
  const OutlinePath a = bar({0, 0}, 10, 400, 50);
  const OutlinePath b = bar({150, 20}, 65, 300, 40);
  const JoinMeasure first = analyze_join(a, b, 1000);
  EXPECT_FALSE(first.hits.empty());
  EXPECT_EQ(analyze_join(a, b, 1000), first);
}

TEST(ProbeBlend, WhiteBesideTheContourNearTheCrossing) {
  const FlatOutline square = flatten_outline(box(0, 0, 100, 100), 0.5);
  const Polyline& contour = square.polylines[0];  // (0,0) (100,0) (100,100) (0,100)
  const FlatOutline none;
  // On the square's top edge: white above it.
  EXPECT_TRUE(probe_blend(square, none, contour, 2, {50, 100}));
  // The same edge under a cover: ink on both sides.
  const FlatOutline cover = flatten_outline(box(-10, 90, 110, 110), 0.5);
  EXPECT_FALSE(probe_blend(square, cover, contour, 2, {50, 100}));
  // A crossing 0.1 from a corner: the probe walks round it onto the next
  // edge, where there is white beside the contour all the same.
  EXPECT_TRUE(probe_blend(square, none, contour, 2, {99.9, 100}));
}

OutlinePath rotated(const OutlinePath& path, double degrees) {
  const double c = std::cos(degrees * rad), s = std::sin(degrees * rad);
  OutlinePath out = path;
  for (PathElement& e : out.elements)
    for (Point& p : e.pts) p = {c * p.x - s * p.y, s * p.x + c * p.y};
  return out;
}

TEST(AnalyzeJoin, ANotchIsSeenWhereverTheVerticesFall) {
  // A spike rising out of a bar: its right side leaves the bar's top at
  // (0, 0) at 35°, a V-notch of white between them; its left side comes in
  // at 10°. Both crossed edges carry a vertex `near` units either side of
  // the crossing, as a flattening may put them.
  const double c35 = std::cos(35 * rad), s35 = std::sin(35 * rad);
  const double t10 = std::tan(10 * rad), t35 = std::tan(35 * rad);
  const double apex_x = 200 * t10 / (t35 - t10);
  const Point apex{apex_x, apex_x * t35};
  for (const double near : {0.2, 0.6, 1.0, 5.0}) {
    for (const double turn : {0.0, 127.0}) {
      SCOPED_TRACE(testing::Message() << near << " units from a vertex, turned " << turn);
      const OutlinePath bar_with_ticks =
          polygon({{-300, -40}, {300, -40}, {300, 0}, {near, 0}, {-near, 0}, {-300, 0}});
      const OutlinePath spike =
          polygon({{-40 * c35, -40 * s35}, {-near * c35, -near * s35}, {near * c35, near * s35},
                   apex, {-250, -50 * t10}});
      const JoinMeasure m =
          analyze_join(rotated(bar_with_ticks, turn), rotated(spike, turn), 1000);
      EXPECT_NEAR(m.max_angle, 35, 1e-6);
      EXPECT_TRUE(measure_suspect(m, false, 1000));
      const Point notch = rotated(polygon({{0, 0}, {1, 0}, {0, 1}}), turn).elements[0].pts[0];
      EXPECT_TRUE(std::any_of(m.hits.begin(), m.hits.end(), [&](const JoinHit& h) {
        return std::hypot(h.x - notch.x, h.y - notch.y) < 1e-6 && std::abs(h.angle - 35) < 1e-6;
      }));
      EXPECT_FALSE(m.knot);
    }
  }
}

// Where the curve `s` crosses the vertical line x = `x`, by bisection on a
// fine sampling of x(t): the reference for the stored crossings.
std::vector<Point> vertical_crossings(const BezierSegment& s, double x) {
  std::vector<Point> out;
  constexpr int kSamples = 1000;
  auto fx = [&](double t) { return point_at(s, t).x - x; };
  for (int i = 0; i < kSamples; ++i) {
    double lo = double(i) / kSamples, hi = double(i + 1) / kSamples;
    if ((fx(lo) < 0) == (fx(hi) < 0)) continue;
    for (int k = 0; k < 60; ++k) {
      const double mid = (lo + hi) / 2;
      ((fx(lo) < 0) == (fx(mid) < 0) ? lo : hi) = mid;
    }
    out.push_back(point_at(s, (lo + hi) / 2));
  }
  return out;
}

TEST(AnalyzeJoin, CrossingsAreWhereTheCurvesCross) {
  // A circle of four cubics and a square whose sides each cross it twice,
  // away from the vertices of the flattened circle.
  constexpr double r = 1000, k = 0.5522847498 * r;
  OutlinePath circle;
  circle.move_to({r, 0});
  circle.cubic_to({r, k}, {k, r}, {0, r});
  circle.cubic_to({-k, r}, {-r, k}, {-r, 0});
  circle.cubic_to({-r, -k}, {-k, -r}, {0, -r});
  circle.cubic_to({k, -r}, {r, -k}, {r, 0});
  circle.close();
  for (const double half : {800.0, 737.0}) {
    SCOPED_TRACE(half);
    const OutlinePath square = box(-half, -half, half, half);
    // The reference: each cubic against each side, x = ±half directly and
    // y = ±half by symmetry (swap the axes).
    std::vector<Point> exact;
    Point from{r, 0};
    for (std::size_t i = 1; i < circle.elements.size() - 1; ++i) {
      const PathElement& e = circle.elements[i];
      const BezierSegment s = BezierSegment::cubic(from, e.pts[0], e.pts[1], e.pts[2]);
      const BezierSegment swapped = BezierSegment::cubic(
          {from.y, from.x}, {e.pts[0].y, e.pts[0].x}, {e.pts[1].y, e.pts[1].x},
          {e.pts[2].y, e.pts[2].x});
      for (const double x : {-half, half}) {
        for (Point p : vertical_crossings(s, x)) exact.push_back(p);
        for (Point p : vertical_crossings(swapped, x)) exact.push_back({p.y, p.x});
      }
      from = e.pts[2];
    }
    ASSERT_EQ(exact.size(), 8u);
    for (const bool circle_first : {true, false}) {
      const JoinMeasure m = circle_first ? analyze_join(circle, square, 1000)
                                         : analyze_join(square, circle, 1000);
      ASSERT_EQ(m.hits.size(), 8u);
      for (const JoinHit& h : m.hits) {
        double best = 1e9;
        for (Point p : exact) best = std::min(best, std::hypot(h.x - p.x, h.y - p.y));
        EXPECT_LT(best, 0.01) << h.x << ", " << h.y;
      }
    }
  }
}

}  // namespace
}  // namespace join_measure_test
}  // namespace tv

namespace tv {
namespace join_measure_test {
namespace {

using test::polygon;

constexpr double kDeg = M_PI / 180.0;

Point turned(Point p, double degrees) {
  const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

OutlinePath turned_path(const OutlinePath& path, double degrees) {
  OutlinePath out = path;
  for (PathElement& e : out.elements)
    for (Point& p : e.pts) p = turned(p, degrees);
  return out;
}

TEST(AnalyzeJoin, ACornerOnTheOtherEdgeIsSeenAlongItsVisibleSide) {
  // A wedge of the first letter ends in a steep cut (80°) whose corner lies
  // `above` units over the second letter's top edge; the wedge's upper side
  // leaves the corner at 12° to that edge, the cut runs into its ink. The
  // white above the edge opens between the edge and the upper side: 12°,
  // and a little more where the step of the cut still shows a unit away.
  const double t12 = std::tan(12 * kDeg);
  struct Case {
    double above;
    double least, most;
  };
  for (const Case c : {Case{0.0, 11, 13}, Case{0.01, 11, 13}, Case{-0.01, 11, 13},
                       Case{0.1, 12, 20}}) {
    const double above = c.above;
    for (const double turn : {0.0, 33.0, 200.0}) {
      SCOPED_TRACE(testing::Message() << above << " above the edge, turned " << turn);
      const OutlinePath wedge = polygon({{-300, 300 * t12 + above},
                                         {0, above},
                                         {5, -30},
                                         {-300, -30 + 305 * t12}});
      const OutlinePath bar = polygon({{-300, -40}, {300, -40}, {300, 0}, {-300, 0}});
      const JoinMeasure m = analyze_join(turned_path(wedge, turn), turned_path(bar, turn), 1000);
      const Point corner = turned({0, 0}, turn);
      const auto at_corner = std::find_if(m.hits.begin(), m.hits.end(), [&](const JoinHit& h) {
        return std::hypot(h.x - corner.x, h.y - corner.y) < 0.5;
      });
      ASSERT_NE(at_corner, m.hits.end());
      EXPECT_GE(at_corner->angle, c.least);
      EXPECT_LE(at_corner->angle, c.most);
      EXPECT_LT(m.max_angle, kSuspectAngle);
      EXPECT_FALSE(measure_suspect(m, false, 1000));
    }
  }
}

TEST(AnalyzeJoin, OutlinesThatPassWithinTheFlatteningGiveNoHit) {
  // The first letter's top dips in a curve whose single flattened edge runs
  // straight across half a unit above its lowest point; the second letter's
  // V-shaped foot comes down to 0.4 units above that point. The flattened
  // edges cross, the curves do not.
  OutlinePath dip;
  dip.move_to({-100, 0.5});
  dip.line_to({-100, -50});
  dip.line_to({100, -50});
  dip.line_to({100, 0.5});
  dip.quad_to({0, -0.5}, {-100, 0.5});
  dip.close();
  const OutlinePath foot = polygon({{0, 0.4}, {20, 20.4}, {20, 40}, {-20, 40}, {-20, 20.4}});
  // The flattened edges do cross.
  const FlatOutline flat = flatten_outline(dip, kCrossingTolerance);
  ASSERT_EQ(flat.polylines[0].size(), 4u);
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    const JoinMeasure m = swapped ? analyze_join(foot, dip, 1000) : analyze_join(dip, foot, 1000);
    EXPECT_TRUE(m.hits.empty());
    EXPECT_EQ(m.max_angle, 0.0);
    EXPECT_FALSE(m.gap);  // 0.4 is no gap
    EXPECT_FALSE(measure_suspect(m, true, 1000));
  }
}

TEST(AnalyzeJoin, ACrossingNextToANodeIsFoundOnTheNeighbouringSegment) {
  // The first letter's top runs level to a node and on down at 20°; the
  // rim of a large round second letter crosses the sloping side 0.4 units
  // past the node at 40°. The rim's flattened edge lies 0.42 inside the
  // curve there, so the flattened crossing falls on the level side, before
  // the node, at 20°.
  const double r = 1000, k = 0.5522847498 * r;
  OutlinePath circle;
  circle.move_to({r, 0});
  circle.cubic_to({r, k}, {k, r}, {0, r});
  circle.cubic_to({-k, r}, {-r, k}, {-r, 0});
  circle.cubic_to({-r, -k}, {-k, -r}, {0, -r});
  circle.cubic_to({k, -r}, {r, -k}, {r, 0});
  circle.close();
  // The middle of the first quarter, where its flattened edge strays most,
  // turned to leave at 20° and moved onto the crossing.
  const BezierSegment quarter = BezierSegment::cubic({r, 0}, {r, k}, {k, r}, {0, r});
  const Point crossing = turned({0.4, 0}, -20);
  const Point mid = turned(point_at(quarter, 0.5), 20 - 135);
  OutlinePath round = turned_path(circle, 20 - 135);
  for (PathElement& e : round.elements)
    for (Point& p : e.pts) p = p - mid + crossing;
  const OutlinePath first =
      polygon({{-100, -60}, {100, -60}, turned({100 / std::cos(20 * kDeg), 0}, -20), {0, 0},
               {-100, 0}});
  // The flattened rim crosses the level side.
  const FlatOutline flat = flatten_outline(round, kCrossingTolerance);
  bool on_level_side = false;
  const Polyline& rim = flat.polylines[0];
  for (std::size_t i = 0; i < rim.size(); ++i) {
    const Point a = rim[i], b = rim[(i + 1) % rim.size()];
    if ((a.y > 0) == (b.y > 0)) continue;
    const double x = a.x + (0 - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x > -2 && x < 0) on_level_side = true;
  }
  ASSERT_TRUE(on_level_side);
  const JoinMeasure m = analyze_join(first, round, 1000);
  const auto near = std::find_if(m.hits.begin(), m.hits.end(), [&](const JoinHit& h) {
    return std::hypot(h.x - crossing.x, h.y - crossing.y) <= 1.5;
  });
  ASSERT_NE(near, m.hits.end());
  EXPECT_LE(std::hypot(near->x - crossing.x, near->y - crossing.y), 0.05);
  EXPECT_NEAR(near->angle, 40, 0.5);
}

}  // namespace
}  // namespace join_measure_test
}  // namespace tv

namespace tv {
namespace join_measure_test {
namespace {

// A quadratic through `at` at parameter `t_at`, leaving it along `dir`
// (unit) at `speed` units per parameter, its second difference `bend`:
// the control points of a(t) = at + speed·dir·(t − t_at) + bend·(t − t_at)².
struct Quad {
  Point p0, p1, p2;
};
Quad quad_through(Point at, double t_at, Point dir, double speed, Point bend) {
  const Point b = dir * speed - bend * (2 * t_at);
  const Point a = at - dir * (speed * t_at) + bend * (t_at * t_at);
  return {a, a + b * 0.5, a + b + bend};
}

TEST(AnalyzeJoin, ANotchOnTwoCurvesIsSeenThoughTheirChordsFillIt) {
  // Two long curves cross at (0, 0) at 31°, a wedge of white between them
  // (about 0.8 unit wide 1.5 units out). Each bends towards the other by a
  // second difference of 32, which the flattening at 0.5 unit cuts into
  // four chords straying 0.5 unit from the curve in their middle, where the
  // crossing is: on the chords the wedge begins nearly 2 units out and the
  // probes 0.75 unit off them find ink. The first letter lies under its
  // curve; the second above its own, closed by a side that leaves the first
  // letter at a shallow 14° far to the left.
  constexpr double kWedge = 31.0;
  const Point dir1{1, 0}, dir2{std::cos(kWedge * rad), std::sin(kWedge * rad)};
  const Point toward2{0, 32}, toward1 = Point{dir2.y, -dir2.x} * 32.0;
  const Quad a = quad_through({0, 0}, 0.375, dir1, 200, toward2);
  const Quad b = quad_through({0, 0}, 0.375, dir2, 200, toward1);
  OutlinePath first;
  first.move_to(a.p0);
  first.quad_to(a.p1, a.p2);
  first.line_to({a.p2.x, -100});
  first.line_to({a.p0.x, -100});
  first.close();
  OutlinePath second;
  second.move_to(b.p0);
  second.quad_to(b.p1, b.p2);
  second.line_to({b.p2.x, 80});
  second.line_to({-20, 6});
  second.line_to({-70, -4});
  second.close();
  for (const double turn : {0.0, 100.0, 213.0}) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "turned " << turn << (swapped ? ", swapped" : ""));
      const OutlinePath l1 = turned_path(swapped ? second : first, turn);
      const OutlinePath l2 = turned_path(swapped ? first : second, turn);
      const JoinMeasure m = analyze_join(l1, l2, 1000);
      // The reference: the curves' own tangents at the crossing, 31°.
      const double reference = std::acos(std::abs(dot(dir1, dir2))) / rad;
      EXPECT_NEAR(m.max_angle, reference, 1.0);
      EXPECT_TRUE(measure_suspect(m, false, 1000));
      const auto at_notch = std::find_if(m.hits.begin(), m.hits.end(), [](const JoinHit& h) {
        return std::hypot(h.x, h.y) < 0.01;
      });
      ASSERT_NE(at_notch, m.hits.end());
      EXPECT_NEAR(at_notch->angle, reference, 1.0);
      // The shallow crossing far to the left is seen too, and stays shallow.
      EXPECT_EQ(m.hits.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace join_measure_test
}  // namespace tv
