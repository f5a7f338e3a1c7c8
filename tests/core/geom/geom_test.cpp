/*
 * Checks curve and path geometry against answers found another way: closed forms worked out by
 * hand, dense sampling with point_at, and finite differences. The samples array feeds the bounds,
 * area and split tests, so a segment added there goes through all three, degenerate or not. Path
 * tests build an OutlinePath by drawing calls and then look at its segments, bounds, area and
 * elements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/geom/affine.h"
#include "core/geom/bezier.h"
#include "core/geom/box.h"
#include "core/geom/path.h"

namespace tv {
namespace geom_test {
namespace {

// NaN compares unequal even to itself, so it serves here as input and never inside an expected
// Box.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

void expect_near(Point a, Point b, double eps = 1e-9) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

// Segments with turning points inside, at the ends, and degenerate ones.
const BezierSegment samples[] = {
    BezierSegment::line({0, 0}, {100, 50}),
    BezierSegment::quad({0, 0}, {50, 100}, {100, 0}),
    BezierSegment::quad({0, 0}, {200, 50}, {100, 100}),
    BezierSegment::cubic({0, 0}, {0, 100}, {100, 100}, {100, 0}),
    BezierSegment::cubic({0, 0}, {-50, 80}, {150, -80}, {100, 0}),  // s-bend, both ways in x
    BezierSegment::cubic({10, 10}, {10, 10}, {10, 10}, {10, 10}),   // a point
    BezierSegment::cubic({0, 0}, {30, 30}, {60, 60}, {90, 90}),     // a straight cubic
    BezierSegment::cubic({0, 0}, {100, 200}, {-100, 200}, {0, 0}),  // a loop
};

TEST(Affine, ComposeAppliesInnerFirst) {
  const Affine outer{0, 1, -1, 0, 10, 20};  // quarter turn, then shift
  const Affine inner{2, 0, 0.5, 3, -4, 7};  // shear and scale
  const Affine both = compose(outer, inner);
  // For (1, 0), inner gives (-2, 7) and outer then gives (3, 18). The opposite order would give
  // (26.5, 70), so a swapped product cannot pass.
  for (Point p : {Point{0, 0}, Point{1, 0}, Point{3, -5}, Point{-2.5, 8}}) {
    SCOPED_TRACE(p.x);
    expect_near(apply(both, p), apply(outer, apply(inner, p)));
  }
  EXPECT_EQ(apply(identity_affine, Point{3, 4}), (Point{3, 4}));
  expect_near(apply(Affine{0, 1, -1, 0, 0, 0}, {1, 0}), {0, 1});
}

TEST(Box, JoinLetsNotANumberGiveWay) {
  EXPECT_EQ(join({0, 0, 10, 10}, {-5, 2, 8, 20}), (Box{-5, 0, 10, 20}));
  // Each edge gives way by itself: the NaN x edges yield to -5 and 8, while the y edges still
  // merge to 0 and 20. Both argument orders are tried because a plain min or max with NaN depends
  // on the order.
  EXPECT_EQ(join({nan, 0, nan, 10}, {-5, 2, 8, 20}), (Box{-5, 0, 8, 20}));
  EXPECT_EQ(join({-5, 2, 8, 20}, {nan, 0, nan, 10}), (Box{-5, 0, 8, 20}));
  // The turn sends (10, 10) to (-10, 10), so low and high x swap roles and the edges must be
  // sorted again.
  EXPECT_EQ(transform_box({0, 1, -1, 0, 0, 0}, {0, 0, 10, 10}), (Box{-10, 0, 0, 10}));
}

TEST(Bezier, BoundsAreTightAroundTheCurve) {
  for (const BezierSegment& s : samples) {
    SCOPED_TRACE(testing::Message() << "kind " << int(s.kind) << " from " << s.pts[1].x);
    const Box b = segment_bounds(s);
    Box sampled = point_box(s.start());
    // A turning point between two samples is missed by an amount that shrinks with the square of
    // the step, hence the looser 1e-3 below. Containment needs no such slack, just 1e-9 for
    // rounding.
    for (int i = 0; i <= 4000; ++i) {
      const Point p = point_at(s, i / 4000.0);
      sampled = include(sampled, p);
      EXPECT_GE(p.x, b.x0 - 1e-9);
      EXPECT_LE(p.x, b.x1 + 1e-9);
      EXPECT_GE(p.y, b.y0 - 1e-9);
      EXPECT_LE(p.y, b.y1 + 1e-9);
    }
    // Control points outside the curve do not widen the box.
    EXPECT_NEAR(b.x0, sampled.x0, 1e-3);
    EXPECT_NEAR(b.y0, sampled.y0, 1e-3);
    EXPECT_NEAR(b.x1, sampled.x1, 1e-3);
    EXPECT_NEAR(b.y1, sampled.y1, 1e-3);
  }
  // Here y is 300t(1 - t), which peaks at 75 for t = 0.5; the quad's 200t(1 - t) peaks at 50.
  EXPECT_EQ(segment_bounds(BezierSegment::cubic({0, 0}, {0, 100}, {100, 100}, {100, 0})),
            (Box{0, 0, 100, 75}));
  EXPECT_EQ(segment_bounds(BezierSegment::quad({0, 0}, {50, 100}, {100, 0})),
            (Box{0, 0, 100, 50}));
}

TEST(Bezier, SignedAreaMatchesAFineChordSum) {
  for (const BezierSegment& s : samples) {
    SCOPED_TRACE(testing::Message() << "kind " << int(s.kind) << " from " << s.pts[1].x);
    double chords = 0.0;
    Point prev = s.start();
    for (int i = 1; i <= 20000; ++i) {
      const Point p = point_at(s, i / 20000.0);
      // Area adds up along a curve, so many short chords approach the closed form.
      chords += signed_area(BezierSegment::line(prev, p));
      prev = p;
    }
    EXPECT_NEAR(signed_area(s), chords, 1e-3);
    EXPECT_NEAR(signed_area(to_cubic(s)), signed_area(s), 1e-9);
  }
}

TEST(Bezier, AreaOfClosedOutlinesIsPositiveCounterClockwise) {
  OutlinePath square;  // counter-clockwise with y up
  square.move_to({0, 0});
  square.line_to({10, 0});
  square.line_to({10, 10});
  square.line_to({0, 10});
  square.close();
  EXPECT_DOUBLE_EQ(path_signed_area(square), 100.0);
  // A circle of radius 100 drawn clockwise from four cubics.
  const double k = 0.5522847498307936 * 100;
  OutlinePath circle;
  circle.move_to({100, 0});
  circle.cubic_to({100, -k}, {k, -100}, {0, -100});
  circle.cubic_to({-k, -100}, {-100, -k}, {-100, 0});
  circle.cubic_to({-100, k}, {-k, 100}, {0, 100});
  circle.cubic_to({k, 100}, {100, k}, {100, 0});
  circle.close();
  // Four cubics only approximate a circle, so 0.1 percent is allowed, about 31 of 31,416 square
  // units. Clockwise drawing makes the area negative.
  EXPECT_NEAR(path_signed_area(circle), -M_PI * 100 * 100, 0.001 * M_PI * 100 * 100);
  // Moving the shape does not change its area.
  transform_path(circle, {1, 0, 0, 1, 500, -300});
  EXPECT_NEAR(path_signed_area(circle), -M_PI * 100 * 100, 0.001 * M_PI * 100 * 100);
}

TEST(Bezier, SplitAndSubsegmentFollowTheCurve) {
  for (const BezierSegment& s : samples) {
    SCOPED_TRACE(testing::Message() << "kind " << int(s.kind) << " from " << s.pts[1].x);
    const auto halves = split(s, 0.3);
    EXPECT_EQ(halves[0].start(), s.start());
    EXPECT_EQ(halves[1].end(), s.end());
    // The joint must match exactly, since a rounding gap would open the outline.
    EXPECT_EQ(halves[0].end(), halves[1].start());
    for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
      expect_near(point_at(halves[0], u), point_at(s, 0.3 * u), 1e-9);
      // The second half covers 0.3 to 1, so its u = 0.5 is t = 0.65 on the whole curve.
      expect_near(point_at(halves[1], u), point_at(s, 0.3 + 0.7 * u), 1e-9);
      expect_near(point_at(subsegment(s, 0.2, 0.7), u), point_at(s, 0.2 + 0.5 * u), 1e-9);
      // Backwards from 0.8 to 0.1.
      expect_near(point_at(subsegment(s, 0.8, 0.1), u), point_at(s, 0.8 - 0.7 * u), 1e-9);
    }
    const double h = 1e-6;
    // A central difference, divided by 2h, whose error falls with the square of h.
    const Point numeric = (point_at(s, 0.4 + h) - point_at(s, 0.4 - h)) * (0.5 / h);
    expect_near(derivative_at(s, 0.4), numeric, 1e-4);
  }
}

TEST(Path, SegmentsCloseBackToTheStartOnlyWhenApart) {
  OutlinePath p;
  p.move_to({300, 400});  // a lone point: no segment
  p.close();
  EXPECT_TRUE(path_segments(p).empty());
  EXPECT_FALSE(path_bounds(p));

  // The lone move and close stay in the path as elements 0 and 1, so the quad below is element 4
  // and its close element 5.
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.quad_to({20, 10}, {10, 20});
  p.close();  // implicit line from (10, 20) back to (0, 0)
  p.move_to({50, 50});
  p.cubic_to({60, 60}, {70, 60}, {50, 50});
  p.close();  // already back at its start
  const auto segs = path_segments(p);
  ASSERT_EQ(segs.size(), 4u);
  EXPECT_EQ(segs[2], BezierSegment::line({10, 20}, {0, 0}));
  EXPECT_EQ(segs[3].kind, SegmentKind::Cubic);
  const Box b = *path_bounds(p);
  EXPECT_EQ(b.x0, 0);
  EXPECT_EQ(b.y0, 0);
  // Here x is 50 + 30t - 30t^3, which turns at t = 1/sqrt(3), about 61.5.
  EXPECT_NEAR(b.x1, 50 + 20 / std::sqrt(3.0), 1e-9);  // the cubic's rightmost point, not 70
  EXPECT_NEAR(b.y1, 57.5, 1e-9);

  OutlinePath moved;
  append_transformed(moved, p, {1, 0, 0, 1, 5, -5});
  ASSERT_EQ(moved.elements.size(), p.elements.size());
  EXPECT_EQ(moved.elements[4].pts[1], (Point{15, 15}));
  EXPECT_EQ(moved.elements[5].verb, PathVerb::Close);
  EXPECT_EQ(moved.elements[5].pts[0], (Point{0, 0}));  // a close carries no point
}

}  // namespace
}  // namespace geom_test
}  // namespace tv
