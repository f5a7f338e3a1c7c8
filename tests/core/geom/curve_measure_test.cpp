// Arc length, flattening with provenance, winding numbers and SVG path data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/geom/arc_length.h"
#include "core/geom/bezier.h"
#include "core/geom/svg_path.h"
#include "core/geom/traced_flatten.h"
#include "core/geom/winding.h"

namespace tv {
namespace curve_measure_test {
namespace {

using std::numbers::pi;

// Dense polyline length, as an independent reference.
double polyline_length(const BezierSegment& s, int n = 200000) {
  double sum = 0;
  Point prev = s.start();
  // The steps are equal in t, not in length. With i == n the division gives exactly 1, so the last
  // chord ends on the curve's end. No chord is longer than its arc, so the sum nears the true
  // length from below.
  for (int i = 1; i <= n; ++i) {
    const Point p = point_at(s, static_cast<double>(i) / n);
    sum += length(p - prev);
    prev = p;
  }
  return sum;
}

TEST(ArcLength, WithinTheAskedAccuracy) {
  const double k = 0.5522847498 * 100;
  const BezierSegment cases[] = {
      BezierSegment::line({0, 0}, {30, 40}),
      BezierSegment::quad({0, 0}, {50, 100}, {100, 0}),
      BezierSegment::cubic({100, 0}, {100, k}, {k, 100}, {0, 100}),  // a quarter circle
      BezierSegment::cubic({0, 0}, {-50, 80}, {150, -80}, {100, 0}),
      BezierSegment::cubic({0, 0}, {100, 200}, {-100, 200}, {0, 0}),  // a loop
      BezierSegment::cubic({0, 0}, {0, 0}, {0, 0}, {0, 0}),
  };
  for (const BezierSegment& s : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(s.kind) << " via " << s.pts[1].x);
    const double ref = polyline_length(s);
    for (double acc : {1.0, 0.1, 0.001}) EXPECT_NEAR(arc_length(s, acc), ref, acc + 1e-6);
    // The 0.5 is a curve parameter, not a share of the length, so the reference is the length of
    // the piece from t = 0 to 0.5.
    EXPECT_NEAR(arc_length_to(s, 0.5, 0.01), polyline_length(subsegment(s, 0, 0.5)), 0.01 + 1e-6);
    EXPECT_EQ(arc_length_to(s, 0, 0.1), 0);
  }
  EXPECT_EQ(arc_length(cases[0], 0.1), 50);
  // A quarter circle of radius 100 measures 50π ≈ 157.08. The 0.03 leaves room for the cubic's own
  // shape; the measurement itself is asked for 1e-4.
  EXPECT_NEAR(arc_length(cases[2], 1e-4), 50 * pi, 0.03);  // the cubic strays 0.027% from the circle
}

TEST(ArcLength, PointsNotFiniteOrFarOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Not a number in, not a number out, without halving the curve 24 times.
  EXPECT_TRUE(std::isnan(arc_length(BezierSegment::cubic({0, 0}, {nan, 5}, {10, 10}, {20, 0}), 0.1)));
  EXPECT_TRUE(std::isnan(arc_length(BezierSegment::quad({0, 0}, {inf, 5}, {20, 0}), 0.1)));
  EXPECT_TRUE(std::isnan(arc_length_to(BezierSegment::cubic({0, 0}, {5, 5}, {10, -inf}, {20, 0}), 0.5, 0.1)));
  // Far beyond any glyph the length is still right to a millionth.
  const BezierSegment far = BezierSegment::cubic({0, 0}, {1e8, 5e7}, {-1e8, 1e8}, {100, 100});
  const double ref = polyline_length(far, 2000000);
  // The bound is relative here: the curve climbs past 5e7 and comes back, so its length exceeds
  // 1e8 and the allowance is over 200 units, not the 0.1 asked for.
  EXPECT_NEAR(arc_length(far, 0.1), ref, ref * 2e-6);
}

TEST(FlattenTraced, ChordsStayWithinTheToleranceAndRememberTheirSegment) {
  OutlinePath p;
  p.move_to({0, 0});
  p.cubic_to({0, 100}, {100, 100}, {100, 0});
  p.quad_to({50, -80}, {10, -10});
  p.close();  // adds the line home
  p.move_to({500, 500});
  p.line_to({600, 500});  // open
  for (double tol : {1.0, 0.1, 0.02}) {
    SCOPED_TRACE(tol);
    const TracedFlattening f = flatten_traced(p, tol);
    // The cubic, the quadratic, the closing line from (10, -10) to (0, 0) and the open contour's
    // line, numbered in one run across both contours.
    ASSERT_EQ(f.segments.size(), 4u);
    ASSERT_EQ(f.rings.size(), 2u);
    EXPECT_TRUE(f.rings[0].closed);
    EXPECT_FALSE(f.rings[1].closed);
    EXPECT_EQ(f.rings[1].points.size(), 2u);
    EXPECT_EQ(f.segments[2].kind, SegmentKind::Line);
    const auto& ring = f.rings[0].points;
    EXPECT_EQ(ring.front().p, (Point{0, 0}));
    EXPECT_NE(ring.back().p, ring.front().p);  // the first point is not repeated
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const TracedPoint& a = ring[i];
      const BezierSegment& s = f.segments[a.segment];
      const double t = f.params[a.segment][a.index];
      EXPECT_NEAR(length(point_at(s, t) - a.p), 0, 1e-9);
      // The middle of each chord is near the curve's middle between them.
      const TracedPoint& b = ring[(i + 1) % ring.size()];
      // The modulo pairs the closed ring's last point with its first. Where the chord's end is
      // recorded under another segment, t and tb are parameters of different curves and have no
      // common middle, so that chord is skipped.
      if (b.segment == a.segment) {
        const double tb = f.params[b.segment][b.index];
        const Point mid = lerp(a.p, b.p, 0.5);
        EXPECT_LE(length(point_at(s, 0.5 * (t + tb)) - mid), tol);
      }
    }
  }
  // A straight line needs only its two ends, however long it is and however fine the tolerance.
  EXPECT_EQ(flatten_params(BezierSegment::line({0, 0}, {1000, 0}), 0.01), (std::vector<double>{0, 1}));
}

TEST(WindingNumber, CountsTurnsRoundThePoint) {
  const double k = 0.5522847498 * 100;
  OutlinePath circle;  // counter-clockwise, centred at 0
  circle.move_to({100, 0});
  circle.cubic_to({100, k}, {k, 100}, {0, 100});
  circle.cubic_to({-k, 100}, {-100, k}, {-100, 0});
  circle.cubic_to({-100, -k}, {-k, -100}, {0, -100});
  circle.cubic_to({k, -100}, {100, -k}, {100, 0});
  circle.close();
  OutlinePath twice = circle;
  // The copied elements begin with their own move, so they form a second contour on top of the
  // first, and each adds one turn.
  twice.elements.insert(twice.elements.end(), circle.elements.begin(), circle.elements.end());
  OutlinePath open_square;  // clockwise, never closed
  open_square.move_to({0, 0});
  open_square.line_to({0, 10});
  open_square.line_to({10, 10});
  open_square.line_to({10, 0});
  struct Case {
    const OutlinePath* path;
    Point p;
    int w;
  };
  // On the diagonal, (70, 70) is 98.99 from the centre and (71, 71) is 100.41, one on each side of
  // the curve; (0, 99.99) and (0, 100.01) do the same at a node. Several points lie level with a
  // node, where two curves meet but the crossing must count once. The open square gives -1 at (5,
  // 5), so its undrawn side counts as present.
  const Case cases[] = {
      {&circle, {0, 0}, 1},       {&circle, {99.9, 0}, 1},   {&circle, {70, 70}, 1},
      {&circle, {71, 71}, 0},     {&circle, {0, 100.01}, 0}, {&circle, {-150, 0}, 0},
      {&twice, {10, -20}, 2},     {&open_square, {5, 5}, -1}, {&open_square, {15, 5}, 0},
      {&circle, {0, 99.99}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
    EXPECT_EQ(winding_number(*c.path, c.p), c.w);
  }
}

TEST(SvgPathData, WritesEveryElement) {
  OutlinePath p;
  p.move_to({0, 0.5});
  p.line_to({10, 0});
  p.quad_to({15, 5}, {10, 10});
  p.cubic_to({5, 15}, {-1.25, 10}, {0, 0.5});
  p.close();
  // Numbers carry only the decimals they need, and Z is written even though the last curve already
  // ends on the start point.
  EXPECT_EQ(svg_path_data(p), "M 0 0.5 L 10 0 Q 15 5 10 10 C 5 15 -1.25 10 0 0.5 Z");
  EXPECT_EQ(svg_path_data(OutlinePath{}), "");
}

}  // namespace
}  // namespace curve_measure_test
}  // namespace tv
