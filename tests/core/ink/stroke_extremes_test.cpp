// Strokes at the edges of what a brush is given: strokes of many nodes (a
// tablet's, a tracing's) are inked whole, widths of a unit or less still
// draw, and a stroke of one node is the same dot in a font of one master
// and in a font of two. Each is judged against the exact sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/arc_length.h"
#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/thin_stroke.h"
#include "core/model/contour_path.h"
#include "exact_sweep.h"
#include "ink_measures.h"
#include "strokes.h"

namespace tv {
namespace stroke_extremes_test {
namespace {

using test::node;
using test::open_contour;

// A straight stroke of `count` nodes two units apart.
Contour dense_line(int count) {
  std::vector<Node> n;
  for (int i = 0; i < count; ++i) n.push_back(node(100 + 2.0 * i, 300, i == 0 ? NodeKind::Move : NodeKind::Line));
  return open_contour(std::move(n));
}

// A sine of `count` line nodes a unit apart along x, as a tablet gives it,
// bending less tightly than the widest nib of the tests is round.
Contour dense_sine(int count) {
  std::vector<Node> n;
  for (int i = 0; i < count; ++i) {
    n.push_back(node(100 + i, 400 + 150 * std::sin(i / 150.0), i == 0 ? NodeKind::Move : NodeKind::Line));
  }
  return open_contour(std::move(n));
}

// The glyph of a font of two masters drawn with the same stroke, the second
// master's brush 1.6 times as wide.
Glyph two_masters(const Contour& stroke, const Brush& light) {
  Brush bold = light;
  bold.min *= 1.6;
  bold.max *= 1.6;
  Glyph g;
  g.name = "x";
  g.layers["light"] = test::inked({stroke}, light);
  g.layers["bold"] = test::inked({stroke}, bold);
  return g;
}

double filled_area(const std::vector<Contour>& contours) {
  double a = 0.0;
  for (const Contour& c : contours) a += test::area(c);
  return a;
}

TEST(StrokeExtremes, EveryNodeOfALongStrokeIsInked) {
  struct Case {
    const char* why;
    Contour stroke;
  };
  const Case cases[] = {{"600 nodes in a line", dense_line(600)}, {"2,000 nodes of a sine", dense_sine(2000)}};
  const Brush feutre = default_brushes()[0];
  const double limit = std::min(test::accuracy_of(feutre) / 2.0, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Layer layer = test::inked({c.stroke}, feutre);
    const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
    stroke_cache_clear();
    const std::vector<Contour> shown = ink_layer_full(layer, false).contours;
    const std::vector<Contour> built = ink_layer(layer).contours;
    EXPECT_LE(test::hausdorff_of_fill_to_ink(shown, ink), limit) << "display";
    EXPECT_LE(test::hausdorff_of_fill_to_ink(built, ink), limit) << "build, one master";
    const Glyph g = two_masters(c.stroke, feutre);
    for (const char* master : {"light", "bold"}) {
      const Layer& l = g.layers.at(master);
      const std::vector<Contour> got = ink_layer_for_font(g, l, 2).contours;
      EXPECT_LE(test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(l, 0.5)), limit)
          << "build, two masters: " << master;
    }
  }
}

// The layer's ink on the canvas and in a font of one master, from a cold cache.
std::vector<std::pair<const char*, std::vector<Contour>>> one_master_inks(const Layer& layer) {
  stroke_cache_clear();
  std::vector<std::pair<const char*, std::vector<Contour>>> out;
  out.emplace_back("display", ink_layer_full(layer, false).contours);
  out.emplace_back("one master", ink_layer(layer).contours);
  return out;
}

// Whether every node and handle lies on whole units, as the font holds them.
bool on_whole_units(const std::vector<Contour>& contours) {
  for (const Contour& c : contours) {
    for (const Node& n : c.nodes) {
      if (n.x != std::round(n.x) || n.y != std::round(n.y)) return false;
    }
  }
  return true;
}

// A width below a unit counts as a unit. On the canvas and in a font of one
// master every stroke of it is a band of a unit's width on whole units,
// whole and on the nib's sweep: a dot (which the speck filter dropped), a
// diagonal (whose end the clean-up drew into a point), a line crossing an S
// (whose sides the rounding set two units apart) and the S alone. A nib of
// exactly a unit and a half, the widest the thin bands draw, is drawn so
// too.
TEST(StrokeExtremes, WidthsOfAUnitOrLessAreDrawn) {
  const std::pair<const char*, std::vector<Contour>> drawings[] = {
      {"dot", {open_contour({node(300, 300, NodeKind::Move)})}},
      {"diagonal", {test::line_stroke(100, 100, 400, 350)}},
      {"line crossing an S", {test::s_stroke(), test::line_stroke(40, 250, 460, 450)}},
      {"S", {test::s_stroke()}},
  };
  for (double width : {0.5, 1.0, 0.0, -5.0, thin_nib_width}) {
    Brush b = default_brushes()[0];
    b.min = b.max = width;
    for (const auto& [what, strokes] : drawings) {
      const Layer layer = test::inked(strokes, b);
      const test::ExactInk ink = test::exact_layer_ink(layer, 0.25);
      const double swept = test::ink_area(ink);
      for (const auto& [path, got] : one_master_inks(layer)) {
        SCOPED_TRACE(std::string(path) + ", width " + std::to_string(width) + ", " + what);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(test::fill_area(got, ink), swept, 0.25 * swept);
        EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), 1.5);
        EXPECT_TRUE(on_whole_units(got));
      }
    }
  }
}

