/*
 * Checks the conversions between contours, which are lists of on-curve and off-curve nodes, and
 * outline paths, which are lists of drawing verbs, together with the operations that rewrite
 * contours in place. Tables of small contours go through contour_segments and append_contour_path,
 * and hand-built paths come back through contours_from_path. Reversal, smooth flags and area
 * sorting are then judged on node order, node kinds and the signed area of the resulting path. The
 * helpers at the top build the inputs and reduce the results to plain vectors, so that a failure
 * prints a readable list.
 */
#include "core/model/contour_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/geom/path.h"

namespace tv {
namespace contour_path_test {
namespace {

constexpr NodeKind M = NodeKind::Move;
constexpr NodeKind L = NodeKind::Line;
constexpr NodeKind C = NodeKind::Curve;
constexpr NodeKind O = NodeKind::Off;

Node node(double x, double y, NodeKind kind, bool smooth = false) {
  Node n;
  n.x = x;
  n.y = y;
  n.kind = kind;
  n.smooth = smooth;
  return n;
}

Contour contour(std::vector<Node> nodes, bool closed) {
  Contour c;
  c.nodes = std::move(nodes);
  c.closed = closed;
  return c;
}

// Starts from an empty path, because append_contour_path adds to what it is given; the result
// therefore holds this contour's verbs and nothing else.
OutlinePath path_of(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return p;
}

std::vector<PathVerb> verbs(const OutlinePath& p) {
  std::vector<PathVerb> v;
  for (const PathElement& e : p.elements) v.push_back(e.verb);
  return v;
}

std::vector<NodeKind> kinds(const Contour& c) {
  std::vector<NodeKind> k;
  for (const Node& n : c.nodes) k.push_back(n.kind);
  return k;
}

std::vector<double> xs(const Contour& c) {
  std::vector<double> v;
  for (const Node& n : c.nodes) v.push_back(n.x);
  return v;
}

using PV = PathVerb;

// The number of off-curve nodes before an on-curve node decides its segment: none gives a line,
// one a quad, two a cubic. The node's own kind is not consulted. In "kinds do not decide" a Curve
// node with no controls ends a line, and a Line node after two controls ends a cubic.
TEST(ContourSegments, FollowTheOffCurveCountBeforeEachEnd) {
  struct Case {
    const char* what;
    Contour c;
    std::vector<SegmentKind> kinds;
    // Start and end are indices into the contour's nodes, and they wrap when it is closed. With
    // off-curves at 0 and 1 and on-curves at 2 and 3, the cubic runs from 3 through 0 and 1 back
    // to 2, hence {3, 2}.
    std::vector<std::pair<std::size_t, std::size_t>> ends;
    std::vector<PathVerb> path;
  };
  using SK = SegmentKind;
  // Path and segments can differ in length. A lone on-curve node has no segment but still yields a
  // Move, plus a Close if the contour is closed. Contours that are open and start off-curve, or
  // have no on-curve node, yield neither. Off-curves trailing an open contour have no end to
  // belong to and are dropped.
  const Case cases[] = {
      {"closed square", contour({node(0, 0, L), node(10, 0, L), node(10, 10, L), node(0, 10, L)}, true),
       {SK::Line, SK::Line, SK::Line, SK::Line}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
       {PV::Move, PV::Line, PV::Line, PV::Line, PV::Line, PV::Close}},
      {"closed, leading off-curves", contour({node(5, 9, O), node(1, 9, O), node(0, 0, C), node(9, 0, L)}, true),
       {SK::Line, SK::Cubic}, {{2, 3}, {3, 2}},
       {PV::Move, PV::Line, PV::Cubic, PV::Close}},
      {"kinds do not decide", contour({node(0, 0, M), node(5, 0, C), node(6, 1, O), node(7, 2, O), node(8, 3, L)}, false),
       {SK::Line, SK::Cubic}, {{0, 1}, {1, 4}}, {PV::Move, PV::Line, PV::Cubic}},
      {"one off-curve", contour({node(0, 0, M), node(5, 9, O), node(10, 0, C)}, false),
       {SK::Quad}, {{0, 2}}, {PV::Move, PV::Quad}},
      {"open, trailing off-curves", contour({node(0, 0, M), node(5, 0, L), node(6, 1, O), node(7, 2, O)}, false),
       {SK::Line}, {{0, 1}}, {PV::Move, PV::Line}},
      {"open, starts off-curve", contour({node(0, 0, O), node(5, 0, L), node(9, 9, L)}, false), {}, {}, {}},
      {"closed, all off-curve", contour({node(0, 0, O), node(5, 0, O)}, true), {}, {}, {}},
      {"closed, one on-curve", contour({node(300, 400, L)}, true), {}, {}, {PV::Move, PV::Close}},
      {"closed, one on-curve and its control", contour({node(0, 0, C), node(5, 5, O)}, true),
       {SK::Quad}, {{0, 0}}, {PV::Move, PV::Quad, PV::Close}},
      {"open, one node", contour({node(1, 1, M)}, false), {}, {}, {PV::Move}},
      {"empty", contour({}, true), {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto segs = contour_segments(c.c);
    // Fatal on mismatch, because the loop below uses the same index into the segments, the
    // expected kinds and the expected ends.
    ASSERT_EQ(segs.size(), c.kinds.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].curve.kind, c.kinds[i]);
      EXPECT_EQ(segs[i].start, c.ends[i].first);
      EXPECT_EQ(segs[i].end, c.ends[i].second);
      const Node& s = c.c.nodes[segs[i].start];
      const Node& e = c.c.nodes[segs[i].end];
      EXPECT_EQ(segs[i].curve.start(), (Point{s.x, s.y}));
      EXPECT_EQ(segs[i].curve.end(), (Point{e.x, e.y}));
    }
    EXPECT_EQ(verbs(path_of(c.c)), c.path);
  }
}

// A cubic has room for two controls, so (1, 5) and (3, 7) shape the curve and (2, 6) does not. Its
// index is still listed in off_curves, so a caller can account for each node of the segment.
TEST(ContourSegments, ThreeControlsMakeACubicOfTheOuterTwo) {
  const Contour c = contour({node(0, 0, M), node(1, 5, O), node(2, 6, O), node(3, 7, O), node(9, 0, C)}, false);
  const auto segs = contour_segments(c);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].curve, BezierSegment::cubic({0, 0}, {1, 5}, {3, 7}, {9, 0}));
  EXPECT_EQ(segs[0].off_curves, (std::vector<std::size_t>{1, 2, 3}));
}

// The path begins at the first on-curve node, (0, 0) at index 2, rather than at node 0. The two
// leading off-curves become the controls of the last cubic, which returns to (0, 0) before the
// Close.
TEST(AppendContourPath, ClosesWithAnExplicitSegmentFromTheFirstOnCurve) {
  const Contour c = contour({node(5, 9, O), node(1, 9, O), node(0, 0, C), node(9, 0, L)}, true);
  OutlinePath expected;
  expected.move_to({0, 0});
  expected.line_to({9, 0});
  expected.cubic_to({5, 9}, {1, 9}, {0, 0});
  expected.close();
  OutlinePath p;
  p.move_to({-1, -1});  // appending keeps what is there
  append_contour_path(c, p);
  ASSERT_EQ(p.elements.size(), 5u);
  // Removes the Move that was there beforehand, leaving the four appended elements to compare.
  p.elements.erase(p.elements.begin());
  EXPECT_EQ(p, expected);
}

// Needs at least one point, since the first is read unconditionally for the Move.
OutlinePath poly(std::vector<Point> pts, bool close) {
  OutlinePath p;
  p.move_to(pts[0]);
  for (std::size_t i = 1; i < pts.size(); ++i) p.line_to(pts[i]);
  if (close) p.close();
  return p;
}

// A last point within tolerance of the first is dropped, and the first node takes over as the end
// of that segment. The tolerance lies between the two rows: a gap of 5e-7 merges four points into
// three nodes, while 2e-6 keeps all four. An open contour begins with a Move node, and so does a
// lone point even though it is closed.
TEST(ContoursFromPath, ClosesOntoTheFirstNodeWhenTheEndsMeet) {
  struct Case {
    const char* what;
    OutlinePath path;
    std::vector<NodeKind> kinds;
  };
  const Case cases[] = {
      {"ends meet", poly({{0, 0}, {10, 0}, {10, 10}, {0, 5e-7}}, true), {L, L, L}},
      {"ends apart", poly({{0, 0}, {10, 0}, {10, 10}, {0, 2e-6}}, true), {L, L, L, L}},
      {"open", poly({{0, 0}, {10, 0}, {10, 10}}, false), {M, L, L}},
      {"a lone point", poly({{3, 4}}, true), {M}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cs = contours_from_path(c.path);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_EQ(kinds(cs[0]), c.kinds);
    EXPECT_EQ(cs[0].closed, c.path.elements.back().verb == PathVerb::Close);
  }
}

// Drawing verbs need a current contour: those before the first Move or after a Close add nothing,
// so this path yields two contours rather than four.
TEST(ContoursFromPath, MakesCubicsAndKeepsTheClosingCurveAtTheEnd) {
  OutlinePath p;
  p.line_to({50, 50});  // before any move: nothing
  p.move_to({0, 0});
  p.line_to({90, 0});
  p.cubic_to({90, 50}, {0, 50}, {0, 0});
  p.close();
  p.cubic_to({1, 1}, {2, 2}, {3, 3});  // after a close: nothing
  p.move_to({0, 0});
  p.quad_to({30, 60}, {90, 0});
  const auto cs = contours_from_path(p);
  ASSERT_EQ(cs.size(), 2u);
  // The closing cubic ends on the start point, so node 0 takes the kind Curve and the cubic's two
  // controls stay at the end of the list, where the wrap-around finds them again.
  EXPECT_EQ(kinds(cs[0]), (std::vector<NodeKind>{C, L, O, O}));
  EXPECT_EQ(xs(cs[0]), (std::vector<double>{0, 90, 90, 0}));
  EXPECT_TRUE(cs[0].closed);
  ASSERT_EQ(cs[1].nodes.size(), 4u);
  EXPECT_FALSE(cs[1].closed);
  EXPECT_EQ(kinds(cs[1]), (std::vector<NodeKind>{M, O, O, C}));
  // Raising a quad to a cubic puts each control two thirds of the way from an end to the quad's
  // control. From (0, 0) towards (30, 60) that is (20, 40), and from (90, 0) it is (50, 40). The
  // thirds are inexact in binary, hence the tolerance.
  EXPECT_NEAR(cs[1].nodes[1].x, 20, 1e-12);
  EXPECT_NEAR(cs[1].nodes[1].y, 40, 1e-12);
  EXPECT_NEAR(cs[1].nodes[2].x, 50, 1e-12);
  EXPECT_NEAR(cs[1].nodes[2].y, 40, 1e-12);
  EXPECT_EQ(cs[1].nodes[3].x, 90);
  for (const Contour& c : cs) {
    // A path carries no such per-node or per-contour data, so these fields have to come back
    // unset.
    EXPECT_FALSE(c.ink);
    for (const Node& n : c.nodes) {
      EXPECT_FALSE(n.star);
      EXPECT_FALSE(n.w);
      EXPECT_FALSE(n.cap);
    }
  }
}

TEST(ContoursFromPath, RoundTripsCubicContoursAndSetsSmoothFlags) {
  // An "o": two curves meeting tangentially at both ends of a line.
  const Contour o = contour({node(0, 0, L), node(100, 0, C), node(155, 0, O), node(155, 100, O),
                             node(100, 100, C), node(0, 100, L), node(-55, 100, O),
                             node(-55, 0, O)},
                            true);
  const auto back = contours_from_path(path_of(o));
  ASSERT_EQ(back.size(), 1u);
  // Compares paths rather than contours, because node kinds need not survive: (100, 0) is marked
  // Curve but has no control before it, so the path holds a line there.
  EXPECT_EQ(path_of(back[0]), path_of(o));
  std::vector<bool> smooth;
  for (const Node& n : back[0].nodes) smooth.push_back(n.smooth);
  // The four on-curve nodes each have a horizontal handle in line with the straight side, so they
  // come back smooth although the input left the flags off; the controls stay false.
  EXPECT_EQ(smooth, (std::vector<bool>{true, true, false, false, true, true, false, false}));
}

// A kind describes the segment arriving at its node, so running backwards hands it to the node at
// the segment's other end. The cubic from x = 0 to x = 3 is marked at 3 before and at 0 after.
// Reversing twice has to restore the contour exactly.
TEST(ReverseContour, HandsEachKindToThePreviousOnCurve) {
  const Contour closed = contour({node(0, 0, L), node(1, 0, O), node(2, 0, O), node(3, 0, C),
                                  node(4, 0, L)},
                                 true);
  Contour r = closed;
  reverse_contour(r);
  EXPECT_EQ(xs(r), (std::vector<double>{4, 3, 2, 1, 0}));
  EXPECT_EQ(kinds(r), (std::vector<NodeKind>{L, L, O, O, C}));
  reverse_contour(r);
  EXPECT_EQ(r, closed);

  // An open contour has no segment arriving at its start, so Move goes to the new first node, x =
  // 4, and the old start at x = 0 receives the line's kind.
  Contour open = contour({node(0, 0, M), node(1, 0, L), node(2, 0, O), node(3, 0, O), node(4, 0, C)},
                         false);
  reverse_contour(open);
  EXPECT_EQ(xs(open), (std::vector<double>{4, 3, 2, 1, 0}));
  EXPECT_EQ(kinds(open), (std::vector<NodeKind>{M, O, O, C, L}));

  // The trailing off-curve ends up in front and stays there. Move goes to the first on-curve node
  // after it, x = 1.
  Contour trailing = contour({node(0, 0, M), node(1, 0, L), node(2, 0, O)}, false);
  reverse_contour(trailing);
  EXPECT_EQ(kinds(trailing), (std::vector<NodeKind>{O, M, L}));  // no rotation
}

TEST(ReverseContour, RotatesClosedContoursAndCarriesNodeFields) {
  Contour c = contour({node(5, 9, O), node(1, 9, O), node(0, 0, C), node(9, 0, L)}, true);
  c.nodes[3].w = 0.5;
  c.nodes[3].star = true;
  c.nodes[0].smooth = true;
  const double area = path_signed_area(path_of(c));
  reverse_contour(c);
  // Node fields travel with their node while kinds do not: (9, 0) moves from index 3 to index 0
  // with its w and star, but changes from Line to Curve because the cubic now ends there.
  EXPECT_EQ(xs(c), (std::vector<double>{9, 0, 1, 5}));
  EXPECT_EQ(kinds(c), (std::vector<NodeKind>{C, L, O, O}));
  EXPECT_EQ(c.nodes[0].w, 0.5);
  EXPECT_TRUE(c.nodes[0].star);
  EXPECT_TRUE(c.nodes[3].smooth);
  EXPECT_TRUE(c.closed);
  EXPECT_NEAR(path_signed_area(path_of(c)), -area, 1e-9);
  // The same curve run backwards: the line first, then the cubic home.
  const auto segs = contour_segments(c);
  // The controls swap along with the ends: (5, 9), (1, 9) becomes (1, 9), (5, 9), which traces the
  // same curve and flips the sign of the area.
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].curve, BezierSegment::line({9, 0}, {0, 0}));
  EXPECT_EQ(segs[1].curve, BezierSegment::cubic({0, 0}, {1, 9}, {5, 9}, {9, 0}));

