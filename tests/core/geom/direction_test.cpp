// Angles between directions, unit vectors, and the tangents at a curve's ends.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "core/geom/angle.h"
#include "core/geom/bezier.h"

namespace tv {
namespace direction_test {
namespace {

using std::numbers::pi;

Point polar(double angle, double r) { return {r * std::cos(angle), r * std::sin(angle)}; }

// The angle between two polar directions from the definition: the
// difference of their angles, folded into [0, π].
double folded_difference(double a, double b) {
  double d = std::fmod(std::abs(a - b), 2.0 * pi);
  if (d > pi) d = 2.0 * pi - d;
  return d;
}

TEST(Angle, BetweenDirectionsOfAnyLength) {
  struct Case {
    double a, b;    // directions, radians
    double ra, rb;  // lengths
  };
  const Case cases[] = {
      {0.0, 0.0, 1.0, 5.0},
      {0.0, 0.5 * pi, 1.0, 1.0},          // right angle
      {0.3, 0.3 - 0.5 * pi, 2.0, 7.0},    // right angle clockwise: no sign
      {0.0, pi, 1.0, 1.0},                // reversal
      {0.25 * pi, 1.25 * pi, 3e-6, 4e5},  // reversal, lengths far apart
      {1.0, 1.0 + 1e-9, 1.0, 1.0},        // nearly the same: the dot product's arc cosine reads 0
      {0.0, pi - 1e-9, 1.0, 1.0},         // nearly reversed
      {-3.0, 3.0, 10.0, 10.0},            // across the negative x axis
      {0.1, 2.2, 1e-6, 1e-6},             // short but above the bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " to " << c.b);
    const Point a = polar(c.a, c.ra), b = polar(c.b, c.rb);
    const double want = folded_difference(c.a, c.b);
    EXPECT_NEAR(angle_between(a, b), want, 1e-14);
    EXPECT_NEAR(angle_between(b, a), want, 1e-14);
    // Signed: as large, positive where b lies counter-clockwise of a (the
    // difference b - a wrapped into (-π, π]); at 0 and π either sign is
    // the same turn.
    EXPECT_NEAR(std::abs(signed_angle_between(a, b)), want, 1e-14);
    if (want > 1e-6 && want < pi - 1e-6) {
      const double wrapped = std::remainder(c.b - c.a, 2.0 * pi);
      EXPECT_EQ(signed_angle_between(a, b) > 0.0, wrapped > 0.0);
      EXPECT_NEAR(signed_angle_between(b, a), -signed_angle_between(a, b), 1e-15);
    }
  }
}

TEST(Angle, VanishingDirectionMakesNoTurn) {
  const Point tiny = polar(0.5 * pi, 5e-10);
  EXPECT_EQ(angle_between(Point{0, 0}, Point{1, 0}), 0.0);
  EXPECT_EQ(angle_between(Point{1, 0}, Point{0, 0}), 0.0);
  EXPECT_EQ(angle_between(tiny, Point{1, 0}), 0.0);
  EXPECT_EQ(angle_between(Point{-1, 0}, tiny), 0.0);
  EXPECT_EQ(signed_angle_between(tiny, Point{0, -1}), 0.0);
  EXPECT_EQ(signed_angle_between(Point{0, -1}, Point{0, 0}), 0.0);
  // A direction as long as the bound still counts.
  EXPECT_NEAR(angle_between(Point{2, 0}, Point{0, 5}, 2.0), 0.5 * pi, 1e-15);
  EXPECT_NEAR(angle_between(Point{0, 5}, Point{-2, 0}, 2.0), 0.5 * pi, 1e-15);
  EXPECT_NEAR(signed_angle_between(Point{2, 0}, Point{0, -5}, 2.0), -0.5 * pi, 1e-15);
  EXPECT_NEAR(signed_angle_between(Point{0, 5}, Point{-2, 0}, 2.0), 0.5 * pi, 1e-15);
  // The bound is the caller's to set.
  EXPECT_NEAR(angle_between(tiny, Point{1, 0}, 1e-12), 0.5 * pi, 1e-14);
  EXPECT_NEAR(angle_between(Point{-1, 0}, tiny, 1e-12), 0.5 * pi, 1e-14);
}

TEST(Angle, UnitVectorOrNone) {
  const Point u = unit_or_zero({-3e5, 4e5});
  EXPECT_NEAR(u.x, -0.6, 1e-15);
  EXPECT_NEAR(u.y, 0.8, 1e-15);
  EXPECT_EQ(unit_or_zero({1e-13, 0}), (Point{0, 0}));
  EXPECT_NEAR(unit_or_zero({1e-13, 0}, 1e-14).x, 1.0, 1e-15);
}

// The tangent from the definition: the direction of the derivative just
// inside the end, where it no longer vanishes.
Point tangent_near(const BezierSegment& s, bool at_start) {
  const Point d = derivative_at(s, at_start ? 1e-7 : 1.0 - 1e-7);
  return d * (1.0 / length(d));
}

TEST(Bezier, TangentsAtTheEndsFollowTheCurve) {
  const BezierSegment cases[] = {
      BezierSegment::line({0, 0}, {3, 4}),
      BezierSegment::quad({0, 0}, {0, 10}, {10, 10}),
      BezierSegment::quad({0, 0}, {0, 0}, {10, 10}),                   // the control point on the start
      BezierSegment::cubic({0, 0}, {40, 10}, {-20, 30}, {20, 0}),
      BezierSegment::cubic({0, 0}, {0, 0}, {10, 10}, {20, 0}),         // a handle on its start node
      BezierSegment::cubic({0, 0}, {0, 0}, {0, 0}, {5, -5}),           // both handles on the start
      BezierSegment::cubic({0, 0}, {10, 0}, {20, 5}, {20, 5}),         // a handle on its end node
      BezierSegment::cubic({7, 7}, {7, 7}, {-3, 2}, {7, 7}),           // a teardrop back to its start
  };
  for (const BezierSegment& s : cases) {
    SCOPED_TRACE(testing::Message() << s.pts[1].x << "," << s.pts[1].y << " " << s.pts[2].x << "," << s.pts[2].y);
    const Point want_start = tangent_near(s, true), want_end = tangent_near(s, false);
    const Point start = start_tangent(s), end = end_tangent(s);
    EXPECT_NEAR(start.x, want_start.x, 1e-5);
    EXPECT_NEAR(start.y, want_start.y, 1e-5);
    EXPECT_NEAR(end.x, want_end.x, 1e-5);
    EXPECT_NEAR(end.y, want_end.y, 1e-5);
    EXPECT_NEAR(length(start), 1.0, 1e-12);
    EXPECT_NEAR(length(end), 1.0, 1e-12);
    if (s.kind == SegmentKind::Cubic) {
      const std::array<Point, 4> controls{s.pts[0], s.pts[1], s.pts[2], s.pts[3]};
      EXPECT_EQ(start_tangent(controls), start);
      EXPECT_EQ(end_tangent(controls), end);
    }
  }
}

TEST(Bezier, TangentOfAPointIsNone) {
  const BezierSegment dot = BezierSegment::cubic({10, 10}, {10, 10}, {10, 10}, {10, 10});
  EXPECT_EQ(start_tangent(dot), (Point{0, 0}));
  EXPECT_EQ(end_tangent(dot), (Point{0, 0}));
  // Points closer than the bound count as on the node.
  const BezierSegment hair = BezierSegment::line({1, 1}, {1 + 4e-10, 1});
  EXPECT_EQ(start_tangent(hair), (Point{0, 0}));
  EXPECT_NEAR(start_tangent(hair, 1e-12).x, 1.0, 1e-9);
  EXPECT_NEAR(end_tangent(hair, 1e-12).x, 1.0, 1e-9);
  // A handle a hair off its node is rounding's noise: the next point sets
  // the direction.
  const BezierSegment noisy = BezierSegment::cubic({0, 0}, {3e-10, 0}, {0, 10}, {10, 10});
  EXPECT_EQ(start_tangent(noisy), (Point{0, 1}));
  EXPECT_EQ(start_tangent(noisy, 1e-12), (Point{1, 0}));
  // A point exactly the bound away counts as on the node.
  const BezierSegment hook = BezierSegment::cubic({0, 0}, {2, 0}, {2, 3}, {5, 3});
  const Point along = start_tangent(hook, 2.0), back = end_tangent(hook, 3.0);
  EXPECT_NEAR(along.x, 2.0 / std::sqrt(13.0), 1e-15);
  EXPECT_NEAR(along.y, 3.0 / std::sqrt(13.0), 1e-15);
  EXPECT_NEAR(back.x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(back.y, std::sqrt(0.5), 1e-15);
  // A line's handle-less end counts its two points only.
  const BezierSegment line{SegmentKind::Line, {Point{0, 0}, Point{0, 2}, Point{9, 9}, Point{9, 9}}};
  EXPECT_EQ(end_tangent(line), (Point{0, 1}));
}

}  // namespace
}  // namespace direction_test
}  // namespace tv
