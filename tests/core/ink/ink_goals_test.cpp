// What an inked outline must be on every ordinary spine: curves with few
// nodes, within half the brush's accuracy (and 2 units) of the exact sweep,
// and smooth where it is meant to be smooth. The pieces are made here from
// the exact nib, so that each row judges the fit and its rounding alone.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "core/geom/bezier.h"
#include "core/ink/ink.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/stroke_cache.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace ink_goals_test {
namespace {

struct Row {
  test::OutlineFigures figures;
  double off = 0.0;
  double limit = 0.0;
  int allowed = 0;
  int ring_limit = 0;  // segments a closed stroke's ring may take
};

// Engine: the display's ink of the layer as a whole; Build: what the build
// of a one-master font writes, fitted in optimising mode.
enum class Pieces { Exact, Engine, Build };

std::vector<Contour> outline_of(const Brush& b, const test::Spine& sp, Pieces pieces) {
  if (pieces != Pieces::Exact) {
    stroke_cache_clear();
    const Layer layer = test::inked({sp.stroke}, b);
    return pieces == Pieces::Build ? ink_layer(layer).contours : ink_layer_full(layer, false).contours;
  }
  return fit_silhouette(test::exact_stroke_pieces(sp.stroke, b, 4.0), false, {}, test::step_of(b),
                        test::thickness_of(b));
}

Row judge(const Brush& b, const test::Spine& sp, bool against_sweep = true, Pieces pieces = Pieces::Exact) {
  const std::vector<Contour> got = outline_of(b, sp, pieces);
  Row r;
  r.figures = test::measure_outline(got);
  if (against_sweep) r.off = test::hausdorff_to_ink(got, test::exact_stroke_ink(sp.stroke, b, 0.5));
  r.limit = std::min(test::accuracy_of(b) / 2.0, 2.0);
  r.allowed = 2 * sp.designer_nodes(b) + 2 * test::tip_segments(b, sp);
  r.ring_limit = 4 + test::tip_segments(b, sp);
  std::printf("%-16s %-8s nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f)  kink %5.2f°  ring %2d (max %d)%s\n",
              b.name.c_str(), sp.name.c_str(), r.figures.on_curve, r.allowed, r.figures.curves, r.off, r.limit,
              r.figures.worst_kink, r.figures.most_segments_in_a_ring, r.ring_limit,
              against_sweep ? "" : "  (not measured against the sweep)");
  return r;
}

TEST(InkGoals, FirstPresetMeetsEveryGoalOnEverySpine) {
  const Brush b = default_brushes()[0];  // "Feutre", accuracy 5.6
  for (const test::Spine& sp : test::ordinary_spines()) {
    SCOPED_TRACE(sp.name);
    const Row r = judge(b, sp);
    EXPECT_GT(r.figures.curves, 0);
    EXPECT_LE(r.figures.on_curve, r.allowed);
    EXPECT_LE(r.off, r.limit);
    EXPECT_LE(r.figures.worst_kink, 0.5);
    if (sp.name == "circle") {
      EXPECT_LE(r.figures.most_segments_in_a_ring, r.ring_limit);
    }
  }
}

// The same goals on the pieces the engine builds from its nib polygons and
// its sampled spine: the sampling and the polygons must not spend the
// outline's share of the accuracy. Both the display's fit and the build's
// are held to them.
class InkGoalsOnNibPieces : public ::testing::TestWithParam<Pieces> {};

TEST_P(InkGoalsOnNibPieces, PresetsMeetEveryGoalOnTheirOwnNibPieces) {
  // Rows that do not meet the goals yet, left out by name (their figures
  // are printed by bench/ink).
  const std::set<std::string> missed = {};
  // The build's rows judge the optimised fit, however slow the machine:
  // a worker that missed its time would leave this thread to subdivision.
  struct Patience {
    Patience() { set_silhouette_fit_seam({&fit_curves, std::chrono::seconds(60)}); }
    ~Patience() { set_silhouette_fit_seam({}); }
  } patience;

  for (const Brush& b : default_brushes()) {
    for (const test::Spine& sp : test::ordinary_spines()) {
      if (missed.count(b.name + "/" + sp.name) != 0) continue;
      SCOPED_TRACE(b.name + "/" + sp.name);
      const Row r = judge(b, sp, true, GetParam());
      ASSERT_TRUE(optimised_fit_allowed);
      // A straight stroke of a broad nib is a polygon by right.
      if (b.nib == Nib::Round || (sp.name != "line" && sp.name != "n stem")) {
        EXPECT_GT(r.figures.curves, 0);
      }
      EXPECT_LE(r.figures.on_curve, r.allowed);
      EXPECT_LE(r.off, r.limit);
      EXPECT_LE(r.figures.worst_kink, 0.5);
      if (sp.name == "circle" && b.nib == Nib::Round) {
        EXPECT_LE(r.figures.most_segments_in_a_ring, r.ring_limit);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(InkGoals, InkGoalsOnNibPieces, ::testing::Values(Pieces::Engine, Pieces::Build),
                         [](const ::testing::TestParamInfo<Pieces>& info) {
                           return info.param == Pieces::Build ? std::string("Build") : std::string("Display");
                         });

// Rows added to the table after the last round: the Crayon arc whose build
// bent a side by 2.5° where a flat curve was made a line, and a straight
// stroke of 600 nodes (a tablet's), which was cut at its 512th.
TEST_P(InkGoalsOnNibPieces, TheLaterRowsMeetEveryGoal) {
  struct Patience {
    Patience() { set_silhouette_fit_seam({&fit_curves, std::chrono::seconds(60)}); }
    ~Patience() { set_silhouette_fit_seam({}); }
  } patience;
  std::vector<Node> dense;
  for (int i = 0; i < 600; ++i) dense.push_back(test::node(60 + 1.5 * i, 300, i == 0 ? NodeKind::Move : NodeKind::Line));
  struct Later {
    test::Spine spine;
    std::vector<Brush> brushes;
  };
  const Later rows[] = {
      {{"Crayon arc",
        test::open_contour({test::node(120, 120, NodeKind::Move), test::node(120, 330, NodeKind::Off),
                            test::node(260, 520, NodeKind::Off), test::node(540, 540, NodeKind::Curve)}),
        [](const Brush&) { return 8; }},
       {default_brushes()[1]}},
      {{"600 nodes", test::open_contour(std::move(dense)), [](const Brush&) { return 6; }}, default_brushes()},
  };
  for (const Later& row : rows) {
    for (const Brush& b : row.brushes) {
      SCOPED_TRACE(b.name + "/" + row.spine.name);
      const Row r = judge(b, row.spine, true, GetParam());
      EXPECT_LE(r.figures.on_curve, r.allowed);
      EXPECT_LE(r.off, r.limit);
      EXPECT_LE(r.figures.worst_kink, 0.5);
    }
  }
}

// A round nib that narrows by a unit of radius or more for each unit it
// moves hides its taper inside its ends, and one that narrows a little less
// leaves short flanks: a straight stroke is then drawn as the nib's full
// width from one end of its taper to the other, each side one line that
// long, and within the goals of the sweep.
TEST_P(InkGoalsOnNibPieces, AHiddenOrShortTaperLeavesAStraightStrokeItsLines) {
  struct Patience {
    Patience() { set_silhouette_fit_seam({&fit_curves, std::chrono::seconds(60)}); }
    ~Patience() { set_silhouette_fit_seam({}); }
  } patience;
  Brush wide = default_brushes()[0];  // "Feutre": a radius of 36
  wide.taper = 30.0;
  // "Pointe souple": a radius of 47.5, taper 40; "Crayon": 17 and 20, a
  // flank of 10 units.
  const Brush brushes[] = {default_brushes()[3], wide, default_brushes()[1]};
  const test::Spine spines[] = {
      {"stem", test::n_bold_stem(), [](const Brush&) { return 6; }},
      {"slant", test::line_stroke(100, 100, 500, 400), [](const Brush&) { return 6; }},
      {"three nodes",
       test::open_contour({test::node(100, 500, NodeKind::Move), test::node(300, 500, NodeKind::Line),
                           test::node(600, 500, NodeKind::Line)}),
       [](const Brush&) { return 6; }},
  };
  for (const Brush& b : brushes) {
    for (const test::Spine& sp : spines) {
      SCOPED_TRACE(b.name + "/" + sp.name);
      const Row r = judge(b, sp, true, GetParam());
      EXPECT_LE(r.figures.on_curve, r.allowed);
      EXPECT_LE(r.off, r.limit);
      EXPECT_LE(r.figures.worst_kink, 0.5);
      const Contour& s = sp.stroke;
      const double spine = length(Point{s.nodes.back().x - s.nodes.front().x, s.nodes.back().y - s.nodes.front().y});
      stroke_cache_clear();
      const Layer layer = test::inked({s}, b);
      const std::vector<Contour> got =
          GetParam() == Pieces::Build ? ink_layer(layer).contours : ink_layer_full(layer, false).contours;
      int sides = 0;
      for (const Contour& c : got) {
        for (const ContourSegment& seg : contour_segments(c)) {
          const double side = length(seg.curve.end() - seg.curve.start());
          sides += seg.curve.kind == SegmentKind::Line && side > spine - 2.0 * b.taper - 2.0;
        }
      }
      EXPECT_EQ(sides, 2);
    }
  }
}

// Strokes drawn together, as one outline: melted junctions (a T, an X),
// where the tapered tips of one stroke lie in the other's melt, and the
// sample's "n" at both weights, every preset, against the exact sweep of
// the layer closed by the melt radius.
TEST_P(InkGoalsOnNibPieces, JunctionsAndTheSampleNMeetEveryGoal) {
  struct Patience {
    Patience() { set_silhouette_fit_seam({&fit_curves, std::chrono::seconds(60)}); }
    ~Patience() { set_silhouette_fit_seam({}); }
  } patience;
  // Rows whose distance to the sweep misses the goal yet, named (bench/ink
  // prints their figures); their nodes, curves and turns are still judged.
  const std::set<std::string> far_off = {
      "Build:Pinceau/X melt 1.0",
      "Display:Pinceau/X melt 1.0",
  };
  const std::string mode = GetParam() == Pieces::Build ? "Build:" : "Display:";
  for (const Brush& preset : default_brushes()) {
    for (const test::Drawing& d : test::junction_drawings()) {
      const bool judge_off = far_off.count(mode + preset.name + "/" + d.name) == 0;
      SCOPED_TRACE(preset.name + "/" + d.name);
      const Layer layer = test::drawn(d, preset);
      stroke_cache_clear();
      const std::vector<Contour> got =
          GetParam() == Pieces::Build ? ink_layer(layer).contours : ink_layer_full(layer, false).contours;
      ASSERT_TRUE(optimised_fit_allowed);
      const test::OutlineFigures f = test::measure_outline(got);
      Point where{};
      const double off = test::hausdorff_to_ink(got, test::exact_layer_ink(layer, 0.5), &where);
      const double limit = std::min(test::accuracy_of(preset) / 2.0, 2.0);
      const int allowed = 2 * test::designer_count(d, preset);
      std::printf("%-16s %-10s nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f) at (%.0f, %.0f)  kink %5.2f°\n",
                  preset.name.c_str(), d.name.c_str(), f.on_curve, allowed, f.curves, off, limit, where.x, where.y,
                  f.worst_kink);
      EXPECT_GT(f.curves, 0);
      EXPECT_LE(f.on_curve, allowed);
      if (judge_off) {
        EXPECT_LE(off, limit);
      }
      EXPECT_LE(f.worst_kink, 0.5);
    }
  }
}

// An X whose strokes cross at other angles than the table's, melted. Where
// the melt cuts a side short, rounding once slid a round end's handle along
// itself to lie in line with it, swelling the end by up to 2 units past the
// sweep (Feutre at 33°: 2.25 off). Where the melt bridges two flat nib ends,
// the arc once left from a few units along each end, with the end's own
// direction, and filled the notch 20 units past the melt's disc (Marqueur
// plat at full melt).
TEST_P(InkGoalsOnNibPieces, MeltedCrossingsAtOtherAnglesKeepTheirEnds) {
  struct Patience {
    Patience() { set_silhouette_fit_seam({&fit_curves, std::chrono::seconds(60)}); }
    ~Patience() { set_silhouette_fit_seam({}); }
  } patience;
  struct Case {
    std::size_t preset;
    double melt;
    double degrees;  // the first stroke's direction; the second is its mirror
  };
  const Case cases[] = {{0, 0.5, 33}, {0, 0.5, 72}, {4, 0.3, 20}, {5, 0.3, 46}, {5, 1.0, 33}, {4, 0.5, 85}};
  for (const Case& c : cases) {
    const Brush preset = default_brushes()[c.preset];
    SCOPED_TRACE(preset.name + " at " + std::to_string(static_cast<int>(c.degrees)) + "°");
    const test::Drawing d = test::crossing_at(c.degrees, c.melt);
    const Layer layer = test::drawn(d, preset);
    stroke_cache_clear();
    const std::vector<Contour> got =
        GetParam() == Pieces::Build ? ink_layer(layer).contours : ink_layer_full(layer, false).contours;
    const test::OutlineFigures f = test::measure_outline(got);
    const double off = test::hausdorff_to_ink(got, test::exact_layer_ink(layer, 0.5));
    EXPECT_LE(f.on_curve, 2 * test::designer_count(d, preset));
    EXPECT_LE(off, std::min(test::accuracy_of(preset) / 2.0, 2.0));
    EXPECT_LE(f.worst_kink, 0.5);
  }
}

// A tapered straight stroke at an odd angle: each flank is a line whose
// direction whole units hold only with a long vector ((10, 9) at 42°),
// while the tip's round end meets it with a handle of a few units. The
// flank may bend a fraction of a unit near the tip, but the node stays
// smooth, and the outline within the goals against the exact sweep.
TEST_P(InkGoalsOnNibPieces, TaperedStrokesAtOddAnglesKeepTheirTipsSmooth) {
  struct Case {
    std::string brush;
    double degrees;  // the stroke's direction
  };
  const Case cases[] = {{"Crayon", 3},         {"Crayon", 15},        {"Crayon", 57},        {"Crayon", 69},
                        {"Crayon", 87},        {"Crayon", 123},       {"Crayon", 177},       {"Pointe souple", 3},
                        {"Pointe souple", 42}, {"Pointe souple", 57}, {"Pointe souple", 69}, {"Pointe souple", 123}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brush + " at " + std::to_string(static_cast<int>(c.degrees)) + "°");
    std::optional<Brush> b;
    for (const Brush& preset : default_brushes()) {
      if (preset.name == c.brush) b = preset;
    }
    ASSERT_TRUE(b && b->taper > 0.0);
    const double a = c.degrees * 3.14159265358979323846 / 180.0;
    const test::Spine sp{"tapered line",
                         test::line_stroke(std::round(300 - 200 * std::cos(a)), std::round(300 - 200 * std::sin(a)),
                                           std::round(300 + 200 * std::cos(a)), std::round(300 + 200 * std::sin(a))),
                         [](const Brush&) { return 6; }};
    const Row r = judge(*b, sp, true, GetParam());
    EXPECT_LE(r.figures.on_curve, r.allowed);
    EXPECT_LE(r.off, r.limit);
    EXPECT_LE(r.figures.worst_kink, 0.5);
  }
}

// Where a contour crosses itself, judged apart from the engine: every
// segment flattened finely, and every pair of edges that do not share an end
// tested for a proper crossing. None when it does not.
std::optional<Point> self_crossing(const Contour& c) {
  std::vector<Point> pts;
  for (const ContourSegment& s : contour_segments(c)) {
    const int steps = s.curve.kind == SegmentKind::Line ? 1 : 200;
    if (pts.empty()) pts.push_back(point_at(s.curve, 0.0));
    for (int k = 1; k <= steps; ++k) pts.push_back(point_at(s.curve, k / static_cast<double>(steps)));
  }
  if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  const std::size_t n = pts.size();
  auto side = [](Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = pts[i], b = pts[(i + 1) % n];
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j + 1 == n) continue;  // the edge that closes the contour meets the first
      const Point p = pts[j], q = pts[(j + 1) % n];
      const double s1 = side(a, b, p), s2 = side(a, b, q), s3 = side(p, q, a), s4 = side(p, q, b);
      if (((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0))) {
        return lerp(p, q, s1 / (s1 - s2));
      }
    }
  }
  return std::nullopt;
}

// Where a segment of a contour doubles back on itself within two units (a
// hook, or a spike about a cusp): two of its finely flattened edges that near
// head more than 120° apart. A corner is between segments, never inside one.
std::optional<Point> hook(const Contour& c) {
  for (const ContourSegment& s : contour_segments(c)) {
    if (s.curve.kind == SegmentKind::Line) continue;
    constexpr int steps = 400;
    std::vector<Point> heading, at;
    std::vector<double> along;
    double run = 0.0;
    Point last = point_at(s.curve, 0.0);
    for (int k = 1; k <= steps; ++k) {
      const Point p = point_at(s.curve, k / static_cast<double>(steps));
      const double l = length(p - last);
      if (l > 1e-9) {
        heading.push_back((p - last) * (1.0 / l));
        at.push_back(p);
        along.push_back(run);
        run += l;
      }
      last = p;
    }
    for (std::size_t i = 0; i < heading.size(); ++i) {
      for (std::size_t j = i + 1; j < heading.size() && along[j] - along[i] < 2.0; ++j) {
        if (dot(heading[i], heading[j]) < -0.5) return at[i];
      }
    }
  }
  return std::nullopt;
}

// Where a node marked smooth turns by 20° or more (a corner), judged on the
// contour's own control points: the tangents from the nearest distinct
// point on either side. None when every corner is marked a corner.
std::optional<Point> smooth_corner(const Contour& c) {
  const std::vector<ContourSegment> segs = contour_segments(c);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (!c.nodes[segs[i].end].smooth) continue;
    const std::optional<double> turn = test::turn_between(segs[i].curve, segs[(i + 1) % segs.size()].curve);
    if (turn && *turn > 20.0) return segs[i].curve.end();
  }
  return std::nullopt;
}

// Fails where the contour crosses itself (when `must_not_cross`), hooks, or
// marks a corner smooth.
void expect_drawn_as_a_designer_would(const Contour& c, bool must_not_cross) {
  if (must_not_cross) {
    if (const std::optional<Point> at = self_crossing(c)) {
      ADD_FAILURE() << "the outline crosses itself at (" << at->x << ", " << at->y << ")";
    }
  }
  if (const std::optional<Point> at = hook(c)) {
    ADD_FAILURE() << "the outline hooks at (" << at->x << ", " << at->y << ")";
  }
  if (const std::optional<Point> at = smooth_corner(c)) {
    ADD_FAILURE() << "a corner is marked smooth at (" << at->x << ", " << at->y << ")";
  }
}

// A font of several masters is built from the plain expansion of each
// master, its sections left overlapping: what it fills must meet the same
// goals, in every master, and the masters must stay compatible.
TEST(InkGoals, EveryMasterOfARoundBrushMeetsEveryGoalOnEverySpine) {
  Brush light = default_brushes()[0];  // "Feutre": round, without taper
  Brush bold = light;
  bold.min *= 1.6;
  bold.max *= 1.6;
  for (const test::Spine& sp : test::ordinary_spines()) {
    Glyph g;
    g.name = "x";
    g.layers["light"] = test::inked({sp.stroke}, light);
    g.layers["bold"] = test::inked({sp.stroke}, bold);
    std::vector<std::vector<NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      SCOPED_TRACE(sp.name + " / " + master);
      const Layer& layer = g.layers.at(master);
      const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
      const test::OutlineFigures f = test::measure_outline(got);
      const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(layer, 0.5));
      const double limit = std::min(test::accuracy_of(*layer.ink) / 2.0, 2.0);
      const int allowed = 2 * sp.designer_nodes(*layer.ink);
      std::printf("%-6s %-8s nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f)  kink %5.2f°  ring %2d\n", master,
                  sp.name.c_str(), f.on_curve, allowed, f.curves, off, limit, f.worst_kink, f.most_segments_in_a_ring);
      EXPECT_LE(f.on_curve, allowed);
      EXPECT_LE(off, limit);
      EXPECT_LE(f.worst_kink, 0.5);
      if (sp.name != "line" && sp.name != "V" && sp.name != "n stem") {
        EXPECT_GT(f.curves, 0);
      }
      if (sp.name == "circle") {
        EXPECT_LE(f.most_segments_in_a_ring, 4);
      }
      std::vector<NodeKind> kinds;
      for (const Contour& c : got) {
        for (const Node& n : c.nodes) {
          kinds.push_back(n.kind);
          EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
        }
        kinds.push_back(NodeKind::Move);  // marks the end of a contour
      }
      shapes.push_back(std::move(kinds));
    }
    EXPECT_EQ(shapes[0], shapes[1]) << sp.name << ": the masters are not compatible";
  }
}

