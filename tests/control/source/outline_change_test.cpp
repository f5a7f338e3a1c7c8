/*
 * Checks when outline_changed reports two outlines as different, with its last argument true for
 * the exact comparison and false for the loose one. The exact cases turn on the verbs and points
 * of each element. The loose ones turn on area, bounding box and contours, so direction and tiny
 * moves of a point do not count.
 */
#include "control/source/outline_change.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tv {
namespace outline_change_test {
namespace {

// A closed rectangle from (x, y), w wide and h high.
OutlinePath rect(double x, double y, double w, double h) {
  // A negative w starts at the right edge and runs the other way round: rect(100, 0, -100, 100)
  // covers the same square as rect(0, 0, 100, 100).
  OutlinePath p;
  p.move_to({x, y});
  p.line_to({x + w, y});
  p.line_to({x + w, y + h});
  p.line_to({x, y + h});
  p.close();
  return p;
}

// dy moves a single coordinate, the y of the cubic's first control point. The elements are 0 move,
// 1 cubic, 2 quadratic and 3 close.
OutlinePath curve(double dy) {
  OutlinePath p;
  p.move_to({0, 0});
  p.cubic_to({10, 20 + dy}, {30, 20}, {40, 0});
  p.quad_to({20, -10}, {0, 0});
  p.close();
  return p;
}

TEST(OutlineChangedExact, Table) {
  OutlinePath line_version = curve(0);
  line_version.elements[1] = {PathVerb::Line, {Point{40, 0}, {}, {}}};
  OutlinePath nan_version = curve(0);
  // pts[1] is the quadratic's end point. Ordered comparisons with NaN are false, so a plain
  // "difference > limit" would take the outlines for equal.
  nan_version.elements[2].pts[1].x = std::numeric_limits<double>::quiet_NaN();
  OutlinePath shorter = curve(0);
  shorter.elements.pop_back();
  struct Case {
    const char* why;
    OutlinePath a, b;
    bool changed;
  };
  const Case cases[] = {
      {"off by 0.0099", curve(0.0099), curve(0), false},
      {"off by 0.01", curve(0.01), curve(0), true},
      {"a line against a cubic", line_version, curve(0), true},
      {"a NaN coordinate", nan_version, curve(0), true},
      {"one element fewer", shorter, curve(0), true},
      {"both empty", {}, {}, false},
      {"the same", curve(0), curve(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(outline_changed(c.a, c.b, true), c.changed);
  }
}

TEST(OutlineChangedExact, CloseElementsCarryNoPoints) {
  OutlinePath a = rect(0, 0, 10, 10), b = rect(0, 0, 10, 10);
  b.elements.back().pts[0] = {99, 99};  // junk in an unused slot
  EXPECT_FALSE(outline_changed(a, b, true));
}

TEST(OutlineChangedLoose, Table) {
  OutlinePath two = rect(0, 0, 100, 100);
  for (const PathElement& e : rect(200, 0, 1, 1).elements) two.elements.push_back(e);
  OutlinePath only_move;
  only_move.move_to({5, 5});
  struct Case {
    const char* why;
    OutlinePath a, b;
    bool changed;
  };
  // The area limit is relative: 40 in 10000 passes and 41 does not, while 0.5 against 0.4 is a
  // change though the boxes differ by just 0.1.
  const Case cases[] = {
      {"area 10000 to 10040", rect(0, 0, 100, 100.4), rect(0, 0, 100, 100), false},
      {"area 10000 to 10041", rect(0, 0, 100, 100.41), rect(0, 0, 100, 100), true},
      {"areas 0.5 and 0.4", rect(0, 0, 1, 0.5), rect(0, 0, 1, 0.4), true},
      {"shifted by 2.0", rect(2, 0, 100, 100), rect(0, 0, 100, 100), false},
      {"shifted by 2.01", rect(2.01, 0, 100, 100), rect(0, 0, 100, 100), true},
      {"raised by 2.5", rect(0, 2.5, 100, 100), rect(0, 0, 100, 100), true},
      {"one contour against two", rect(0, 0, 100, 100), two, true},
      {"reversed direction, same shape", rect(100, 0, -100, 100), rect(0, 0, 100, 100), false},
      {"quadratics against cubics of the same curve", curve(0), curve(0.001), false},
      {"no contours on either side", {}, {}, false},
      {"a lone move against nothing", only_move, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(outline_changed(c.a, c.b, false), c.changed);
  }
}

TEST(OutlineChangedLoose, BoxIncludesCurveExtremes) {
  // Same points, but the control point lifts the curve's top by 20 units.
  OutlinePath flat, arched;
  flat.move_to({0, 0});
  flat.line_to({100, 0});
  flat.line_to({100, 50});
  flat.line_to({0, 50});
  flat.close();
  arched.move_to({0, 0});
  arched.line_to({100, 0});
  arched.line_to({100, 50});
  // This arch peaks at y = 50.005 and adds about 0.33 to an area of 5000, within both limits.
  arched.quad_to({50, 50.01}, {0, 50});
  arched.close();
  EXPECT_FALSE(outline_changed(flat, arched, false));
  arched.elements[3].pts[0].y = 90;  // top at y = 70, area + 1333
  EXPECT_TRUE(outline_changed(flat, arched, false));
}

}  // namespace
}  // namespace outline_change_test
}  // namespace tv
