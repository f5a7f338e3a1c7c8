/*
 * Checks the flattening of outlines into closed polylines and the queries that run on the result.
 * Flattening yields two parallel lists: the points of each contour, and for each edge the source
 * segment with its parameter range. The edge from the last point back to the first is implied, so
 * a contour has as many edges as points, and the window, length, winding and tangent queries all
 * have to count it. Expected edge counts are worked out by hand from how far the control points
 * bend.
 */
#include "core/geom/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace flatten_test {
namespace {

OutlinePath square(double x0, double y0, double x1, double y1, bool clockwise = false) {
  OutlinePath p;
  p.move_to({x0, y0});
  if (clockwise) {
    p.line_to({x0, y1});
    p.line_to({x1, y1});
    p.line_to({x1, y0});
  } else {
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
  }
  p.close();
  return p;
}

// The edges that come from curves, in a contour of one curve and lines.
std::size_t curve_edges(const OutlinePath& curve, double tolerance) {
  const FlatOutline f = flatten_outline(curve, tolerance);
  EXPECT_EQ(f.polylines.size(), 1u);
  if (f.polylines.empty()) return 0;
  std::size_t n = 0;
  for (const SegmentOrigin& o : f.origins[0]) n += o.segment.kind != SegmentKind::Line;
  return n;
}

TEST(FlattenOutline, CurvePiecesFollowTheBend) {
  struct Case {
    const char* why;
    OutlinePath path;
    double tolerance;
    std::size_t edges;
  };
  auto quad = [](Point c, Point e) {
    OutlinePath p;
    p.move_to({0, 0});
    p.quad_to(c, e);
    // The extra corner keeps the contour alive when the quadratic flattens to a single edge; with
    // two points only it would be dropped as degenerate.
    p.line_to({10, 50});
    p.close();
    return p;
  };
  auto cubic = [](Point c1, Point c2, Point e) {
    OutlinePath p;
    p.move_to({0, 0});
    p.cubic_to(c1, c2, e);
    p.close();
    return p;
  };
  // Counts round up and stay within 1 to 64. At tolerance 1.0 the cubic gives sqrt(6 · 0.75 / 1.0)
  // ≈ 2.12, hence 3 edges again; a straight quadratic has bend 0 and still needs 1. The huge curve
  // and the zero tolerance both stop at 64.
  const Case cases[] = {
      // |P0 − 2·P1 + P2| = 8: sqrt(8 · 0.25 / 0.5) = 2.
      {"quadratic bend 8", quad({10, 4}, {20, 0}), 0.5, 2},
      {"straight quadratic", quad({10, 0}, {20, 0}), 0.5, 1},
      // Second differences (0, 6) and (0, -6): sqrt(6 · 0.75 / 0.5) = 3.
      {"cubic bend 6", cubic({10, 3}, {20, 0}, {30, 0}), 0.5, 3},
      {"the same cubic, coarser", cubic({10, 3}, {20, 0}, {30, 0}), 1.0, 3},
      {"a huge curve", cubic({0, 1e7}, {1e7, 1e7}, {1e7, 0}), 0.5, 64},
      {"a zero tolerance", quad({10, 4}, {20, 0}), 0.0, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(curve_edges(c.path, c.tolerance), c.edges);
  }
  // A finer tolerance never gives fewer edges.
  const OutlinePath bow = cubic({0, 300}, {400, 300}, {400, 0});
  EXPECT_LE(curve_edges(bow, 1.0), curve_edges(bow, 0.5));
}

TEST(FlattenOutline, EdgesRememberTheirCurve) {
  OutlinePath p;
  p.move_to({0, 0});
  p.quad_to({10, 4}, {20, 0});
  p.close();
  const FlatOutline f = flatten_outline(p, 0.5);
  ASSERT_EQ(f.polylines.size(), 1u);
  // A bend of 8 at tolerance 0.5 gives two curve edges, split at t = 0.5, where the curve passes
  // (10, 2). The closing edge adds no point, so three points go with three edges and three
  // origins.
  ASSERT_EQ(f.polylines[0].size(), 3u);
  EXPECT_EQ(f.polylines[0][1], (Point{10, 2}));
  const auto& o = f.origins[0];
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].segment, BezierSegment::quad({0, 0}, {10, 4}, {20, 0}));
  EXPECT_EQ(o[0].t0, 0.0);
  EXPECT_EQ(o[0].t1, 0.5);
  EXPECT_EQ(o[1].t0, 0.5);
  EXPECT_EQ(o[1].t1, 1.0);
  EXPECT_EQ(o[2].segment.kind, SegmentKind::Line);  // the closing edge
}