// Dense strokes, as a tablet or a tracing gives them (many short lines), in
// a font of two masters: the curves a designer would draw, not a staircase
// of as many sides as nodes, in every master with the same nodes.
TEST(InkGoals, DenseStrokesOfTwoMastersAreTheCurvesOfTheirSpines) {
  struct Dense {
    const char* name;
    Contour stroke;
    int designer_nodes;
  };
  auto sampled = [](const BezierSegment& c, int count) {
    std::vector<Node> n;
    for (int i = 0; i < count; ++i) {
      const Point p = point_at(c, i / static_cast<double>(count - 1));
      n.push_back(test::node(p.x, p.y, i == 0 ? NodeKind::Move : NodeKind::Line));
    }
    return test::open_contour(std::move(n));
  };
  std::vector<Node> sine;
  for (int i = 0; i < 512; ++i) {
    sine.push_back(test::node(100 + i, 400 + 100 * std::sin(i / 100.0), i == 0 ? NodeKind::Move : NodeKind::Line));
  }
  const Dense cases[] = {
      // 301 nodes about half a unit apart.
      {"arc of 301 nodes", sampled(BezierSegment::cubic({100, 100}, {100, 175}, {125, 200}, {200, 200}), 301), 8},
      {"sine of 512 nodes", test::open_contour(std::move(sine)), 12},
  };
  Brush light = default_brushes()[0];  // round, without taper: as the expansion draws
  Brush bold = light;
  bold.min *= 1.6;
  bold.max *= 1.6;
  for (const Dense& d : cases) {
    Glyph g;
    g.name = "x";
    g.layers["light"] = test::inked({d.stroke}, light);
    g.layers["bold"] = test::inked({d.stroke}, bold);
    std::vector<std::vector<NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      SCOPED_TRACE(std::string(d.name) + " / " + master);
      const Layer& layer = g.layers.at(master);
      const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
      const test::OutlineFigures f = test::measure_outline(got);
      const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(layer, 0.5));
      const double limit = std::min(test::accuracy_of(*layer.ink) / 2.0, 2.0);
      std::printf("%-6s %-18s nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f)  kink %5.2f°\n", master, d.name,
                  f.on_curve, 2 * d.designer_nodes, f.curves, off, limit, f.worst_kink);
      EXPECT_LE(f.on_curve, 2 * d.designer_nodes);
      EXPECT_GT(f.curves, 0);
      EXPECT_LE(off, limit);
      EXPECT_LE(f.worst_kink, 0.5);
      std::vector<NodeKind> kinds;
      for (const Contour& c : got) {
        for (const ContourSegment& s : contour_segments(c)) {
          EXPECT_GT(length(s.curve.end() - s.curve.start()), 0.0) << "a segment of no length";
        }
        expect_drawn_as_a_designer_would(c, true);
        for (const Node& n : c.nodes) kinds.push_back(n.kind);
        kinds.push_back(NodeKind::Move);
      }
      shapes.push_back(std::move(kinds));
    }
    EXPECT_EQ(shapes[0], shapes[1]) << d.name << ": the masters are not compatible";
  }
}

