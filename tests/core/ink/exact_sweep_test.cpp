// The reference ink itself, on shapes whose ink is known in closed form.
#include "exact_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/model/contour_path.h"
#include "strokes.h"

namespace tv {
namespace exact_sweep_test {
namespace {

using std::numbers::pi;

// One width for both limits keeps a stroke's ink computable by hand: straight sides half a width
// from the spine and, without taper, ends of that same radius.
Brush round_brush(double width, double taper = 0.0) {
  Brush b;
  b.nib = Nib::Round;
  b.min = b.max = width;
  b.gamma = 1.0;
  b.taper = taper;
  return b;
}

// A circle of four cubics, counter-clockwise.
Contour circle_contour(Point c, double r) {
  // The usual handle length for a quarter circle drawn as one cubic, which puts the curve's
  // midpoint on the circle; for r = 200 it is about 110.5.
  const double k = 0.5522847498 * r;
  Contour out;
  out.closed = true;
  auto on = [&](double x, double y) { out.nodes.push_back(make_node({c.x + x, c.y + y}, NodeKind::Curve)); };
  auto off = [&](double x, double y) { out.nodes.push_back(make_node({c.x + x, c.y + y}, NodeKind::Off)); };
  on(r, 0);
  off(r, k), off(k, r), on(0, r);
  off(-k, r), off(-r, k), on(-r, 0);
  off(-r, -k), off(-k, -r), on(0, -r);
  // The contour ends on two handles: being closed, its last cubic runs back to the first node,
  // which is therefore not repeated.
  off(k, -r), off(r, -k);
  return out;
}

// The exact outline of a straight round stroke: a stadium.
Contour stadium(double x0, double x1, double y, double r) {
  const double k = 0.5522847498 * r;
  Contour out;
  out.closed = true;
  auto on = [&](double x, double yy, NodeKind kind) { out.nodes.push_back(make_node({x, yy}, kind)); };
  on(x0, y - r, NodeKind::Line);
  on(x1, y - r, NodeKind::Line);
  on(x1 + k, y - r, NodeKind::Off), on(x1 + r, y - k, NodeKind::Off), on(x1 + r, y, NodeKind::Curve);
  on(x1 + r, y + k, NodeKind::Off), on(x1 + k, y + r, NodeKind::Off), on(x1, y + r, NodeKind::Curve);
  on(x0, y + r, NodeKind::Line);
  on(x0 - k, y + r, NodeKind::Off), on(x0 - r, y + k, NodeKind::Off), on(x0 - r, y, NodeKind::Curve);
  // This last curve lands on the first node's own point, so the line that closes the contour has
  // no length.
  on(x0 - r, y - k, NodeKind::Off), on(x0 - k, y - r, NodeKind::Off), on(x0, y - r, NodeKind::Curve);
  return out;
}

TEST(ExactSweep, StraightRoundStrokeIsAStadium) {
  const test::ExactInk ink = test::exact_stroke_ink(test::line_stroke(100, 200, 500, 200), round_brush(60));
  // A rectangle of 400 by 60 and two half discs of radius 30, about 26827 square units; the
  // tolerance is near 0.2 % of that.
  EXPECT_NEAR(test::ink_area(ink), 400 * 60 + pi * 30 * 30, 60.0);
  const std::vector<Contour> exact = {stadium(100, 500, 200, 30)};
  EXPECT_LT(test::hausdorff_to_ink(exact, ink), 0.3);
  EXPECT_LT(test::mismatch_area(exact, ink), 60.0);
  // Moved by 3 units, the outline is 3 units off.
  const std::vector<Contour> moved = {stadium(103, 503, 200, 30)};
  // The long sides slide along themselves and stay close; only the round ends part by the full 3
  // units, and the Hausdorff distance keeps that worst case.
  EXPECT_NEAR(test::hausdorff_to_ink(moved, ink), 3.0, 0.3);
  EXPECT_TRUE(test::ink_covers(ink, {530 - 0.5, 200}));
  EXPECT_FALSE(test::ink_covers(ink, {530 + 0.5, 200}));
}

TEST(ExactSweep, ClosedStrokeOfACircleIsARing) {
  // A circle spine of radius 200 swept by a 60-unit disc: the ring between
  // radii 170 and 230.
  Contour spine = circle_contour({300, 300}, 200);
  // Opened so that it is a spine to sweep and not a shape to fill. The start (300 + 200, 300) must
  // then be given again as the end, or the last two handles would lead nowhere.
  spine.closed = false;
  spine.nodes.front().kind = NodeKind::Move;
  spine.nodes.push_back(make_node({500, 300}, NodeKind::Curve));
  const test::ExactInk ink = test::exact_stroke_ink(spine, round_brush(60));
  EXPECT_NEAR(test::ink_area(ink), pi * (230 * 230 - 170 * 170), 400.0);
  Contour inner = circle_contour({300, 300}, 170);
  // Turned the other way, so that the windings cancel in the hole under the non-zero rule.
  reverse_contour(inner);
  const std::vector<Contour> exact = {circle_contour({300, 300}, 230), inner};
  // The cubic circle is itself 0.027 % off its radius.
  EXPECT_LT(test::hausdorff_to_ink(exact, ink), 0.4);
}

TEST(ExactSweep, BroadNibLeavesItsRectangleAtTheEnds) {
  Brush b = test::broad_brush();  // 120 wide, 14 thick, at 30°
  b.min = b.max = 120;
  // A spine this short leaves practically a single nib, 1680 square units, while still having a
  // direction.
  const test::ExactInk ink = test::exact_stroke_ink(test::line_stroke(0, 0, 0, 0.0001), b);
  EXPECT_NEAR(test::ink_area(ink), 120 * 14, 30.0);
  // The nib's long axis, along which its half width of 60 falls between the two points tested.
  const double c = std::cos(pi / 6), s = std::sin(pi / 6);
  EXPECT_TRUE(test::ink_covers(ink, {59 * c, 59 * s}));
  EXPECT_FALSE(test::ink_covers(ink, {61 * c, 61 * s}));
}

TEST(ExactSweep, TaperNarrowsTheEnds) {
  const test::ExactInk ink = test::exact_stroke_ink(test::line_stroke(0, 0, 400, 0), round_brush(60, 100));
  EXPECT_TRUE(test::ink_covers(ink, {200, 29}));
  EXPECT_FALSE(test::ink_covers(ink, {50, 20}));  // half width there: 15
  EXPECT_TRUE(test::ink_covers(ink, {50, 14}));
}

TEST(ExactSweep, CutEndLeavesNothingBeyondTheCutLine) {
  for (double cap : {90.0, 60.0, 45.0}) {
    SCOPED_TRACE(cap);
    Contour st = test::line_stroke(0, 0, 300, 0);
    st.nodes.back().cap = cap;
    const test::ExactInk ink = test::exact_stroke_ink(st, round_brush(60));
    const double a = cap * pi / 180;
    const Point along{std::cos(a), std::sin(a)};
    // The unit normal of the cut line on the side away from the stroke: its x is positive, as the
    // sine is for these three angles.
    const Point m = along.y > 0 ? Point{along.y, -along.x} : Point{-along.y, along.x};
    for (double t = -28; t <= 28; t += 4) {
      // Dividing by the sine makes t the height above the spine: at 45° and t = 28 the point is
      // (328, 28). Stopping at 28 keeps the points, moved by one unit, within the half width of
      // 30.
      const Point on = Point{300, 0} + along * (t / std::sin(a));
      EXPECT_TRUE(test::ink_covers(ink, on - m * 1.0)) << t;
      EXPECT_FALSE(test::ink_covers(ink, on + m * 1.0)) << t;
    }
  }
}

TEST(ExactSweep, MeltFillsTheGapBetweenTwoStrokes) {
  Brush b = round_brush(40);
  // The facing sides lie at x = 20 and x = 30, so x = 25 is the middle of the gap.
  Layer apart = test::inked({test::line_stroke(0, 0, 0, 300), test::line_stroke(50, 0, 50, 300)}, b);
  EXPECT_FALSE(test::ink_covers(test::exact_layer_ink(apart), {25, 150}));
  b.melt = 1.0;  // closing radius 20 bridges the 10-unit gap
  Layer melted = test::inked({test::line_stroke(0, 0, 0, 300), test::line_stroke(50, 0, 50, 300)}, b);
  const test::ExactInk ink = test::exact_layer_ink(melted);
  EXPECT_TRUE(test::ink_covers(ink, {25, 150}));
  // Closing grows the ink by 20 and shrinks it back; growth alone would leave this side at x = -40
  // instead of -20.
  EXPECT_FALSE(test::ink_covers(ink, {-21, 150}));  // the outer sides stay put
  EXPECT_TRUE(test::ink_covers(ink, {-19, 150}));
}

}  // namespace
}  // namespace exact_sweep_test
}  // namespace tv