// Whole units hold a band of one unit only at a few widths for a given
// angle (at 45° a multiple of 0.707, at 60° of 0.5): lines of a unit at
// every angle, from nodes on and off whole units, keep their area within a
// quarter and their sides within a unit and a half of the sweep.
TEST(StrokeExtremes, AUnitWideLineKeepsItsWidthAtEveryAngle) {
  Brush b = default_brushes()[0];
  b.min = b.max = 1.0;
  constexpr double pi = 3.14159265358979323846;
  for (const Point from : {Point{100.0, 100.0}, Point{100.3, 100.7}}) {
    for (int degrees = 0; degrees <= 180; degrees += 15) {
      const double a = degrees * pi / 180.0;
      const Layer layer = test::inked({test::line_stroke(from.x, from.y, from.x + 90.0 * std::cos(a),
                                                         from.y + 90.0 * std::sin(a))}, b);
      const test::ExactInk ink = test::exact_layer_ink(layer, 0.25);
      const double swept = test::ink_area(ink);
      for (const auto& [path, got] : one_master_inks(layer)) {
        SCOPED_TRACE(std::string(path) + ", " + std::to_string(degrees) + "° from " + std::to_string(from.x));
        EXPECT_NEAR(test::fill_area(got, ink), swept, 0.25 * swept);
        EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), 1.5);
      }
    }
  }
}

