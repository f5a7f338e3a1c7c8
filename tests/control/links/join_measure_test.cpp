#include "control/links/join_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/links/join_verdicts.h"
#include "shapes.h"

namespace tv {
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

TEST(AnalyzeJoin, HitsWithinOneUnitMergeKeepingTheLargerAngle) {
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
  EXPECT_TRUE(std::abs(m.hits[0].angle - 80) < 1e-6 || std::abs(m.hits[0].angle - 50) < 1e-6);
  EXPECT_FALSE(m.knot);  // the wedge's tip is buried in the first letter
}

TEST(AnalyzeJoin, TheSameOutlinesGiveTheSameMeasure) {
  const OutlinePath a = bar({0, 0}, 10, 400, 50);
  const OutlinePath b = bar({150, 20}, 65, 300, 40);
  const JoinMeasure first = analyze_join(a, b, 1000);
  EXPECT_FALSE(first.hits.empty());
  EXPECT_EQ(analyze_join(a, b, 1000), first);
}

TEST(ProbeBlend, WhiteBesideTheEdgeNearTheCrossing) {
  const FlatOutline square = flatten_outline(box(0, 0, 100, 100), 0.5);
  const FlatOutline none;
  // Along the square's top edge: white above it.
  EXPECT_TRUE(probe_blend(square, none, {100, 100}, {0, 100}, {50, 100}));
  // A line through the middle of the square: ink on both sides.
  EXPECT_FALSE(probe_blend(square, none, {10, 50}, {90, 50}, {50, 50}));
  // An edge too short for any probe.
  EXPECT_FALSE(probe_blend(square, none, {50, 100}, {50.2, 100}, {50.1, 100}));
}

}  // namespace
}  // namespace tv
