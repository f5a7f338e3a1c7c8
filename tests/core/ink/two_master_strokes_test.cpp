// Strokes in a font of two masters, as the build writes each master: the
// masters must keep the same nodes, and each must fill what the exact sweep
// of its own nib fills. Straight strokes whose rounding bends a side in one
// master only, a tablet's jittered stroke, a doubled node at a corner,
// and dense strokes whose pressure varies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/geom/bezier.h"
#include "core/ink/ink.h"
#include "core/model/contour_path.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace two_master_strokes_test {
namespace {

constexpr double pi = 3.14159265358979323846;

struct Case {
  std::string name;
  Contour stroke;
  Brush light;
  double bold = 1.6;  // the bold master's width over the light one's
  int most_nodes = 0;  // on-curve nodes a master may take, 0: not judged
  // The distance to the sweep allowed beyond the fit's own goal, 0: the goal.
  double limit = 0.0;
};

// A node marked smooth whose sides turn by more than 20°, judged on the
// control points: none when every smooth node is smooth.
bool smooth_node_turns(const Contour& c) {
  const std::vector<ContourSegment> segs = contour_segments(c);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (!c.nodes[segs[i].end].smooth) continue;
    const std::optional<double> turn = test::turn_between(segs[i].curve, segs[(i + 1) % segs.size()].curve);
    if (turn && *turn > 20.0) return true;
  }
  return false;
}

// Both masters drawn as the build writes them, each against its own sweep;
// the node kinds of every contour must match between them.
void expect_two_masters_on_their_sweeps(const Case& c) {
  Brush heavy = c.light;
  heavy.min *= c.bold;
  heavy.max *= c.bold;
  Glyph g;
  g.name = "x";
  g.layers["light"] = test::inked({c.stroke}, c.light);
  g.layers["bold"] = test::inked({c.stroke}, heavy);
  std::vector<std::vector<NodeKind>> shapes;
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(c.name + " / " + master);
    const Layer& layer = g.layers.at(master);
    const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
    const test::OutlineFigures f = test::measure_outline(got);
    Point where{};
    // The expansion a font of several masters is built from draws every
    // nib round and without taper: the sweep of that nib is its reference.
    Layer swept = layer;
    swept.ink->nib = Nib::Round;
    swept.ink->taper = 0.0;
    const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(swept, 0.5), &where);
    const double limit = c.limit > 0.0 ? c.limit : std::min(test::accuracy_of(*layer.ink) / 2.0, 2.0);
    std::printf("%-28s %-5s contours %2zu nodes %4d curves %3d  off %5.2f (max %4.2f) at (%.0f, %.0f)  kink %5.2f°\n",
                c.name.c_str(), master, got.size(), f.on_curve, f.curves, off, limit, where.x, where.y, f.worst_kink);
    EXPECT_LE(off, limit);
    EXPECT_LE(f.worst_kink, 0.5);
    if (c.most_nodes > 0) {
      EXPECT_LE(f.on_curve, c.most_nodes);
    }
    std::vector<NodeKind> kinds;
    // Whole units may lay a node of one master on its neighbour where the
    // other master needs both: one such segment, not a run of them.
    int no_length = 0;
    for (const Contour& k : got) {
      for (const ContourSegment& s : contour_segments(k)) no_length += !(length(s.curve.end() - s.curve.start()) > 0.0);
    }
    EXPECT_LE(no_length, 1) << "segments of no length";
    for (const Contour& k : got) {
      EXPECT_FALSE(smooth_node_turns(k)) << "a smooth node turns as a corner";
      for (const Node& n : k.nodes) {
        kinds.push_back(n.kind);
        EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
      }
      kinds.push_back(NodeKind::Move);  // the end of a contour
    }
    shapes.push_back(std::move(kinds));
  }
  EXPECT_EQ(shapes[0], shapes[1]) << c.name << ": the masters do not have the same nodes";
}

// Straight strokes whose rounding once bent a side into a flat curve in one
// master and kept it a line in the other (14 nodes against 18): the Crayon
// at the angles where whole units cannot hold a round end's short handle in
// line with the side, and V and X of other presets.
TEST(TwoMasterStrokes, StraightStrokesKeepTheSameNodesInBothMasters) {
  std::vector<Case> cases;
  const Brush crayon = default_brushes()[1];
  cases.push_back({"Crayon (120,140)-(560,380)", test::line_stroke(120, 140, 560, 380), crayon, 1.5, 16});
  for (int degrees : {25, 35, 55, 65, 115, 125, 145, 155}) {
    for (double bold : {1.5, 1.4}) {
      cases.push_back({"Crayon " + std::to_string(degrees) + "° ×" + std::to_string(bold).substr(0, 3),
                       test::line_at(degrees, 220.0), crayon, bold, 16});
    }
  }
  const Contour v = test::open_contour(
      {test::node(100, 600, NodeKind::Move), test::node(300, 100, NodeKind::Line), test::node(500, 600, NodeKind::Line)});
  for (std::size_t preset : {1u, 2u, 3u}) {
    cases.push_back({default_brushes()[preset].name + " V", v, test::round_without_taper(preset), 1.5, 24});
  }
  for (const Case& c : cases) expect_two_masters_on_their_sweeps(c);
}

// A tablet's stroke, 1,000 nodes 2.5 units apart moved by up to 0.15 unit,
// was drawn with as many nodes as given, in 55 contours, with smooth nodes
// turning back and segments of no length, 8 to 113 units off the sweep.
TEST(TwoMasterStrokes, ATabletStrokeIsThinnedToTheCurvesOfItsSpine) {
  // The wave turns five times: a designer draws each side with a node at
  // every turn and every inflection, and the two round ends.
  const Case c{"tablet stroke", test::tablet_stroke(1000, 2.5, 0.15, nullptr), test::round_without_taper(0), 1.6, 60};
  expect_two_masters_on_their_sweeps(c);
}

// A doubled node at the apex of a V: the corner was lost (one section, no
// join), the outer corner drawn without its round and one arm thinned to a
// point, 16 to 79 units off the sweep.
TEST(TwoMasterStrokes, ADoubledNodeAtACornerKeepsTheCorner) {
  const Contour v = test::open_contour({test::node(100, 100, NodeKind::Move), test::node(300, 300, NodeKind::Line),
                                        test::node(300, 300, NodeKind::Line), test::node(500, 100, NodeKind::Line)});
  for (std::size_t preset : {0u, 2u}) expect_two_masters_on_their_sweeps({"doubled apex", v, test::round_without_taper(preset), 1.6, 20});
}

// A dense stroke whose pressure swells and thins along it keeps that
// variation once its runs are thinned: the width between the kept nodes
// follows the dropped ones.
TEST(TwoMasterStrokes, ADenseStrokeKeepsItsPressureWhenThinned) {
  const Case c{"dense, pressure varying",
               test::tablet_stroke(400, 2.5, 0.0, [](double t) { return 0.5 + 0.5 * std::sin(6.0 * pi * t); }), test::round_without_taper(0),
               1.6, 48};
  expect_two_masters_on_their_sweeps(c);
}

}  // namespace
}  // namespace two_master_strokes_test
}  // namespace tv