TEST(FlattenOutline, ContoursAreClosedAndDegenerateOnesDropped) {
  OutlinePath three_lines = square(0, 0, 10, 10);
  OutlinePath back_to_start;
  back_to_start.move_to({0, 0});
  back_to_start.line_to({10, 0});
  back_to_start.line_to({10, 10});
  back_to_start.line_to({0, 10});
  back_to_start.line_to({0, 0});
  back_to_start.close();
  OutlinePath unclosed = three_lines;
  unclosed.elements.pop_back();
  OutlinePath one_line;
  one_line.move_to({0, 0});
  one_line.line_to({5, 5});
  one_line.close();

  // The three ways of drawing the square must give the same four points. A drawn return to the
  // start is not kept as a fifth point, which would leave a closing edge of no length.
  for (const OutlinePath* p : {&three_lines, &back_to_start, &unclosed}) {
    const FlatOutline f = flatten_outline(*p, 0.5);
    ASSERT_EQ(f.polylines.size(), 1u);
    EXPECT_EQ(f.polylines[0], (Polyline{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    ASSERT_EQ(f.origins[0].size(), 4u);
    EXPECT_EQ(f.origins[0][3].segment, BezierSegment::line({0, 10}, {0, 0}));
  }
  EXPECT_TRUE(flatten_outline(one_line, 0.5).polylines.empty());
  EXPECT_TRUE(flatten_outline(OutlinePath{}, 0.5).polylines.empty());
}

TEST(SegmentsInWindow, BordersCountAndClosingEdgesAreIncluded) {
  const std::vector<Polyline> square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
  // Touching the right side only along its border.
  std::vector<WindowSegment> s = segments_in_window(square, {10, 2, 20, 8});
  ASSERT_EQ(s.size(), 1u);
  // Edge i starts at point i, so edge 1 is the side from (10, 0) to (10, 10). The window spans y
  // from 2 to 8, which keeps the bottom and top sides out.
  EXPECT_EQ(s[0].edge, 1u);
  // The left side is the closing edge.
  s = segments_in_window(square, {-5, 2, 0, 8});
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].edge, 3u);
  EXPECT_EQ(s[0].start, (Point{0, 10}));
  EXPECT_EQ(s[0].end, (Point{0, 0}));
  EXPECT_TRUE(segments_in_window(square, {10.001, 2, 20, 8}).empty());
}

TEST(CumulativeLengths, IncludeTheClosingEdgeInThePerimeter) {
  const ArcLengths a = cumulative_lengths({{0, 0}, {3, 0}, {3, 4}});
  // One distance per point: 0, 3, then 3 + 4 = 7. The closing edge, sqrt(3² + 4²) = 5 long, shows
  // up only in the perimeter, 7 + 5 = 12.
  EXPECT_EQ(a.at, (std::vector<double>{0, 3, 7}));
  EXPECT_EQ(a.perimeter, 12.0);
  EXPECT_EQ(cumulative_lengths({}).perimeter, 0.0);
}

TEST(WindingNumber, AReversedCounterIsOutside) {
  OutlinePath o = square(0, 0, 300, 300);
  const OutlinePath counter = square(50, 50, 250, 250, true);
  o.elements.insert(o.elements.end(), counter.elements.begin(), counter.elements.end());
  OutlinePath same_way = square(0, 0, 300, 300);
  const OutlinePath inner = square(50, 50, 250, 250);
  same_way.elements.insert(same_way.elements.end(), inner.elements.begin(), inner.elements.end());

  const FlatOutline f = flatten_outline(o, 0.5);
  // The turns of the outer square and the reversed inner one cancel to 0. In same_way both run the
  // same way and add up to 2; taking the absolute value leaves the sign convention untested here.
  EXPECT_EQ(winding_number({150, 150}, f.polylines), 0);
  EXPECT_EQ(std::abs(winding_number({25, 150}, f.polylines)), 1);
  EXPECT_EQ(winding_number({400, 150}, f.polylines), 0);
  EXPECT_EQ(std::abs(winding_number({150, 150}, flatten_outline(same_way, 0.5).polylines)), 2);

  const FlatOutline far = flatten_outline(square(1000, 0, 1100, 100), 0.5);
  EXPECT_TRUE(inside_union({25, 150}, f, far));
  EXPECT_TRUE(inside_union({1050, 50}, f, far));
  EXPECT_FALSE(inside_union({150, 150}, f, far));
}

TEST(SegmentTangent, TakesTheCurveNotTheChord) {
  OutlinePath p;
  p.move_to({0, 0});
  p.cubic_to({0, 0}, {100, 100}, {100, 0});  // first control on the start
  p.close();
  const FlatOutline f = flatten_outline(p, 0.5);
  ASSERT_EQ(f.polylines.size(), 1u);
  const Polyline& pl = f.polylines[0];
  // At t = 0 the curve has no direction: the chord of the first edge.
  const Point chord = pl[1] - pl[0];
  const Point t0 = segment_tangent(f, 0, 0, 0.0);
  EXPECT_NEAR(t0.x, chord.x / length(chord), 1e-12);
  EXPECT_NEAR(t0.y, chord.y / length(chord), 1e-12);
  // Past the end, the tangent at the edge's end parameter; the last curve
  // edge ends at the curve's end, where it heads straight down.
  const std::size_t last = pl.size() - 2;
  // The last control is (100, 100) and the end is (100, 0), so the curve arrives along (0, -100),
  // which is (0, -1) as a unit vector.
  const Point end = segment_tangent(f, 0, last, 2.0);
  EXPECT_NEAR(end.x, 0.0, 1e-12);
  EXPECT_NEAR(end.y, -1.0, 1e-12);
  // A straight edge: its own direction.
  const Point closing = segment_tangent(f, 0, pl.size() - 1, 0.5);
  EXPECT_NEAR(closing.x, -1.0, 1e-12);
  EXPECT_NEAR(closing.y, 0.0, 1e-12);
}

}  // namespace
}  // namespace flatten_test
}  // namespace tv
