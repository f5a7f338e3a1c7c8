#include "core/ink/path_toolkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/geom/svg_path.h"
#include "core/geom/winding.h"
#include "core/model/contour_path.h"

namespace tv {
namespace path_toolkit_test {
namespace {

Node on(double x, double y, NodeKind k = NodeKind::Line) {
  Node n;
  n.x = x;
  n.y = y;
  n.kind = k;
  return n;
}
Node off(double x, double y) { return on(x, y, NodeKind::Off); }

Contour polygon(std::initializer_list<Point> pts, bool closed = true) {
  Contour c;
  c.closed = closed;
  for (Point p : pts) c.nodes.push_back(on(p.x, p.y, c.nodes.empty() && !closed ? NodeKind::Move : NodeKind::Line));
  return c;
}

// Counter-clockwise square with its lower left corner at (x, y).
Contour square(double x, double y, double side, bool ccw = true) {
  Contour c = polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
  if (!ccw) reverse_contour(c);
  return c;
}

OutlinePath path_of(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return p;
}
OutlinePath joined(const std::vector<Contour>& cs) {
  OutlinePath p;
  for (const Contour& c : cs) append_contour_path(c, p);
  return p;
}
double area(const Contour& c) { return path_signed_area(path_of(c)); }

// A circle of four cubics, counter-clockwise.
OutlinePath circle(Point c, double r) {
  const double k = 0.5522847498 * r;
  OutlinePath p;
  p.move_to({c.x + r, c.y});
  p.cubic_to({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  p.cubic_to({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  p.cubic_to({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  p.cubic_to({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  p.close();
  return p;
}

void expect_integer_nodes(const Contour& c) {
  for (const Node& n : c.nodes) {
    EXPECT_EQ(n.x, std::round(n.x));
    EXPECT_EQ(n.y, std::round(n.y));
  }
}

TEST(EditNodes, RoundTripKeepsHandlesAndNodeValues) {
  Contour c;
  c.closed = true;
  Node a = on(0, 0);
  a.w = 0.25;
  a.cap = 45;
  a.star = true;
  c.nodes = {a, off(30, 0), off(60, 40), on(60, 60, NodeKind::Curve), on(0, 60)};
  const std::vector<EditNode> e = contour_to_edit_nodes(c);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].handle_out, (Point{30, 0}));
  EXPECT_EQ(e[1].handle_in, (Point{60, 40}));
  EXPECT_FALSE(e[1].handle_out);
  EXPECT_EQ(e[0].w, 0.25);
  EXPECT_EQ(e[0].cap, 45);
  EXPECT_TRUE(e[0].star);
  EXPECT_EQ(edit_nodes_to_contour(e, true), c);

  // The closing segment is a curve: its controls go at the end, and the
  // first node becomes a curve node.
  Contour d;
  d.closed = true;
  d.nodes = {on(0, 0, NodeKind::Curve), on(100, 0), off(100, 50), off(50, 80)};
  const std::vector<EditNode> de = contour_to_edit_nodes(d);
  ASSERT_EQ(de.size(), 2u);
  EXPECT_EQ(de[1].handle_out, (Point{100, 50}));
  EXPECT_EQ(de[0].handle_in, (Point{50, 80}));
  EXPECT_EQ(edit_nodes_to_contour(de, true), d);

  // A lone off-curve node reads as a straight segment.
  Contour q = polygon({{0, 0}, {100, 0}});
  q.nodes.insert(q.nodes.begin() + 1, off(50, 50));
  for (const EditNode& n : contour_to_edit_nodes(q)) EXPECT_FALSE(n.handle_in || n.handle_out);
}

TEST(JitterPath, MovesEachSubpathByItsOwnOffset) {
  OutlinePath p;
  p.line_to({0, 0});  // before any move
  p.move_to({10, 10});
  p.line_to({20, 10});
  p.close();
  p.move_to({0, 0});
  p.cubic_to({1, 1}, {2, 2}, {3, 3});
  struct Case {
    double seed;
    Point before, first, second;
  };
  const Case cases[] = {
      {0.13, {0.00026, 0.00026}, {0.001496, 0.001088}, {0.000732, 0.001916}},
      {0.57, {0.00114, 0.00114}, {0.000376, 0.001968}, {0.001612, 0.000796}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const OutlinePath j = jitter_path(p, c.seed);
    ASSERT_EQ(j.elements.size(), p.elements.size());
    auto moved = [&](std::size_t e, std::size_t i) { return j.elements[e].pts[i] - p.elements[e].pts[i]; };
    auto near = [](Point a, Point b) {
      EXPECT_NEAR(a.x, b.x, 1e-12);
      EXPECT_NEAR(a.y, b.y, 1e-12);
    };
    near(moved(0, 0), c.before);
    near(moved(1, 0), c.first);
    near(moved(2, 0), c.first);
    EXPECT_EQ(j.elements[3], p.elements[3]);  // close
    for (std::size_t i = 0; i < 3; ++i) near(moved(5, i), c.second);
  }
}

// A stand-in for a boolean facility that aborts on a degenerate overlap:
// operands that share a vertex exactly.
int runs = 0;
std::optional<std::vector<OutlinePath>> fails_on_shared_vertex(const OutlinePath& a, const OutlinePath& b,
                                                               BoolOp op) {
  ++runs;
  for (const PathElement& x : a.elements) {
    for (const PathElement& y : b.elements) {
      if (x.verb != PathVerb::Close && y.verb != PathVerb::Close && x.pts[0] == y.pts[0]) {
        return std::nullopt;
      }
    }
  }
  return boolean_paths(a, b, op);
}
std::optional<std::vector<OutlinePath>> always_fails(const OutlinePath&, const OutlinePath&, BoolOp) {
  ++runs;
  return std::nullopt;
}

TEST(UnionPathsRobust, RetriesOnceOnJitteredOperands) {
  const OutlinePath a = path_of(square(0, 0, 100));
  const OutlinePath b = path_of(square(100, 100, 100));  // touches a at one corner
  runs = 0;
  const auto r = union_paths_robust(a, b, BoolOp::Union, &fails_on_shared_vertex);
  EXPECT_EQ(runs, 2);
  ASSERT_TRUE(r);
  const auto expected = boolean_paths(jitter_path(a, 0.13), jitter_path(b, 0.57), BoolOp::Union);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*r, *expected);
  double total = 0;
  for (const OutlinePath& p : *r) total += std::abs(path_signed_area(p));
  EXPECT_NEAR(total, 20000, 0.5);

  runs = 0;
  EXPECT_FALSE(union_paths_robust(a, b, BoolOp::Union, &always_fails));
  EXPECT_EQ(runs, 2);  // exactly one retry
}

TEST(UnionPathsRobust, RefusesPointsThatAreNotFiniteOrHuge) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -5e12};
  for (double v : bad) {
    SCOPED_TRACE(v);
    Contour c = square(0, 0, 100);
    c.nodes[2].x = v;
    EXPECT_FALSE(union_paths_robust(path_of(c), OutlinePath{}, BoolOp::Union));
    EXPECT_FALSE(union_paths_robust(path_of(square(0, 0, 10)), path_of(c), BoolOp::Difference));
    std::vector<Contour> list = {square(50, 50, 100), c};
    const std::string before = svg_path_data(joined(list));  // NaN is unequal to itself
    EXPECT_FALSE(merge_pieces(list));
    EXPECT_EQ(svg_path_data(joined(list)), before);
    EXPECT_EQ(list.size(), 2u);
  }
  // Large but representable coordinates still work.
  std::vector<Contour> far = {square(1e9, -1e9, 1000), square(1e9 + 500, -1e9, 1000)};
  ASSERT_TRUE(merge_pieces(far));
  ASSERT_EQ(far.size(), 1u);
  const std::optional<Box> box = path_bounds(path_of(far[0]));
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (Box{1e9, -1e9, 1e9 + 1500, -1e9 + 1000}));
}

// Total area of the result, each contour signed, and the count.
struct Outcome {
  std::size_t contours;
  double area;
};
Outcome outcome(const std::vector<Contour>& cs) {
  double a = 0;
  for (const Contour& c : cs) a += area(c);
  return {cs.size(), a};
}

TEST(UnionPathsRobust, NestedAndTouchingSquares) {
  struct Case {
    const char* name;
    Contour a, b;
    BoolOp op;
    std::size_t contours;
    double area;
  };
  const Case cases[] = {
      {"overlapping", square(0, 0, 100), square(50, 50, 100), BoolOp::Union, 1, 17500},
      {"nested", square(0, 0, 100), square(25, 25, 50), BoolOp::Union, 1, 10000},
      {"nested, opposite ways", square(0, 0, 100), square(25, 25, 50, false), BoolOp::Union, 1, 10000},
      {"sharing an edge", square(0, 0, 100), square(100, 0, 100), BoolOp::Union, 1, 20000},
      {"sharing a corner", square(0, 0, 100), square(100, 100, 100), BoolOp::Union, 2, 20000},
      {"apart", square(0, 0, 100), square(300, 0, 10), BoolOp::Union, 2, 10100},
      {"hole cut", square(0, 0, 100), square(25, 25, 50), BoolOp::Difference, 2, 7500},
      {"bite", square(0, 0, 100), square(50, 50, 100), BoolOp::Difference, 1, 7500},
      {"edge shared, cut away", square(0, 0, 100), square(100, 0, 100), BoolOp::Difference, 1, 10000},
      {"all cut away", square(25, 25, 50), square(0, 0, 100), BoolOp::Difference, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = union_paths_robust(path_of(c.a), path_of(c.b), c.op);
    ASSERT_TRUE(r);
    std::vector<Contour> cs = finish_union_contours(*r);
    orient_contours(cs);
    const Outcome o = outcome(cs);
    EXPECT_EQ(o.contours, c.contours);
    EXPECT_NEAR(o.area, c.area, 1e-9);
    for (const Contour& k : cs) {
      EXPECT_TRUE(k.closed);
      expect_integer_nodes(k);
    }
  }
}

TEST(MergePieces, EmptyAndOpenOnlyListsStayAsTheyAre) {
  std::vector<Contour> none;
  EXPECT_TRUE(merge_pieces(none));
  EXPECT_TRUE(none.empty());
  std::vector<Contour> open = {polygon({{0, 0}, {100, 0}, {100, 100}}, false)};
  open[0].ink = Brush{};
  const std::vector<Contour> before = open;
  EXPECT_TRUE(merge_pieces(open));
  EXPECT_EQ(open, before);
}

TEST(MergePieces, DirectionDecidesWhetherAnInnerSquareIsAHole) {
  std::vector<Contour> same = {square(0, 0, 100), square(50, 50, 100)};
  ASSERT_TRUE(merge_pieces(same));
  ASSERT_EQ(same.size(), 1u);
  EXPECT_NEAR(area(same[0]), 17500, 1e-9);  // counter-clockwise
  expect_integer_nodes(same[0]);
  EXPECT_EQ(same[0].nodes.size(), 8u);

  std::vector<Contour> swallowed = {square(25, 25, 50), square(0, 0, 100)};
  ASSERT_TRUE(merge_pieces(swallowed));
  ASSERT_EQ(swallowed.size(), 1u);
  EXPECT_NEAR(area(swallowed[0]), 10000, 1e-9);

  std::vector<Contour> holed = {square(25, 25, 50, false), square(0, 0, 100)};
  ASSERT_TRUE(merge_pieces(holed));
  ASSERT_EQ(holed.size(), 2u);
  EXPECT_NEAR(area(holed[0]), 10000, 1e-9);
  EXPECT_NEAR(area(holed[1]), -2500, 1e-9);  // the hole, clockwise, after
  EXPECT_FALSE(holed[0].ink || holed[1].ink);
}

TEST(MergePieces, OpenContoursFollowTheMergedOnes) {
  Contour stroke = polygon({{0, 0}, {500, 0}}, false);
  stroke.ink = Brush{};
  std::vector<Contour> list = {stroke, square(0, 0, 10), square(5, 0, 10)};
  ASSERT_TRUE(merge_pieces(list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NEAR(area(list[0]), 150, 1e-9);
  EXPECT_EQ(list[1], stroke);
}

// Distance from p to the nearer of the two circles' outlines.
double off_circles(Point p, Point c1, Point c2, double r) {
  return std::min(std::abs(length(p - c1) - r), std::abs(length(p - c2) - r));
}

TEST(UnionPathsRobust, TwoCirclesComeBackAsCircularArcs) {
  const double r = 200;
  const Point c1{0, 0}, c2{250, 40};
  for (BoolOp op : {BoolOp::Union, BoolOp::Difference}) {
    SCOPED_TRACE(op == BoolOp::Union ? "union" : "difference");
    const auto result = union_paths_robust(circle(c1, r), circle(c2, r), op);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    std::size_t curves = 0;
    for (const BezierSegment& s : path_segments((*result)[0])) {
      if (s.kind == SegmentKind::Line) {
        EXPECT_LT(length(s.end() - s.start()), 0.01);  // at most a closing sliver
        continue;
      }
      ++curves;
      for (int i = 0; i <= 20; ++i) EXPECT_LT(off_circles(point_at(s, i / 20.0), c1, c2, r), 0.1);
    }
    // Four quarter arcs each, cut at the two crossings: a handful of curves,
    // not a polygon.
    EXPECT_GE(curves, 4u);
    EXPECT_LE(curves, 10u);
  }
  // The merged outline keeps them as curves too, with integer nodes.
  std::vector<Contour> merged = {contours_from_path(circle(c1, r))[0], contours_from_path(circle(c2, r))[0]};
  ASSERT_TRUE(merge_pieces(merged));
  ASSERT_EQ(merged.size(), 1u);
  expect_integer_nodes(merged[0]);
  const std::vector<EditNode> e = contour_to_edit_nodes(merged[0]);
  EXPECT_LE(e.size(), 10u);
  for (const BezierSegment& s : path_segments(path_of(merged[0]))) {
    for (int i = 0; i <= 20; ++i) EXPECT_LT(off_circles(point_at(s, i / 20.0), c1, c2, r), 0.75);
  }
}

TEST(FinishUnionContours, RoundsAndMergesNearNodes) {
  OutlinePath p;
  p.move_to({0, 0});
  p.line_to({10.4, 0});
  p.line_to({9.6, 0.2});
  p.line_to({10, 20});
  p.line_to({0.3, 19.6});
  p.line_to({0.2, 0.1});  // a closing duplicate of the first node
  p.close();
  const std::vector<Contour> cs = finish_union_contours({p});
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].nodes.size(), 4u);
  EXPECT_TRUE(cs[0].closed);
  EXPECT_EQ(cs[0].nodes[1].x, 10);
  EXPECT_EQ(cs[0].nodes[1].y, 0);
  // Slivers go.
  OutlinePath sliver;
  sliver.move_to({0, 0});
  sliver.line_to({100, 0});
  sliver.line_to({100, 0.4});
  sliver.close();
  EXPECT_TRUE(finish_union_contours({sliver}).empty());
}

TEST(CleanPolygon, RemovesNodesAndHandlesByTheRules) {
  struct Case {
    const char* name;
    Contour in;
    std::vector<Point> kept;  // on-curve nodes after
    int removed;
  };
  Contour curve;  // a cubic with handles close to its chord
  curve.closed = false;
  curve.nodes = {on(0, 0, NodeKind::Move), off(30, 0.5), off(70, -0.5), on(100, 0, NodeKind::Curve)};
  Contour beyond = curve;  // first handle past the end of the chord
  beyond.nodes[1] = off(105, 0.1);
  const Case cases[] = {
      {"near-collinear node", polygon({{0, 0}, {10, 0.3}, {20, 0}, {10, 20}}), {{0, 0}, {20, 0}, {10, 20}}, 1},
      {"node next to its predecessor at a corner", polygon({{0, 0}, {50, 0}, {50, 1.2}, {0, 50}}),
       {{0, 0}, {50, 0}, {0, 50}}, 1},
      {"node off the line but beyond its successor", polygon({{0, 0}, {30, 0.4}, {20, 0}, {10, 20}}),
       {{0, 0}, {30, 0.4}, {20, 0}, {10, 20}}, 0},
      {"open ends stay", polygon({{0, 0}, {0.5, 0}, {100, 0}}, false), {{0, 0}, {100, 0}}, 1},
      {"two nodes never thinned", polygon({{0, 0}, {1, 0}}), {{0, 0}, {1, 0}}, 0},
      {"flat cubic", curve, {{0, 0}, {100, 0}}, 0},
      {"handle beyond the chord", beyond, {{0, 0}, {100, 0}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Contour k = c.in;
    EXPECT_EQ(clean_polygon(k), c.removed);
    const std::vector<EditNode> e = contour_to_edit_nodes(k);
    ASSERT_EQ(e.size(), c.kept.size());
    for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].at(), c.kept[i]);
    EXPECT_EQ(k.closed, c.in.closed);
  }
  Contour flat = curve;
  clean_polygon(flat);
  EXPECT_EQ(flat.nodes.size(), 2u);  // now a line
  Contour kept = beyond;
  clean_polygon(kept);
  EXPECT_EQ(kept.nodes.size(), 4u);  // still a curve
}

TEST(CleanPolygon, DropsAHandleThatPointsBackwards) {
  Contour c;
  c.closed = false;
  // The first handle points back at 135° from the chord; the second is a
  // real bulge and keeps the segment a curve.
  c.nodes = {on(0, 0, NodeKind::Move), off(-20, 20), off(80, 40), on(100, 0, NodeKind::Curve)};
  clean_polygon(c);
  const std::vector<EditNode> e = contour_to_edit_nodes(c);
  ASSERT_EQ(c.nodes.size(), 4u);
  EXPECT_EQ(c.nodes[1].x, 0);  // the dropped handle sits on its node
  EXPECT_EQ(c.nodes[1].y, 0);
  EXPECT_EQ(e[1].handle_in, (Point{80, 40}));
  // With a flat second handle the segment then becomes a line.
  c.nodes = {on(0, 0, NodeKind::Move), off(-20, 20), off(80, 0.2), on(100, 0, NodeKind::Curve)};
  clean_polygon(c);
  EXPECT_EQ(c.nodes.size(), 2u);
}

TEST(DropContours, ThresholdsAreStrict) {
  auto rect = [](double w, double h) { return polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}); };
  std::vector<Contour> small = {rect(1, 0.5), rect(1, 0.51), polygon({{0, 0}}), rect(1, 1.9), rect(1, 2.1)};
  std::vector<Contour> specks = small;
  drop_small_contours(small);
  ASSERT_EQ(small.size(), 3u);
  EXPECT_NEAR(area(small[0]), 0.51, 1e-12);
  drop_specks(specks);
  ASSERT_EQ(specks.size(), 1u);
  EXPECT_NEAR(area(specks[0]), 2.1, 1e-12);
}

TEST(OrientContours, GivesDirectionByDepthAndSortsByArea) {
  std::vector<Contour> cs = {square(40, 40, 20), square(0, 0, 100), square(45, 45, 5, false),
                             square(200, 0, 30, false)};
  orient_contours(cs);
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_NEAR(area(cs[0]), 10000, 1e-9);  // outer
  EXPECT_NEAR(area(cs[1]), 900, 1e-9);    // separate, reversed to counter-clockwise
  EXPECT_NEAR(area(cs[2]), -400, 1e-9);   // hole
  EXPECT_NEAR(area(cs[3]), 25, 1e-9);     // island in the hole
}

// A dense polyline (10,000 nodes of a sine, a unit apart) keeps its shape:
// each node that goes lies on the line through the nodes that stay, and so
// does every node that went before it between them.
// An arc whose last segment is a nearly flat cubic: straightening that
// cubic turns the tangent at the node before it by a few degrees. The node
// was smooth and must stay smooth.
TEST(CleanPolygon, AStraightenedSegmentKeepsItsNeighbourSmooth) {
  auto turn_at_node = [](const Contour& c, Point at) {
    const std::vector<EditNode> e = contour_to_edit_nodes(c);
    for (std::size_t k = 0; k < e.size(); ++k) {
      if (e[k].at() != at) continue;
      const Point in = e[k].at() - (e[k].handle_in ? *e[k].handle_in : e[(k + e.size() - 1) % e.size()].at());
      const Point out = (e[k].handle_out ? *e[k].handle_out : e[(k + 1) % e.size()].at()) - e[k].at();
      return std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * 57.29577951308232;
    }
    return 180.0;
  };
  // The cubic from (50, 0) to (100, 2) leaves along (1, 0); as a line it
  // leaves along (25, 1), 2.3° up. The arc before it arrives along (1, 0).
  Contour c;
  c.closed = true;
  c.nodes = {on(0, 50, NodeKind::Curve), off(0, 22), off(22, 0), on(50, 0, NodeKind::Curve), off(66, 0),
             off(83, 2), on(100, 2, NodeKind::Curve), on(100, 50, NodeKind::Line)};
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Contour k = c;
    ASSERT_LT(turn_at_node(k, {50, 0}), 0.01);
    clean_polygon(k, keep);
    const std::vector<EditNode> e = contour_to_edit_nodes(k);
    EXPECT_LE(turn_at_node(k, {50, 0}), 0.5);
    // Its handle moved onto the line: along itself freely, across by at
    // most a unit and a half.
    for (const EditNode& n : e) {
      if (n.at() == Point{50, 0}) {
        ASSERT_TRUE(n.handle_in);
        EXPECT_LE(std::abs(n.handle_in->y), 1.5);
        EXPECT_FALSE(n.handle_out);  // the segment is straight
      }
    }
  }
  // A handle too short to be set in line within a unit and a half: with
  // `keep_smooth_curves` the cubic stays, and the node smooth.
  c.nodes[2] = off(49, 0);
  Contour kept = c;
  clean_polygon(kept, true);
  EXPECT_LE(turn_at_node(kept, {50, 0}), 0.5);
  EXPECT_EQ(kept.nodes.size(), c.nodes.size());
}

TEST(CleanPolygon, DensePolylineDoesNotDrift) {
  Contour c;
  c.closed = true;
  std::vector<Point> wave;
  for (int i = 0; i < 10000; ++i) {
    const double x = i;
    wave.push_back({x, std::round(100.0 * std::sin(x / 300.0) * 4.0) / 4.0});
  }
  for (Point p : wave) c.nodes.push_back(make_node(p, NodeKind::Line));
  c.nodes.push_back(make_node({9999, -300}, NodeKind::Line));
  c.nodes.push_back(make_node({0, -300}, NodeKind::Line));
  clean_polygon(c);
  EXPECT_LT(c.nodes.size(), 2000u);
  std::vector<Point> kept;
  for (const Node& n : c.nodes) kept.push_back({n.x, n.y});
  double worst = 0.0;
  std::size_t j = 0;
  for (Point p : wave) {
    // The kept nodes run along the wave in order; find the edge over p.
    while (j + 1 < kept.size() && kept[j + 1].x < p.x && kept[j + 1].y > -300) ++j;
    const Point a = kept[j], b = kept[(j + 1) % kept.size()];
    worst = std::max(worst, length(p - nearest_on_edge(p, a, b)));
  }
  EXPECT_LT(worst, 1.5);
}

// The turn in degrees at node i, between the tangents from its handles or,
// without one, from the neighbouring node.
double turn_at(const std::vector<EditNode>& nodes, std::size_t i) {
  constexpr double deg = 180.0 / 3.14159265358979323846;
  const EditNode& n = nodes[i];
  const Point in = n.at() - (n.handle_in ? *n.handle_in : nodes[(i + nodes.size() - 1) % nodes.size()].at());
  const Point out = (n.handle_out ? *n.handle_out : nodes[(i + 1) % nodes.size()].at()) - n.at();
  return std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * deg;
}

// Rounding the union of two slanted, off-grid circles to whole units: plain
// rounding bends their smooth nodes by degrees; every node that was smooth
// stays within a quarter degree, and the outline within a unit and a half.
TEST(FinishUnionContours, RoundingKeepsSmoothNodesSmooth) {
  const Point c1{0.37, 0.71}, c2{131.2, 40.13};
  const double r = 100.3;
  OutlinePath a = circle(c1, r);
  // The second circle turned by 20° about its centre, so that its nodes
  // fall between whole units.
  OutlinePath b = circle({0, 0}, r);
  for (PathElement& e : b.elements) {
    for (Point& q : e.pts) q = Point{q.x * std::cos(0.35) - q.y * std::sin(0.35), q.x * std::sin(0.35) + q.y * std::cos(0.35)} + c2;
  }
  const auto united = union_paths_robust(a, b, BoolOp::Union);
  ASSERT_TRUE(united);
  const std::vector<Contour> cs = finish_union_contours(*united);
  ASSERT_EQ(cs.size(), 1u);
  expect_integer_nodes(cs[0]);
  const std::vector<EditNode> nodes = contour_to_edit_nodes(cs[0]);
  int smooth = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const EditNode& n = nodes[i];
    const double turn = turn_at(nodes, i);
    if (turn > 20.0) continue;  // where the circles cross
    ++smooth;
    EXPECT_LE(turn, 0.25) << n.x << ", " << n.y;
  }
  EXPECT_GE(smooth, 5);
  for (const PathElement& e : path_of(cs[0]).elements) {
    if (e.verb == PathVerb::Close) continue;
    const Point q = e.verb == PathVerb::Cubic ? e.pts[2] : e.pts[0];
    EXPECT_LT(std::min(std::abs(length(q - c1) - r), std::abs(length(q - c2) - r)), 1.5);
  }
}

// A short curve leaving a long straight side smoothly, with a handle of 3
// units: no whole point that near lies within a quarter degree of a side
// along (239, 215) (the nearest is (10, 9), 13 units out), and (2, 2) turns
// by 3°. The side becomes a flat curve meeting the node along the handle:
// smooth, on whole units, and within a third of a unit of where it ran.
TEST(RoundContour, ALongSideBendsRatherThanKinkAtAShortHandle) {
  const Point sides[] = {{239, 215}, {215, 239}, {-239, 215}, {321, 170}, {97, 310}};
  for (const Point side : sides) {
    SCOPED_TRACE("side (" + std::to_string(side.x) + ", " + std::to_string(side.y) + ")");
    const Point u = side * (1.0 / length(side)), nu{-u.y, u.x};
    const Point a{0, 0}, b = side, c = b + u * 10.0 + nu * 8.0;
    const Point h2 = c - (u + nu) * (3.0 / length(u + nu));
    Contour k;
    k.closed = true;
    k.nodes = {on(a.x, a.y), on(b.x, b.y), off(b.x + 3.0 * u.x, b.y + 3.0 * u.y), off(h2.x, h2.y),
               on(c.x, c.y, NodeKind::Curve)};
    round_contour_keeping_smooth(k);
    expect_integer_nodes(k);
    const std::vector<EditNode> nodes = contour_to_edit_nodes(k);
    ASSERT_EQ(nodes.size(), 3u);
    std::size_t at_b = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (length(nodes[i].at() - b) < length(nodes[at_b].at() - b)) at_b = i;
    }
    ASSERT_LE(length(nodes[at_b].at() - b), 1.0);
    EXPECT_LE(turn_at(nodes, at_b), 0.5);
    // The side's ends are whole already: it stays on the exact line.
    int found = 0;
    for (const ContourSegment& s : contour_segments(k)) {
      if (s.curve.start() != a || s.curve.end() != b) continue;
      ++found;
      for (int i = 0; i <= 64; ++i) {
        const Point p = point_at(s.curve, i / 64.0);
        EXPECT_LE(std::abs(cross(p - a, u)), 1.0 / 3.0) << "at " << p.x << ", " << p.y;
      }
    }
    EXPECT_EQ(found, 1);
  }
}

// A designer's soft corner, whole already: a long side at an odd angle met
// by a handle 3° off it (a closed contour drawn beside the strokes of an
// inked layer, united with them). Rounding changes nothing: the side stays
// a line and the corner a corner.
TEST(RoundContour, ADesignersSoftCornerOnWholeUnitsStaysAsDrawn) {
  Contour k;
  k.closed = true;
  k.nodes = {on(0, 0), on(239, 215), off(269, 245), off(300, 300), on(320, 340, NodeKind::Curve), on(0, 340)};
  const Contour drawn = k;
  round_contour_keeping_smooth(k);
  ASSERT_EQ(k.nodes.size(), drawn.nodes.size());
  for (std::size_t i = 0; i < k.nodes.size(); ++i) {
    EXPECT_EQ(k.nodes[i].x, drawn.nodes[i].x) << "node " << i;
    EXPECT_EQ(k.nodes[i].y, drawn.nodes[i].y) << "node " << i;
    EXPECT_EQ(k.nodes[i].kind, drawn.nodes[i].kind) << "node " << i;
  }
}

// A melted side cut short at a fractional point, then a round end of
// radius 36 leaving the side smoothly along (24, -25): rounding moves the
// side's start and turns it a hair, and the only whole handle within a
// quarter degree of it is 4 units longer, which swells the end by 1.6
// units. Keeping the curve's middle, the handle stays where it was and the
// node turns a fraction of a degree.
TEST(RoundContour, AMeltedRoundEndKeepsItsSwellWhenItsSideTurnsAHair) {
  Contour k;
  k.closed = true;
  k.nodes = {on(313.118, 233.442), on(449, 93), off(473, 68), off(515, 90), on(509, 126, NodeKind::Curve)};
  const BezierSegment end = BezierSegment::cubic({449, 93}, {473, 68}, {515, 90}, {509, 126});
  round_contour_keeping_smooth(k, true);
  expect_integer_nodes(k);
  const std::vector<EditNode> nodes = contour_to_edit_nodes(k);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_LE(turn_at(nodes, 1), 0.5);
  int found = 0;
  for (const ContourSegment& s : contour_segments(k)) {
    if (s.curve.kind == SegmentKind::Line) continue;
    ++found;
    // Both ends are whole already: the rounded end lies on the exact one.
    double worst = 0.0;
    for (int i = 0; i <= 64; ++i) {
      const Point p = point_at(s.curve, i / 64.0);
      double nearest = 1e9;
      for (int j = 0; j <= 512; ++j) nearest = std::min(nearest, length(point_at(end, j / 512.0) - p));
      worst = std::max(worst, nearest);
    }
    EXPECT_LE(worst, 0.75);
  }
  EXPECT_EQ(found, 1);
}

// A union that cuts a curve a few units past a smooth node leaves a flat
// piece of it, which made straight would turn the node by degrees: the
// piece stays a curve and the node smooth, and the outline stays on the
// two shapes it unites.
TEST(FinishUnionContours, ACurveCutShortKeepsItsNodeSmooth) {
  const double r = 100.0;
  for (double cut : {5.0, 8.0, 13.0}) {
    SCOPED_TRACE(cut);
    // The circle's top node at (0, 100); the square covers it from x = cut.
    const OutlinePath a = circle({0, 0}, r);
    const OutlinePath b = path_of(square(cut, -300, 600));
    const auto united = union_paths_robust(a, b, BoolOp::Union);
    ASSERT_TRUE(united);
    const std::vector<Contour> cs = finish_union_contours(*united);
    ASSERT_EQ(cs.size(), 1u);
    expect_integer_nodes(cs[0]);
    const std::vector<EditNode> nodes = contour_to_edit_nodes(cs[0]);
    bool top = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const EditNode& n = nodes[i];
      const double turn = turn_at(nodes, i);
      top = top || n.at() == Point{0, 100};
      if (turn < 20.0) {
        EXPECT_LE(turn, 0.5) << n.x << ", " << n.y;
      }
    }
    EXPECT_TRUE(top);
    // Every point of the outline on the circle or on the square's side.
    const OutlinePath got = path_of(cs[0]);
    for (const Polyline& line : flatten_outline(got, 0.05).polylines) {
      for (Point q : line) {
        const double to_circle = std::abs(length(q) - r);
        const double to_square =
            std::min({std::abs(q.x - cut), std::abs(q.x - cut - 600.0), std::abs(q.y + 300.0), std::abs(q.y - 300.0)});
        EXPECT_LT(std::min(to_circle, to_square), 0.75) << q.x << ", " << q.y;
      }
    }
  }
}

// A disc that pokes out of a stem's side by under a unit (a stroke's round
// end beside another's side, each fitted and rounded apart) leaves a bump
// on the united side: the side runs straight through it. A disc that pokes
// out by units is ink, and stays.
TEST(StraightenGrazedSides, ASideRunsStraightPastAGrazingEnd) {
  struct Case {
    double out;  // how far the disc passes the side
    bool straight;
  };
  const Case cases[] = {{0.3, true}, {0.6, true}, {0.9, true}, {3.0, false}, {6.0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.out);
    const double r = 36.0;
    const Point centre{54.0 - k.out + r, 380.37};
    std::vector<Contour> cs = {polygon({{54, 14}, {126, 14}, {126, 486}, {54, 486}})};
    for (const Contour& d : contours_from_path(circle(centre, r))) cs.push_back(d);
    cs.back().closed = true;
    ASSERT_TRUE(merge_pieces(cs));
    straighten_grazed_sides(cs, 1.0);
    ASSERT_EQ(cs.size(), 1u);
    expect_integer_nodes(cs[0]);
    int on_side = 0;
    double leftmost = 1e9;
    for (const ContourSegment& seg : contour_segments(cs[0])) {
      const BezierSegment& b = seg.curve;
      on_side += b.kind == SegmentKind::Line && b.start().x == 54 && b.end().x == 54;
      for (int t = 0; t <= 32; ++t) leftmost = std::min(leftmost, point_at(b, t / 32.0).x);
    }
    if (k.straight) {
      EXPECT_EQ(on_side, 1);
      EXPECT_EQ(leftmost, 54.0);
    } else {
      EXPECT_EQ(on_side, 2);  // above and below the disc
      EXPECT_LT(leftmost, 54.0 - k.out + 1.0);
    }
  }
}

// A union that cuts a curve short past a smooth node on whole units
// shortens that side's handle to a point between units: the node turns as
// it did before the cut, not more, and the cut curve stays on its course.
TEST(FinishUnionContours, ACutCurveKeepsItsNodeTurningAsBefore) {
  constexpr double deg = 180.0 / 3.14159265358979323846;
  // An arch's top, as a stroke's fit leaves it: the node at (279, 461)
  // turns by 0.31° between its handles.
  Contour arch;
  arch.closed = true;
  arch.nodes = {on(452, 200), on(452, 324), off(450, 439), off(383, 469), on(279, 461, NodeKind::Curve),
                off(209, 456), off(159, 425), on(124, 365, NodeKind::Curve), on(124, 200)};
  const BezierSegment cut_curve = BezierSegment::cubic({279, 461}, {209, 456}, {159, 425}, {124, 365});
  auto turn_at = [](const std::vector<EditNode>& nodes, Point at) {
    for (const EditNode& n : nodes) {
      if (n.at() == at && n.handle_in && n.handle_out) {
        const Point in = n.at() - *n.handle_in, out = *n.handle_out - n.at();
        return std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * deg;
      }
    }
    return 180.0;
  };
  const double before = turn_at(contour_to_edit_nodes(arch), {279, 461});
  ASSERT_NEAR(before, 0.31, 0.01);
  for (double x : {135.0, 142.0, 150.0, 165.0, 190.0, 215.0}) {
    SCOPED_TRACE(x);
    const auto united = union_paths_robust(path_of(arch), path_of(square(x - 400, 0, 400)), BoolOp::Union);
    ASSERT_TRUE(united);
    const std::vector<Contour> cs = finish_union_contours(*united);
    ASSERT_EQ(cs.size(), 1u);
    expect_integer_nodes(cs[0]);
    EXPECT_LE(turn_at(contour_to_edit_nodes(cs[0]), {279, 461}), before + 0.01);
    // What is left of the cut curve runs where it ran.
    for (const ContourSegment& seg : contour_segments(cs[0])) {
      if (seg.curve.kind == SegmentKind::Line || seg.curve.start() != Point{279, 461}) continue;
      for (int i = 0; i <= 32; ++i) {
        const Point q = point_at(seg.curve, i / 32.0);
        double near = 1e9;
        for (int j = 0; j < 400; ++j) {
          near = std::min(near, length(q - nearest_on_edge(q, point_at(cut_curve, j / 400.0),
                                                            point_at(cut_curve, (j + 1) / 400.0))));
        }
        EXPECT_LT(near, 1.0) << q.x << ", " << q.y;
      }
    }
  }
}

// A piece a few units long that a union cut from a curve, its handles
// rounded past each other, hooks back on itself: even where keeping flat
// curves is asked, it goes straight. Its handles no longer cross, and the
// other curves stay as they were.
TEST(CleanPolygon, AFlatCurveThatHooksGoesStraight) {
  // The inner shoulder of the sample's bold "n": the stem's side, then the
  // hooked piece (180, 317) to (184, 325), then the arch's inner curve.
  Contour c;
  c.closed = true;
  c.nodes = {on(180, 55), on(180, 317), off(181, 320), off(180, 318), on(184, 325, NodeKind::Curve),
             off(217, 383), off(265, 395), on(329, 388, NodeKind::Curve), on(329, 55)};
  auto crossing_handles = [](const Contour& k) {
    for (const ContourSegment& seg : contour_segments(k)) {
      if (seg.curve.kind != SegmentKind::Cubic) continue;
      const Point p0 = seg.curve.pts[0], p1 = seg.curve.pts[1], p2 = seg.curve.pts[2], p3 = seg.curve.pts[3];
      auto side = [](Point u, Point v, Point w) { return cross(v - u, w - u); };
      const double s1 = side(p0, p1, p2), s2 = side(p0, p1, p3), s3 = side(p2, p3, p0), s4 = side(p2, p3, p1);
      if (s1 * s2 < 0.0 && s3 * s4 < 0.0) return true;
    }
    return false;
  };
  ASSERT_TRUE(crossing_handles(c));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Contour k = c;
    clean_polygon(k, keep);
    EXPECT_FALSE(crossing_handles(k));
    int curves = 0;
    for (const ContourSegment& seg : contour_segments(k)) curves += seg.curve.kind != SegmentKind::Line;
    EXPECT_EQ(curves, 1);  // the arch's
  }
}