// Fonts of two masters of the other presets, drawn as the
// expansion draws (round, without taper), light and bold (1.6 times, and
// heavier): where the nib is wider than the spine's own curve the inner
// side folds back on itself (a cusp, or a swallowtail), and the counter
// must still reach the corner the sweep leaves there, with no speck of no
// ink where the fold hides in the ink (the loop of Plume biseautée at 1.6
// times, whose eye the sweep fills, had one at its cusp); where the nib is
// narrow (Crayon, a radius of 17) the round caps' short handles must still
// meet their sides smoothly on whole units. One test a row, so that the
// test's shards share the rows.
class TwoMastersOfTheOtherPresets : public ::testing::TestWithParam<test::TwoMasterRow> {};

TEST_P(TwoMastersOfTheOtherPresets, MeetEveryGoal) {
  const test::TwoMasterRow& row = GetParam();
  Brush light = default_brushes()[row.preset];
  light.nib = Nib::Round;
  light.taper = 0.0;
  Brush bold = light;
  bold.min *= row.bold;
  bold.max *= row.bold;
  const test::Spine* sp = nullptr;
  const std::vector<test::Spine> spines = test::ordinary_spines();
  for (const test::Spine& s : spines) {
    if (s.name == row.spine) sp = &s;
  }
  ASSERT_NE(sp, nullptr);
  Glyph g;
  g.name = "x";
  g.layers["light"] = test::inked({sp->stroke}, light);
  g.layers["bold"] = test::inked({sp->stroke}, bold);
  std::vector<std::vector<NodeKind>> shapes;
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(light.name + " / " + sp->name + " / " + master + " / bold " + std::to_string(row.bold));
    const Layer& layer = g.layers.at(master);
    const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
    const test::OutlineFigures f = test::measure_outline(got);
    Point where{};
    const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(layer, 0.5), &where);
    const double limit = std::min(test::accuracy_of(*layer.ink) / 2.0, 2.0);
    const int allowed = 2 * sp->designer_nodes(*layer.ink);
    std::printf("%-16s %-6s %-5s %.1f× nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f) at (%.0f, %.0f)  kink "
                "%5.2f°\n",
                light.name.c_str(), master, sp->name.c_str(), row.bold, f.on_curve, allowed, f.curves, off, limit,
                where.x, where.y, f.worst_kink);
    EXPECT_LE(f.on_curve, allowed);
    EXPECT_GT(f.curves, 0);
    EXPECT_LE(off, limit);
    EXPECT_LE(f.worst_kink, 0.5);
    std::vector<NodeKind> kinds;
    for (const Contour& c : got) {
      // A stroke that loops draws an outline that crosses itself by right.
      expect_drawn_as_a_designer_would(c, sp->name != "loop");
      for (const Node& n : c.nodes) {
        kinds.push_back(n.kind);
        EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
      }
      kinds.push_back(NodeKind::Move);
    }
    shapes.push_back(std::move(kinds));
  }
  EXPECT_EQ(shapes[0], shapes[1]) << "the masters are not compatible";
}

INSTANTIATE_TEST_SUITE_P(InkGoals, TwoMastersOfTheOtherPresets, ::testing::ValuesIn(test::two_master_rows()),
                         [](const ::testing::TestParamInfo<test::TwoMasterRow>& info) {
                           std::string name = std::to_string(info.index) + "_";
                           for (const char* c = info.param.spine; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

TEST(InkGoals, EveryPresetKeepsCurvesOnEverySpine) {
  for (const Brush& b : default_brushes()) {
    for (const test::Spine& sp : test::ordinary_spines()) {
      SCOPED_TRACE(b.name + " / " + sp.name);
      const Row r = judge(b, sp, false);
      // A straight stroke of a broad nib is a polygon by right.
      if (b.nib == Nib::Round || (sp.name != "line" && sp.name != "n stem")) {
        EXPECT_GT(r.figures.curves, 0);
      }
    }
  }
}

}  // namespace
}  // namespace ink_goals_test
}  // namespace tv