  Contour empty;
  reverse_contour(empty);
  EXPECT_TRUE(empty.nodes.empty());
  // With no on-curve node there is no kind to hand over; the order is still reversed.
  Contour offs = contour({node(0, 0, O), node(1, 0, O)}, true);
  reverse_contour(offs);
  EXPECT_EQ(xs(offs), (std::vector<double>{1, 0}));
}

// A node is smooth when its incoming and outgoing directions agree closely, with the limit between
// the sines of 1 and 1.2 degrees. Nodes without an off-curve neighbour keep the flag they had, as
// do the ends of an open contour.
TEST(UpdateSmoothFlags, JudgesOnlyNodesBesideAControl) {
  const double d1 = std::tan(1.0 * M_PI / 180);    // one degree off straight: sin 0.0175
  const double d12 = std::tan(1.2 * M_PI / 180);  // 1.2 degrees: sin 0.0209
  struct Case {
    const char* what;
    Contour c;
    std::vector<bool> smooth;
  };
  // The cusp row shows why the sine alone is not enough: the outgoing direction turns back by
  // almost 180 degrees, where the sine is near zero again, and the flag must be cleared. In the
  // closed row node 0 is judged between nodes 4 and 1, which lie in line with it.
  const Case cases[] = {
      {"ends of an open contour",
       contour({node(0, 0, M, true), node(10, 0, O), node(20, 10, O), node(30, 10, C, true)}, false),
       {true, false, false, true}},
      {"straight, inside an open contour",
       contour({node(-20, 0, M), node(-10, 0, O), node(0, 0, C), node(10, 0, O), node(20, 0, L)}, false),
       {false, false, true, false, false}},
      {"one degree", contour({node(-20, 0, M), node(-10, 0, O), node(0, 0, C), node(10, 10 * d1, L)}, false),
       {false, false, true, false}},
      {"1.2 degrees", contour({node(-20, 0, M), node(-10, 0, O), node(0, 0, C, true), node(10, 10 * d12, L)}, false),
       {false, false, false, false}},
      {"a cusp", contour({node(-20, 0, M), node(-10, 0, O), node(0, 0, C, true), node(-10, 1e-9, L)}, false),
       {false, false, false, false}},
      {"zero-length handle", contour({node(-20, 0, M), node(0, 0, O), node(0, 0, C, true), node(0, 50, L)}, false),
       {false, false, true, false}},
      {"between two on-curves",
       contour({node(0, 0, M), node(10, 0, L, true), node(20, 5, L), node(30, 5, O), node(40, 0, C)}, false),
       {false, true, false, false, false}},
      {"closed, node 0 against the last",
       contour({node(0, 0, C), node(10, 0, O), node(10, 10, O), node(-10, 10, O), node(-10, 0, O)}, true),
       {true, false, false, false, false}},
      {"one node", contour({node(0, 0, C, true)}, true), {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags are rewritten in place, so each case works on a copy.
    Contour x = c.c;
    update_smooth_flags(x);
    std::vector<bool> got;
    for (const Node& n : x.nodes) got.push_back(n.smooth);
    EXPECT_EQ(got, c.smooth);
  }
}

// The plain node order has a positive signed area of side squared; reversing it gives the
// negative.
Contour square(double side, bool clockwise) {
  Contour c = contour({node(0, 0, L), node(side, 0, L), node(side, side, L), node(0, side, L)}, true);
  if (clockwise) reverse_contour(c);
  return c;
}

TEST(SortContoursByArea, LargestAbsoluteAreaFirstAndStable) {
  std::vector<Contour> cs = {square(std::sqrt(10.0), false), square(std::sqrt(50.0), true),
                             square(std::sqrt(20.0), false)};
  cs[0].nodes[0].star = true;  // tells the contours apart after sorting
  // Size is compared without the sign, so -50 comes before 20 and 10 although it is the smallest
  // number.
  sort_contours_by_area(cs);
  std::vector<double> areas;
  for (const Contour& c : cs) areas.push_back(path_signed_area(path_of(c)));
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_NEAR(areas[0], -50, 1e-9);
  EXPECT_NEAR(areas[1], 20, 1e-9);
  EXPECT_NEAR(areas[2], 10, 1e-9);
  EXPECT_TRUE(cs[2].nodes[0].star);

  // The 2 by 2 squares have areas 4 and -4, a tie in absolute value that the star tells apart. The
  // side-3 square, area 9, moves ahead of them, and the empty contour goes last.
  std::vector<Contour> ties = {square(2, false), Contour{}, square(2, true), square(3, false)};
  ties[0].nodes[0].star = true;
  sort_contours_by_area(ties);
  EXPECT_EQ(ties[0].nodes[1].x, 3);
  EXPECT_TRUE(ties[1].nodes[0].star);  // the earlier of the equal pair stays first
  EXPECT_FALSE(ties[2].nodes[0].star);
  EXPECT_TRUE(ties[3].nodes.empty());
}

}  // namespace
}  // namespace contour_path_test
}  // namespace tv