// A tapered stroke's tip curve meets its long side at a smooth node, the
// side a flat curve where whole units could not hold the node's handle in
// line with it. Made straight, the side has the handle set in line at the
// whole point nearest it, a cell beyond the lengths sought: from 14 units
// to 11 (a Crayon line at 175°) or from 12 to 14 (at 115°), bending the
// tip's curve by 0.7 to 0.8 unit. The curve keeps its course within half a
// unit, as far as rounding moves a node.
TEST(CleanPolygon, ATipsCurveKeepsItsCourseBesideAStraightenedSide) {
  struct Case {
    const char* name;
    Contour contour;
    Point from, to;  // the tip's curve
  };
  auto contour = [](std::initializer_list<Node> nodes) {
    Contour c;
    c.closed = true;
    c.nodes = nodes;
    return c;
  };
  constexpr NodeKind L = NodeKind::Line, C = NodeKind::Curve;
  const Case cases[] = {
      {"175°",
       contour({on(-9864, 1173, L), off(-9855, 1162), off(-9854, 1154), on(-9840, 1153, C), off(-9798, 1150),
                off(55, 288), on(82, 285, C), off(91, 284), off(96, 293), on(99, 298, C), on(102, 299, L),
                off(96, 307), off(94, 318), on(82, 319, C), on(-9840, 1187, L), off(-9851, 1188), off(-9856, 1181),
                on(-9861, 1174, C)}),
       {-9864, 1173},
       {-9840, 1153}},
      {"115°",
       contour({on(101, 298, C), on(101, 301, L), off(105, 308), off(113, 313), on(108, 324, C), off(83, 379),
                off(-11052, 24253), on(-11118, 24396, C), off(-11124, 24409), off(-11133, 24406),
                on(-11143, 24410, C), off(-11145, 24397), off(-11156, 24398), on(-11148, 24381, C),
                off(-11068, 24211), off(65, 336), on(77, 309, C), off(81, 300), off(93, 301)}),
       {101, 301},
       {108, 324}},
  };
  auto curve_of = [](const Contour& c, Point from, Point to) -> std::optional<BezierSegment> {
    for (const ContourSegment& seg : contour_segments(c)) {
      if (seg.curve.start() == from && seg.curve.end() == to) return seg.curve;
    }
    return std::nullopt;
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const std::optional<BezierSegment> was = curve_of(t.contour, t.from, t.to);
    ASSERT_TRUE(was);
    std::vector<Point> course;
    for (int k = 0; k <= 400; ++k) course.push_back(point_at(*was, k / 400.0));
    Contour k = t.contour;
    clean_polygon(k, true);
    const std::optional<BezierSegment> now = curve_of(k, t.from, t.to);
    ASSERT_TRUE(now);
    double worst = 0.0;
    for (int i = 0; i <= 400; ++i) {
      const Point p = point_at(*now, i / 400.0);
      double best = std::numeric_limits<double>::infinity();
      for (std::size_t j = 0; j + 1 < course.size(); ++j) {
        best = std::min(best, length(p - nearest_on_edge(p, course[j], course[j + 1])));
      }
      worst = std::max(worst, best);
    }
    EXPECT_LE(worst, 0.5);
  }
}

}  // namespace
}  // namespace path_toolkit_test
}  // namespace tv