// The rest of what a thin nib draws, on the canvas and in a font of one
// master: a corner (each side's run reaches past it, so that the disc's
// round outside is inked), a zigzag of corners, cut ends (along the cut
// line, not beyond it), a circle that comes back to its start, a thin
// stroke across a broad one, a near-upright hairline crossed by another
// (its sides lean by a unit: snapped upright they stood two units apart),
// and the dot of a nib a little wider than a unit (a diamond: whole units
// hold nothing nearer a disc of 1.4), and a tablet's stroke of many short
// lines.
TEST(StrokeExtremes, AThinNibKeepsItsCornersCutsAndDots) {
  Brush thin = default_brushes()[0];
  thin.min = thin.max = 1.0;
  Brush wider = thin;
  wider.min = wider.max = 1.4;
  std::vector<Node> zig;
  for (int i = 0; i < 8; ++i) zig.push_back(node(100 + 20 * i, 100 + (i % 2) * 30, i == 0 ? NodeKind::Move : NodeKind::Line));
  struct Case {
    const char* what;
    Layer layer;
    double area_share;
  };
  Layer across = test::inked({test::line_stroke(100, 300, 500, 300)}, default_brushes()[0]);
  Contour hairline = test::line_stroke(300, 100, 330, 500);
  hairline.ink = thin;
  across.contours.push_back(hairline);
  const Case cases[] = {
      {"V", test::inked({open_contour({node(100, 500, NodeKind::Move), node(250, 100, NodeKind::Line),
                                      node(400, 500, NodeKind::Line)})}, thin), 0.25},
      {"zigzag", test::inked({open_contour(zig)}, thin), 0.25},
      {"cut ends", test::inked({open_contour({node(100, 300, NodeKind::Move, {}, 30.0),
                                             node(400, 300, NodeKind::Line, {}, 150.0)})}, thin), 0.25},
      {"circle", test::inked({test::circle_spine({300, 300}, 150)}, thin), 0.25},
      {"hairline across a broad stroke", across, 0.05},
      {"near-upright hairline crossed",
       test::inked({test::line_stroke(100, 100, 101, 400), test::line_stroke(50, 200, 150, 210)}, thin), 0.25},
      {"dot of 1.4", test::inked({open_contour({node(300, 300, NodeKind::Move)})}, wider), 0.3},
      {"tablet sine of 600 nodes", test::inked({dense_sine(600)}, thin), 0.25},
  };
  for (const Case& c : cases) {
    const test::ExactInk ink = test::exact_layer_ink(c.layer, 0.25);
    const double swept = test::ink_area(ink);
    for (const auto& [path, got] : one_master_inks(c.layer)) {
      SCOPED_TRACE(std::string(path) + ", " + c.what);
      ASSERT_FALSE(got.empty());
      EXPECT_NEAR(test::fill_area(got, ink), swept, c.area_share * swept);
      EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), 1.5);
      EXPECT_TRUE(on_whole_units(got));
    }
  }
}

// In a font of two masters, where each master is the plain expansion of
// its strokes, a width of a unit or less still draws something near the
// sweep (half a unit either side at most, all along).
TEST(StrokeExtremes, WidthsOfAUnitOrLessAreBuiltForTwoMasters) {
  const Contour spines[] = {test::line_stroke(100, 100, 400, 100), test::line_stroke(100, 100, 400, 350),
                            test::open_contour({node(100, 100, NodeKind::Move), node(100, 400, NodeKind::Off),
                                                node(200, 500, NodeKind::Off), node(500, 500, NodeKind::Curve)})};
  for (double width : {0.5, 1.0, 1.4, thin_nib_width, -3.0}) {
    Brush b = default_brushes()[0];
    b.min = b.max = width;
    for (const Contour& spine : spines) {
      SCOPED_TRACE("width " + std::to_string(width) + ", " + std::to_string(spine.nodes.size()) + " nodes");
      const Layer layer = test::inked({spine}, b);
      const test::ExactInk ink = test::exact_layer_ink(layer, 0.25);
      const double swept = test::ink_area(ink);
      double length = 0.0;
      for (const ContourSegment& seg : contour_segments(spine)) length += arc_length(seg.curve, 0.01);
      Glyph g;
      g.name = "x";
      g.layers["a"] = layer;
      g.layers["b"] = layer;
      const std::vector<Contour> got = ink_layer_for_font(g, g.layers.at("a"), 2).contours;
      ASSERT_FALSE(got.empty());
      const double a = filled_area(got);
      EXPECT_GT(a, 0.0);
      EXPECT_NEAR(a, swept, length + 10.0);
      for (const Contour& c : got) EXPECT_GT(std::abs(test::area(c)), 2.0) << "a contour of no area";
      EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), 1.5);
    }
  }
}

// A straight stroke of `count` nodes evenly spread over a length `past`
// units beyond a whole number of the brush's steps (about two units a node):
// with 3 the end lies within a quarter step of the last step's sample.
Contour dense_line_past_steps(int count, const Brush& b, double past, double nodes_apart = 2.0) {
  const double step = test::step_of(b);
  const double length = std::round(nodes_apart * (count - 1) / step) * step + past;
  std::vector<Node> n;
  for (int i = 0; i < count; ++i) {
    n.push_back(node(100 + length * i / (count - 1), 300, i == 0 ? NodeKind::Move : NodeKind::Line));
  }
  return open_contour(std::move(n));
}

