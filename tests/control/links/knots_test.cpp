#include "control/links/knots.h"

#include <gtest/gtest.h>

#include "control/links/join_measure.h"
#include "shapes.h"

namespace tv {
namespace knots_test {
namespace {

// A 100-unit square (perimeter 400) with a vertex every 10 units on its
// bottom edge, so that arc positions there are plain x values.
Polyline square_with_bottom_ticks() {
  Polyline p;
  for (int x = 0; x < 100; x += 10) p.push_back({double(x), 0});
  p.push_back({100, 0});
  p.push_back({100, 100});
  p.push_back({0, 100});
  return p;
}

FlatOutline outline_of(const std::vector<Polyline>& polylines) {
  FlatOutline f;
  f.polylines = polylines;
  return f;
}

TEST(ClassifyJoinSide, OnlyShortVisibleStretchesBetweenCrossings) {
  Polyline second_contour = square_with_bottom_ticks();
  for (Point& p : second_contour) p.y += 300;
  const std::vector<Polyline> side{square_with_bottom_ticks(), second_contour};
  const FlatOutline first = outline_of(side);
  const FlatOutline nothing;
  const std::vector<Polyline> far_away{{{1000, 1000}, {1010, 1000}, {1010, 1010}}};
  auto crossing = [](double arc, std::size_t polyline = 0) {
    return ContourCrossing{{arc, 0}, polyline, arc};
  };
  struct Case {
    const char* why;
    std::vector<ContourCrossing> crossings;
    double scale;
    std::optional<JoinKnot> knot;
  };
  const Case cases[] = {
      {"no crossing", {}, 120, std::nullopt},
      {"one crossing", {crossing(10)}, 120, std::nullopt},
      {"one crossing per contour", {crossing(10, 0), crossing(30, 1)}, 120, std::nullopt},
      // 10..30 is looked at, the 380 that wrap around are too long; nothing
      // of the other side is within reach.
      {"the short stretch", {crossing(30), crossing(10)}, 120, JoinKnot{60, {20, 0}}},
      {"shorter than half a unit", {crossing(10), crossing(10.4)}, 120, std::nullopt},
      {"a stretch longer than the scale", {crossing(10), crossing(30)}, 19, std::nullopt},
      // Both stretches at 60: the earlier position stays.
      {"equal depths", {crossing(10), crossing(30)}, 400, JoinKnot{60, {20, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(classify_join_side(side, far_away, c.crossings, c.scale, first, nothing), c.knot);
  }
}

TEST(ClassifyJoinSide, DepthIsTheDistanceFromTheOtherOutline) {
  const std::vector<Polyline> side{square_with_bottom_ticks()};
  const std::vector<Polyline> below{{{0, -25}, {100, -25}, {100, -200}, {0, -200}}};
  const std::vector<Polyline> far_below{{{0, -75}, {100, -75}, {100, -200}, {0, -200}}};
  const FlatOutline nothing;
  const std::vector<ContourCrossing> crossings{{{10, 0}, 0, 10}, {{30, 0}, 0, 30}};
  auto knot = classify_join_side(side, below, crossings, 120, outline_of(side), nothing);
  ASSERT_TRUE(knot);
  EXPECT_DOUBLE_EQ(knot->depth, 25);
  knot = classify_join_side(side, far_below, crossings, 120, outline_of(side), nothing);
  ASSERT_TRUE(knot);
  EXPECT_DOUBLE_EQ(knot->depth, 60);  // 75 away reads as the reach
  // Ink on both sides of the stretch: not visible, no knot.
  const FlatOutline covering = outline_of({{{-10, -10}, {200, -10}, {200, 50}, {-10, 50}}});
  EXPECT_FALSE(classify_join_side(side, below, crossings, 120, outline_of(side), covering));
}


// A spike of the second letter reaching down 18 units into the first; its
// point 0 is the buried tip, so the stretch between the two crossings at
// the first letter's edge wraps past point 0. In contour order its middle
// is the tip, in ink on both sides; the spike stands 500 units tall, far
// more than a knot, above the edge.
TEST(ClassifyJoinSide, AStretchWrappingPastPointZeroIsTakenInContourOrder) {
  const std::vector<Point> spike{{100, 82},  {101, 90},  {102, 99.5}, {101, 600},
                                 {99, 600},  {98, 99.5}, {99, 90}};
  const OutlinePath first = test::box(0, 0, 200, 100);
  for (std::size_t start = 0; start < spike.size(); ++start) {
    SCOPED_TRACE(start);
    OutlinePath second;
    for (std::size_t k = 0; k < spike.size(); ++k) {
      const Point p = spike[(start + k) % spike.size()];
      if (k == 0)
        second.move_to(p);
      else
        second.line_to(p);
    }
    second.close();
    const JoinMeasure m = analyze_join(first, second, 1000);
    EXPECT_FALSE(m.knot);
    EXPECT_EQ(m.hits.size(), 2u);
  }
  // A real knot across point 0 stays: a stub standing 50 units out of the
  // first letter, point 0 in the middle of its top.
  const OutlinePath stub =
      test::polygon({{100, 150}, {90, 150}, {90, 80}, {110, 80}, {110, 150}});
  const JoinMeasure m = analyze_join(first, stub, 1000);
  ASSERT_TRUE(m.knot);
  EXPECT_NEAR(m.knot->depth, 50, 1e-9);
  // Of the three top vertices at that depth, the first in contour order.
  EXPECT_EQ(m.knot->position, (Point{110, 150}));
}

}  // namespace
}  // namespace knots_test
}  // namespace tv

namespace tv {
namespace knots_test {
namespace {

TEST(ClassifyJoinSide, TheKnotIsTheDeepestVertexThatShows) {
  // A stub of the second letter standing out of the first letter's top
  // (y = 100), its top uneven: 30 units high on the right, 40 on the left,
  // its peak 45. Covered, its peak and left corner are buried under another
  // contour of the second letter, and the knot is the deepest vertex still
  // beside white.
  const OutlinePath first = test::box(0, 0, 200, 100);
  const OutlinePath stub = test::polygon(
      {{90, 60}, {110, 60}, {110, 110}, {110, 120}, {110, 130}, {100, 145}, {90, 140}});
  struct Case {
    const char* why;
    OutlinePath second;
    JoinKnot knot;
  };
  const Case cases[] = {
      {"uneven top", stub, {45, {100, 145}}},
      {"peak covered", test::joined(stub, test::box(85, 135, 115, 180)), {30, {110, 130}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const JoinMeasure m = analyze_join(first, c.second, 1000);
    ASSERT_EQ(m.hits.size(), 2u);
    ASSERT_TRUE(m.knot);
    EXPECT_NEAR(m.knot->depth, c.knot.depth, 1e-9);
    EXPECT_EQ(m.knot->position, c.knot.position);
  }
}

}  // namespace
}  // namespace knots_test
}  // namespace tv
