#include "control/links/knots.h"

#include <gtest/gtest.h>

namespace tv {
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

}  // namespace
}  // namespace tv