TEST(StrokeExtremes, AStrokeOfManySamplesReachesItsLastNode) {
  const Brush feutre = default_brushes()[0];
  const double limit = std::min(test::accuracy_of(feutre) / 2.0, 2.0);
  struct Case {
    int count;
    double past, apart;
  };
  // A tablet's dwell: thousands of nodes within a few units.
  const Case cases[] = {{2100, 3.0, 2.0}, {5000, 3.0, 2.0}, {2100, 12.0, 2.0}, {2100, 4.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " nodes, " + std::to_string(c.past) + " past the steps");
    const Contour stroke = dense_line_past_steps(c.count, feutre, c.past, c.apart);
    const Layer layer = test::inked({stroke}, feutre);
    const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
    for (const auto& [what, got] : one_master_inks(layer)) {
      SCOPED_TRACE(what);
      EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), limit);
      // The round end is the nib's half circle about the last node.
      double right = -1e9;
      for (const Contour& c : got) {
        OutlinePath path;
        append_contour_path(c, path);
        if (const std::optional<Box> box = path_bounds(path)) right = std::max(right, box->x1);
      }
      EXPECT_NEAR(right, stroke.nodes.back().x + 0.5 * feutre.max, limit);
    }
  }
}

// The sweep of a round nib of even pressure along a straight line, from
// the brush's own law: discs of the full width narrowed within `taper` of
// either end (to no less than 8 % of it, and no less than a unit), whose
// union's edge lies at height Y(x) = max over s of √(ρ(s)² − (x − s)²)
// across the line. Away from the ends the edge is the straight line at
// half the width, which makes a stroke of 26,600 units cheap to judge.
class StraightSweep {
 public:
  StraightSweep(Point a, Point b, const Brush& brush) : from_(a) {
    length_ = length(b - a);
    along_ = (b - a) * (1.0 / length_);
    width_ = test::nib_width(brush, 1.0);
    taper_ = brush.taper;
    // The edge about each end, finely: where the taper and the round end are.
    for (int end = 0; end < 2; ++end) {
      const double lo = end == 0 ? -width_ : length_ - reach() - 2.0 * width_;
      const double hi = end == 0 ? reach() + 2.0 * width_ : length_ + width_;
      for (double x = lo; x <= hi; x += 0.1) {
        const double y = height(x);
        if (y > 0.0) {
          for (double sign : {1.0, -1.0}) ends_.push_back({x, sign * y});
        }
      }
    }
    std::sort(ends_.begin(), ends_.end(), [](Point p, Point q) { return p.x < q.x; });
  }
  // The farther of the distances from the outline's edge to the sweep's and
  // back, the outline one contour.
  double off(const Contour& outline) const {
    std::vector<Point> ours;  // in the line's frame: along it, across it
    for (const ContourSegment& seg : contour_segments(outline)) {
      const double l = length(seg.curve.end() - seg.curve.start()) + 1.0;
      const int steps = std::max(4, static_cast<int>(std::ceil(l / 0.1)));
      for (int k = 0; k < steps; ++k) ours.push_back(local(point_at(seg.curve, static_cast<double>(k) / steps)));
    }
    double worst = 0.0;
    // Ours to the sweep's edge.
    for (const Point& p : ours) worst = std::max(worst, to_edge(p));
    // The sweep's edge to ours: our points by their side of the line and
    // their place along it, a unit to a bucket. A miss of more than 3 units
    // is counted as 3.
    const std::size_t buckets = static_cast<std::size_t>(length_ + 2.0 * width_) + 8;
    std::vector<std::vector<Point>> by_x(2 * buckets);
    auto bucket = [&](Point p, long shift, bool below) {
      const long b = static_cast<long>(std::floor(p.x + width_ + 2.0)) + shift;
      return b < 0 || b >= static_cast<long>(buckets) ? -1 : b + (below ? static_cast<long>(buckets) : 0);
    };
    for (const Point& p : ours) {
      if (const long b = bucket(p, 0, p.y < 0.0); b >= 0) by_x[static_cast<std::size_t>(b)].push_back(p);
    }
    auto to_ours = [&](Point q) {
      double best = 9.0;
      for (const bool below : {false, true}) {
        // Near the line (an end's tip) both sides are looked at.
        if (std::abs(q.y) > 3.0 && below != (q.y < 0.0)) continue;
        for (long shift = -3; shift <= 3; ++shift) {
          const long b = bucket(q, shift, below);
          if (b < 0) continue;
          for (const Point& p : by_x[static_cast<std::size_t>(b)]) best = std::min(best, dot(p - q, p - q));
        }
      }
      return std::sqrt(best);
    };
    for (const Point& q : ends_) worst = std::max(worst, to_ours(q));
    for (double x = reach(); x <= length_ - reach(); x += 0.5) {
      for (double sign : {1.0, -1.0}) worst = std::max(worst, to_ours({x, sign * width_ / 2.0}));
    }
    return worst;
  }

 private:
  double reach() const { return taper_ + width_; }
  double radius(double s) const {
    const double f = taper_ > 0.0 ? std::clamp(std::min(s, length_ - s) / taper_, 0.08, 1.0) : 1.0;
    return std::max(width_ * f, 1.0) / 2.0;
  }
  double height(double x) const {
    double most = 0.0;
    const double lo = std::max(0.0, x - width_), hi = std::min(length_, x + width_);
    for (double s = lo; s <= hi + 1e-9; s += 0.05) {
      const double r = radius(s), d = x - s;
      if (std::abs(d) < r) most = std::max(most, std::sqrt(r * r - d * d));
    }
    return most;
  }
  Point local(Point p) const { return {dot(p - from_, along_), cross(along_, p - from_)}; }
  double to_edge(Point p) const {
    if (p.x > reach() + width_ && p.x < length_ - reach() - width_) return std::abs(std::abs(p.y) - width_ / 2.0);
    // Only edge points within 4 units along: a miss of more is a miss.
    double best = 4.0;
    auto q = std::lower_bound(ends_.begin(), ends_.end(), p.x - 4.0, [](Point e, double x) { return e.x < x; });
    for (; q != ends_.end() && q->x <= p.x + 4.0; ++q) best = std::min(best, length(p - *q));
    return best;
  }
  Point from_, along_;
  double length_ = 0.0, width_ = 0.0, taper_ = 0.0;
  std::vector<Point> ends_;
};

// The straight sweep agrees with the exact sweep, which samples the spine
// and sweeps every nib between samples.
TEST(StrokeExtremes, TheStraightSweepIsTheExactSweep) {
  const Brush crayon = default_brushes()[1];
  const Contour stroke = test::line_stroke(100, 300, 517, 512);
  const Layer layer = test::inked({stroke}, crayon);
  stroke_cache_clear();
  const std::vector<Contour> got = ink_layer(layer).contours;
  ASSERT_EQ(got.size(), 1u);
  const double exact = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(layer, 0.25));
  const double straight = StraightSweep({100, 300}, {517, 512}, crayon).off(got.front());
  EXPECT_NEAR(straight, exact, 0.2);
  // An outline moved by 3 units across its line is 3 units off.
  Contour moved = got.front();
  const double a = std::atan2(212.0, 417.0);
  for (Node& n : moved.nodes) {
    n.x -= 3.0 * std::sin(a);
    n.y += 3.0 * std::cos(a);
  }
  const double moved_off = StraightSweep({100, 300}, {517, 512}, crayon).off(moved);
  EXPECT_GE(moved_off, 2.9);
  EXPECT_LE(moved_off, 3.0 + exact + 0.2);
}

// A straight Crayon stroke thousands of units long, at angles whole units
// hold its round ends' handles only about a degree off its sides: each side,
// made a flat curve to meet its ends smoothly, took a handle a third of the
// way along it in line with the end's, 6 to 13 units off its line at 10,000
// units. The sides keep to their lines, the whole outline to the sweep,
// judged against the straight sweep (the exact one took 6 s for three).
// At 175°, and at 115° 26,600 units long, the tapered tip's curve was 1.7
// units off: the handle it meets its side with, slid along the side to a
// whole point, came out 5 to 6 units shorter or longer than the fit's.
TEST(StrokeExtremes, LongStraightSidesStayStraight) {
  const Brush crayon = default_brushes()[1];
  const double limit = std::min(test::accuracy_of(crayon) / 2.0, 2.0);
  constexpr double pi = 3.14159265358979323846;
  for (const double length : {2000.0, 10000.0, 26600.0}) {
    for (const double degrees : {25.0, 43.0, 109.0, 115.0, 160.0, 175.0}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(length)) + " units at " + std::to_string(static_cast<int>(degrees)) + "°");
      const double a = degrees * pi / 180.0;
      const Point from{100, 300}, to{std::round(100 + length * std::cos(a)), std::round(300 + length * std::sin(a))};
      const Layer layer = test::inked({test::line_stroke(from.x, from.y, to.x, to.y)}, crayon);
      stroke_cache_clear();
      const std::vector<Contour> got = ink_layer(layer).contours;
      ASSERT_EQ(got.size(), 1u);
      EXPECT_LE(StraightSweep(from, to, crayon).off(got.front()), limit);
    }
  }
}

// Cut ends that lean towards each other on a stroke shorter than its nib
// is wide: the ink past either cut line goes, as the sweep cuts it, for a
// round nib and for the broad ones, on the canvas and in a font of one
// master.
TEST(StrokeExtremes, CutsThatLeanTogetherBothCut) {
  for (const Brush& b : {default_brushes()[0], default_brushes()[4], default_brushes()[5]}) {
    for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
      SCOPED_TRACE(b.name + ", cuts " + std::to_string(start) + "° and " + std::to_string(end) + "°");
      const Contour stroke =
          open_contour({node(270, 300, NodeKind::Move, {}, start), node(330, 300, NodeKind::Line, {}, end)});
      const Layer layer = test::inked({stroke}, b);
      const test::ExactInk ink = test::exact_layer_ink(layer, 0.25);
      const double limit = std::max(std::min(test::accuracy_of(b) / 2.0, 2.0), 1.0);
      for (const auto& [what, got] : one_master_inks(layer)) {
        SCOPED_TRACE(what);
        EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), limit);
        EXPECT_LE(test::mismatch_area(got, ink), 0.02 * test::ink_area(ink));
      }
    }
  }
}

// A stroke of one node is the nib set down, the same in the font of one
// master and in that of two: a disc for a round nib, the nib's rectangle
// for a broad one.
TEST(StrokeExtremes, AOneNodeStrokeIsTheSameDotInEveryPath) {
  for (const Brush& b : default_brushes()) {
    SCOPED_TRACE(b.name);
    const Contour dot = test::open_contour({node(300, 300, NodeKind::Move)});
    const Layer layer = test::inked({dot}, b);
    const test::ExactInk ink = test::exact_layer_ink(layer, 0.25);
    const double limit = std::min(test::accuracy_of(b) / 2.0, 2.0);
    stroke_cache_clear();
    const std::vector<Contour> one = ink_layer(layer).contours;
    const Glyph g = two_masters(dot, b);
    const std::vector<Contour> two = ink_layer_for_font(g, g.layers.at("light"), 2).contours;
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_LE(test::hausdorff_of_fill_to_ink(one, ink), limit) << "one master";
    EXPECT_LE(test::hausdorff_of_fill_to_ink(two, ink), limit) << "two masters";
    EXPECT_NEAR(filled_area(one), filled_area(two), 0.05 * test::ink_area(ink));
    // A broad nib's corners are corners in both.
    const test::OutlineFigures f1 = test::measure_outline(one), f2 = test::measure_outline(two);
    if (b.nib == Nib::Broad) {
      EXPECT_EQ(f1.on_curve, 4);
      EXPECT_EQ(f2.on_curve, 4);
    } else {
      EXPECT_GT(f1.curves, 0);
      EXPECT_GT(f2.curves, 0);
    }
  }
}

}  // namespace
}  // namespace stroke_extremes_test
}  // namespace tv
