// Strokes in a font of two masters, as the build writes each master: the
// masters must keep the same nodes, and each must fill what the exact sweep
// of its own nib fills. Straight strokes whose rounding bends a side in one
// master only, a tablet's jittered stroke, a doubled node at a corner,
// and dense strokes whose pressure varies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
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
  // How far the filled area may differ from the sweep's, as a share of it;
  // 0: not judged.
  double area_share = 0.0;
  // The bold master's own spine, when it is not the light one's.
  std::optional<Contour> bold_stroke = std::nullopt;
  // Contours a master may take, 0: not judged.
  std::size_t most_contours = 0;
  // The largest turn, in degrees, at a node meant to be smooth.
  double most_kink = 0.5;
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
  g.layers["bold"] = test::inked({c.bold_stroke ? *c.bold_stroke : c.stroke}, heavy);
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
    const test::ExactInk ink = test::exact_layer_ink(swept, 0.5);
    const double off = test::hausdorff_of_fill_to_ink(got, ink, &where);
    const double limit = c.limit > 0.0 ? c.limit : std::min(test::accuracy_of(*layer.ink) / 2.0, 2.0);
    const double filled = test::fill_area(got, ink), area = test::ink_area(ink);
    std::printf("%-28s %-5s contours %2zu nodes %4d curves %3d  off %5.2f (max %4.2f) at (%.0f, %.0f)  kink %5.2f°"
                "  area %.1f of %.1f\n",
                c.name.c_str(), master, got.size(), f.on_curve, f.curves, off, limit, where.x, where.y, f.worst_kink,
                filled, area);
    EXPECT_LE(off, limit);
    if (c.area_share > 0.0) {
      EXPECT_NEAR(filled, area, c.area_share * area);
    }
    EXPECT_LE(f.worst_kink, c.most_kink);
    if (c.most_nodes > 0) {
      EXPECT_LE(f.on_curve, c.most_nodes);
    }
    if (c.most_contours > 0) {
      EXPECT_LE(got.size(), c.most_contours);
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

// A tablet's stroke at a small zoom, its nodes scattered by σ 0.5 to 2
// units: the thinning held its spine within ¾ unit of every node and so
// followed the jitter, 3,600 to 5,300 nodes in 665 to 1,156 contours, the
// masters' nodes different. The thinning follows the measured scatter
// instead; the outline lies within the scatter's reach of the jittered
// sweep.
TEST(TwoMasterStrokes, HeavyTabletJitterIsThinnedToOneContour) {
  for (double sigma : {0.5, 1.0, 2.0}) {
    // Moves even in ±j have the deviation j/√3.
    Case c{"tablet, jitter σ " + std::to_string(sigma).substr(0, 3),
           test::tablet_stroke(1000, 2.5, sigma * std::sqrt(3.0), nullptr), test::round_without_taper(0), 1.6, 60};
    c.limit = std::min(test::accuracy_of(c.light) / 2.0, 2.0) + 3.0 * sigma;
    c.most_contours = 1;
    expect_two_masters_on_their_sweeps(c);
  }
}

// A tap shorter than two units, and a diagonal of one unit, were taken for
// strokes that come back to their start: their two rings had no area and
// were dropped, so that nothing was drawn while the build succeeded. Each is
// the nib's short stroke, as in a font of one master, in every preset.
TEST(TwoMasterStrokes, ShortTapsAreDrawnInEveryPreset) {
  for (std::size_t preset = 0; preset < default_brushes().size(); ++preset) {
    std::vector<std::pair<std::string, Contour>> taps;
    for (double len : {0.5, 1.0, 1.5, 1.9}) {
      taps.emplace_back("tap " + std::to_string(len).substr(0, 3), test::line_stroke(300, 300, 300 + len, 300));
    }
    taps.emplace_back("diagonal of a unit", test::line_stroke(300, 300, 300 + std::sqrt(0.5), 300 + std::sqrt(0.5)));
    taps.emplace_back("curve of 1.9", test::open_contour({test::node(300, 300, NodeKind::Move),
                                                           test::node(300.5, 300.4, NodeKind::Off),
                                                           test::node(301.4, 300.4, NodeKind::Off),
                                                           test::node(301.9, 300, NodeKind::Curve)}));
    for (const auto& [name, stroke] : taps) {
      Case c{default_brushes()[preset].name + ", " + name, stroke, test::round_without_taper(preset), 1.6, 0};
      c.area_share = 0.05;
      c.most_contours = 1;
      expect_two_masters_on_their_sweeps(c);
    }
  }
}

// Pressure from none to full along one segment with the softest preset
// (its pressure curve 2.2): the radius between the nodes grew evenly in the
// curve's parameter, 12 to 18 units off the sweep. It follows the curve,
// and the sides follow the edge of the discs, which meets each disc behind
// its normal where the radius grows.
TEST(TwoMasterStrokes, ThePressureCurveHoldsBetweenNodes) {
  const Brush soft = test::round_without_taper(3);
  const Contour line = test::open_contour({test::node(100, 300, NodeKind::Move, 0.0), test::node(500, 300, NodeKind::Line, 1.0)});
  const Contour arc = test::open_contour({test::node(100, 100, NodeKind::Move, 0.0), test::node(100, 400, NodeKind::Off),
                                          test::node(200, 500, NodeKind::Off), test::node(500, 500, NodeKind::Curve, 1.0)});
  const Contour falling = test::open_contour({test::node(100, 300, NodeKind::Move, 1.0), test::node(500, 300, NodeKind::Line, 0.0),
                                              test::node(500, 600, NodeKind::Line, 0.5)});
  for (const auto& [name, stroke] : {std::pair{"ramp, line", line}, std::pair{"ramp, arc", arc},
                                     std::pair{"ramp, falling and rising", falling}}) {
    Case c{name, stroke, soft, 1.6, 0};
    c.limit = 2.0;
    c.area_share = 0.03;
    // The corner at no pressure ends both its sections in round ends of 5
    // and 8 units, whose short handles whole units turn by up to 3°.
    if (std::string(name).find("falling") != std::string::npos) c.most_kink = 3.5;
    expect_two_masters_on_their_sweeps(c);
  }
}

// Random pressure on lines of two and three nodes, the bold master 2.2 to
// 2.7 times as wide: where two lines meet at an angle, the discs of one
// reached over the other's sides, which ended on chords of the joint's disc
// (18 to 42 units off the sweep); where the radius changes by more than a
// unit a unit, the envelope the sides followed has no point and they cut
// through the discs that hold it (4 units); and where the pressure varied
// in one master only, the masters' sides were curves in one and lines in
// the other. Each line is drawn on its own, along the edge of the union of
// its discs, with the same nodes in every master. With the straight width
// law, sides on the discs' normals rather than on the line touching them
// were 2 to 6.6 units off.
TEST(TwoMasterStrokes, UnevenPressureOnLinesFollowsTheDiscs) {
  using test::node;
  const auto lines = test::line_spine;
  struct Row {
    const char* name;
    std::size_t preset;
    double bold;
    Contour stroke;
    double limit = 0.0;
    // Round ends of a hairline (radius 4 to 5) drawn in a few units, whose
    // short handles whole units turn by a few degrees.
    double most_kink = 4.0;
  };
  const std::vector<Row> rows = {
      {"rising then falling", 2, 2.35,
       lines({node(100, 300, NodeKind::Line, 0.368), node(274, 129, NodeKind::Line, 0.799),
              node(577, 2, NodeKind::Line, 0.082)})},
      {"a dip at a bend", 5, 2.32,
       lines({node(100, 300, NodeKind::Line, 0.813), node(34, -40, NodeKind::Line, 0.336),
              node(76, -270, NodeKind::Line, 0.814)})},
      // The width law's straight curve: each side is the line touching its
      // two end discs, behind their normals (on the normals, 2 units off).
      {"an even ramp down and up", 0, 2.85,
       lines({node(100, 300, NodeKind::Line, 0.920), node(62, 229, NodeKind::Line, 0.173),
              node(-32, 149, NodeKind::Line, 0.344)})},
      {"an even swell between two hairlines", 4, 2.88,
       lines({node(100, 300, NodeKind::Line, 0.144), node(112, 93, NodeKind::Line, 0.867),
              node(-3, 79, NodeKind::Line, 0.022)})},
      {"a fall faster than the line", 2, 2.38,
       lines({node(100, 300, NodeKind::Line, 0.921), node(27, 419, NodeKind::Line, 0.129)}), 2.0},
      {"a fall to nothing, then a hairline", 2, 2.60,
       lines({node(100, 300, NodeKind::Line, 0.370), node(124, 252, NodeKind::Line, 0.003),
              node(-98, 503, NodeKind::Line, 0.046)})},
      // The light master's first line is drawn by the envelope of its
      // discs, the bold one's by the disc that holds the line: their nodes
      // were not the same. The light master's side there followed the line
      // touching its two discs, 3.9 units outside their softer edge.
      {"a disc that holds its line in the bold master only", 2, 2.65,
       lines({node(100, 300, NodeKind::Line, 0.734), node(131, 356, NodeKind::Line, 0.065),
              node(208, 741, NodeKind::Line, 0.079)})},
  };
  for (const Row& row : rows) {
    Case c{std::string(row.name), row.stroke, test::round_without_taper(row.preset), row.bold, 0};
    c.limit = row.limit;
    c.most_kink = row.most_kink;
    expect_two_masters_on_their_sweeps(c);
  }
  // Even pressure in the light master, a ramp in the bold one, on one line
  // and on two lines at an angle.
  for (const bool bend : {false, true}) {
    std::vector<Node> even = {node(100, 300, NodeKind::Move), node(400, 360, NodeKind::Line)};
    if (bend) even.push_back(node(520, 600, NodeKind::Line));
    std::vector<Node> ramp = even;
    for (std::size_t k = 0; k < ramp.size(); ++k) ramp[k].w = k % 2 == 0 ? 0.2 : 1.0;
    Case c{bend ? "even in one master, a ramp on two lines in the other" : "even in one master, a ramp in the other",
           test::open_contour(even), test::round_without_taper(3), 1.6, 0};
    c.bold_stroke = test::open_contour(ramp);
    c.limit = 2.0;
    expect_two_masters_on_their_sweeps(c);
  }
}

// Straight strokes of three to five lines whose pressure each master sets
// at every node as it likes, reduced from random ones: where a disc held
// its neighbour in one master only, the masters were drawn with other
// nodes (a refused variable build); where two lines' offset sides missed
// what the discs beyond them sweep, or a dense run was thinned past the
// widths of its nodes, a master lay 7 to 80 units off its sweep. Each is
// also drawn turned (where whole units keep its nodes in line), so that
// the frame of the chain is not the glyph's.
TEST(TwoMasterStrokes, StraightStrokesWithFreePressureKeepTheirNodesAndSweep) {
  struct Row {
    const char* name;
    std::size_t preset;
    std::vector<std::array<double, 3>> nodes;  // x along the stroke, light and bold pressure
  };
  const std::vector<Row> rows = {
      {"a disc that holds both others in the light master", 2, {{0, 0.8, 0.2}, {5, 0.1, 0.2}, {14, 0.1, 0.1}}},
      {"discs holding their neighbours in turn", 4, {{0, 0.0, 0.9}, {8, 0.2, 0.0}, {18, 0.8, 0.4}}},
      {"five nodes, the light ones' discs held", 1,
       {{0, 0.9, 0.8}, {13, 0.0, 0.8}, {28, 0.5, 0.5}, {33, 0.1, 0.5}, {40, 0.9, 0.5}}},
      {"a dense run whose widths jump", 2,
       {{0, 0.3, 0.5}, {7, 0.1, 0.2}, {18, 0.8, 0.9}, {25, 0.7, 0.3}, {37, 0.1, 0.4}}},
      {"no disc held, the sides missing the swells", 0,
       {{0, 0.9, 0.1}, {18, 0.2, 0.4}, {27, 0.7, 0.9}, {43, 0.3, 0.5}, {53, 0.2, 0.5}}},
      {"long lines, a swell in the middle", 2, {{0, 0.0, 0.4}, {143, 0.9, 0.8}, {211, 0.1, 0.2}}},
      {"long lines, widths set freely", 3,
       {{0, 0.1, 0.2}, {149, 0.3, 0.9}, {341, 0.2, 0.2}, {507, 0.2, 0.5}, {745, 0.1, 0.0}}},
  };
  for (const Row& row : rows) {
    for (const double degrees : {0.0, 135.0, 270.0}) {
      const double a = degrees * pi / 180.0;
      std::vector<Node> light, bold;
      for (const auto& [x, wl, wb] : row.nodes) {
        const double px = std::round(150.0 + x * std::cos(a)), py = std::round(400.0 + x * std::sin(a));
        light.push_back(test::node(px, py, NodeKind::Line, wl));
        bold.push_back(test::node(px, py, NodeKind::Line, wb));
      }
      Case c{std::string(row.name) + " at " + std::to_string(static_cast<int>(degrees)) + "°",
             test::line_spine(light), test::round_without_taper(row.preset), 1.6, 0};
      c.bold_stroke = test::line_spine(bold);
      c.limit = 2.0;
      expect_two_masters_on_their_sweeps(c);
    }
  }
}

// Lines and a curve whose handles stand some 20 units off its chord, the
// pressure set freely at every node in each master, reduced from random
// strokes: a line and the curve it runs into were drawn as one section
// whose offset sides missed what the discs of the line's far node sweep,
// 7 to 41 units off the sweep. The curve is a section of its own there.
// In the last two rows round ends a few units wide met their sides at 3.2°
// and 2.9° once whole units had laid the ends' short handles off the
// sides' line.
TEST(TwoMasterStrokes, LinesAndACurveWithFreePressureKeepTheirNodesAndSweep) {
  struct Row {
    const char* name;
    std::size_t preset;
    std::vector<std::array<double, 4>> nodes;  // x, y, light and bold pressure; a handle's pressure -1
    double most_kink = 1.0;
  };
  const std::vector<Row> rows = {
      {"a curve out of a swell, then lines", 2,
       {{300, 300, 0.9, 0.3}, {307, 381, -1, -1}, {337, 451, -1, -1}, {391, 512, 0.0, 0.8}, {421, 582, 0.1, 0.2},
        {484, 730, 0.9, 0.2}, {565, 919, 0.3, 0.6}}},
      // The round end of the curve's section, 9 units to its middle, whose
      // handle's whole direction lies 3.5° off the curve's: in line, one of
      // them would bend its curve by most of a unit.
      {"a line into a curve into a line", 2,
       {{300, 300, 0.0, 0.5}, {334, 471, 0.1, 0.2}, {362, 520, -1, -1}, {373, 573, -1, -1}, {366, 629, 0.3, 0.9},
        {404, 823, 0.2, 0.2}},
       3.8},
      {"a line and a curve, the light master hairline between", 3,
       {{300, 300, 0.9, 0.2}, {221, 487, 0.5, 0.2}, {160, 632, 0.0, 0.0}, {140, 678, 0.4, 0.6}, {128, 750, -1, -1},
        {100, 816, -1, -1}, {57, 875, 0.8, 0.3}}},
      {"a curve after a line, the bold master swelling", 2,
       {{300, 300, 0.4, 0.4}, {277, 190, 0.2, 0.9}, {239, 122, -1, -1}, {224, 49, -1, -1}, {232, -29, 0.8, 0.6}}},
      {"a curve between long lines", 5,
       {{300, 300, 0.1, 0.4}, {528, 317, 0.4, 0.8}, {594, 298, -1, -1}, {659, 303, -1, -1}, {722, 331, 0.3, 0.8},
        {792, 336, 0.6, 0.0}, {973, 349, 0.5, 0.8}}},
      {"a curve out of a hairline into lines, round ends a few units wide", 1,
       {{300, 300, 0.1, 0.6}, {269, 357, -1, -1}, {262, 416, -1, -1}, {279, 478, 0.5, 0.4}, {273, 531, 0.3, 0.2}}},
      {"lines, a curve into a hairline, lines", 2,
       {{300, 300, 0.9, 0.5}, {260, 374, 0.9, 0.5}, {266, 411, -1, -1}, {252, 436, -1, -1}, {218, 450, 0.2, 0.3},
        {167, 544, 0.6, 0.6}, {127, 618, 0.9, 1.0}}},
      // No count of pieces brought the inner side of the curve within the
      // tolerance of the light master's sweep, where the nib is far wider
      // than the curve, and it took the most: the bold master, drawn with
      // as many, had bits of side under a unit long, which whole units
      // tangled into a hole 16 units inside its ink.
      {"a short curve bent hard out of a swell, then lines", 2,
       {{300, 300, 0.9, 0.5}, {316, 326, -1, -1}, {339, 336, -1, -1}, {369, 330, 0.2, 0.9}, {476, 376, 0.3, 0.4},
        {526, 398, 0.6, 0.9}}},
      // Likewise in the bold master, the ink missed 10 units inside it.
      {"a short curve bent hard into a hairline", 3,
       {{518, 214, 0.8, 0.5}, {524, 187, -1, -1}, {539, 181, -1, -1}, {563, 196, 0.1, 0.7}},
       3.5},
  };
  for (const Row& row : rows) {
    std::vector<Node> light, bold;
    bool after_handle = false;
    for (const auto& [x, y, wl, wb] : row.nodes) {
      const bool handle = wl < 0.0;
      const NodeKind kind = handle ? NodeKind::Off : after_handle ? NodeKind::Curve : NodeKind::Line;
      light.push_back(test::node(x, y, kind, handle ? std::nullopt : std::optional<double>(wl)));
      bold.push_back(test::node(x, y, kind, handle ? std::nullopt : std::optional<double>(wb)));
      after_handle = handle;
    }
    Case c{row.name, test::line_spine(light), test::round_without_taper(row.preset), 1.6, 0};
    c.bold_stroke = test::line_spine(bold);
    c.limit = 2.0;
    c.most_kink = row.most_kink;
    expect_two_masters_on_their_sweeps(c);
  }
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

// Pressure that jumps from none to full every 15 units, far faster than the
// spine's length allows (the radius changes by 61 and 98 units over 15): the
// sides, drawn as offsets, crossed each other in a zigzag of triangles 59 to
// 97 units off the sweep. Each side follows the discs of the nib instead.
TEST(TwoMasterStrokes, PressureThatJumpsFollowsTheNibsDiscs) {
  std::vector<Node> jumps;
  for (int i = 0; i <= 24; ++i) {
    jumps.push_back(test::node(100 + 15 * i, 300, i == 0 ? NodeKind::Move : NodeKind::Line, i % 2 == 0 ? 0.0 : 1.0));
  }
  const Contour jumping = test::open_contour(jumps);
  expect_two_masters_on_their_sweeps({"pressure 0/1 every 15", jumping, test::round_without_taper(2), 1.6, 0});
  // Where one master's pressure jumps and the other's is even, the discs
  // hidden in the first still have their nodes there.
  for (Node& n : jumps) n.w = 1.0;
  Case mixed{"pressure jumping / even", jumping, test::round_without_taper(2), 1.0, 0};
  mixed.bold_stroke = test::open_contour(jumps);
  expect_two_masters_on_their_sweeps(mixed);
  // Pressure that rises from none to full over two steps of 15 units, then
  // falls back so: each disc holds the one before it up to the top.
  std::vector<Node> ramps;
  for (int i = 0; i <= 8; ++i) {
    const int k = i % 4;
    ramps.push_back(test::node(100 + 15 * i, 300, i == 0 ? NodeKind::Move : NodeKind::Line, k == 3 ? 0.5 : k * 0.5));
  }
  expect_two_masters_on_their_sweeps(
      {"pressure ramping every 15", test::open_contour(std::move(ramps)), test::round_without_taper(2), 1.6, 0});
}

// Cuts that lean towards each other on a stroke shorter than its width (60
// units, cut at 30° and 150°): the cut lines cross inside the ink, and each
// side clipped at its own line spilled 31 to 65 units past both ends. The
// ink is what both cuts leave of the stroke.
TEST(TwoMasterStrokes, LeaningCutsLeaveWhatBothCutsKeep) {
  for (std::size_t preset : {0u, 4u, 5u}) {
    for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
      const Contour stroke = test::open_contour(
          {test::node(270, 300, NodeKind::Move, {}, start), test::node(330, 300, NodeKind::Line, {}, end)});
      Case c{default_brushes()[preset].name + ", cuts " + std::to_string(static_cast<int>(start)) + "° " +
                 std::to_string(static_cast<int>(end)) + "°",
             stroke, default_brushes()[preset], 1.3, 0};
      c.limit = std::max(std::min(test::accuracy_of(c.light) / 2.0, 2.0), 1.5);
      c.area_share = 0.02;
      expect_two_masters_on_their_sweeps(c);
    }
  }
}

// Widths of a unit or less (all drawn a unit wide) on whole units: the
// outline filled half as much again as the sweep, or twice as much for a
// dot, and pinched the S to a point at its nodes.
TEST(TwoMasterStrokes, WidthsOfAUnitOrLessFillAboutTheirSweep) {
  const std::pair<const char*, std::vector<Contour>> thin[] = {
      {"dot", {test::open_contour({test::node(300, 300, NodeKind::Move)})}},
      {"diagonal", {test::line_stroke(100, 100, 400, 350)}},
      {"line crossing an S", {test::s_stroke(), test::line_stroke(40, 250, 460, 450)}},
      {"S", {test::s_stroke()}},
  };
  auto two_masters = [](const std::vector<Contour>& strokes, double width) {
    Brush b = default_brushes()[0];
    b.min = b.max = width;
    Glyph g;
    g.name = "x";
    g.layers["a"] = test::inked(strokes, b);
    g.layers["b"] = g.layers["a"];
    return ink_layer_for_font(g, g.layers.at("a"), 2).contours;
  };
  for (const auto& [name, strokes] : thin) {
    SCOPED_TRACE(name);
    Brush one = default_brushes()[0];
    one.min = one.max = 1.0;
    const test::ExactInk ink = test::exact_layer_ink(test::inked(strokes, one), 0.25);
    const std::vector<Contour> got = two_masters(strokes, 1.0);
    ASSERT_FALSE(got.empty());
    const double swept = test::ink_area(ink), filled = test::fill_area(got, ink);
    std::printf("%-20s area %7.1f of %7.1f\n", name, filled, swept);
    EXPECT_NEAR(filled, swept, 0.25 * swept);
    EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), 1.5);
    for (const Contour& k : got) {
      for (const Node& n : k.nodes) {
        EXPECT_TRUE(n.x == std::round(n.x) && n.y == std::round(n.y)) << "not on whole units";
      }
    }
    // Every width of a unit or less draws the same unit-wide ink.
    for (double width : {0.5, 0.0, -5.0}) EXPECT_EQ(two_masters(strokes, width), got) << "width " << width;
  }
}

// Pressure ramps on lines whose discs all but hold each other, from the
// seeded random table, the bold master 2.2 to 2.9 times as wide. A bold
// disc holding the next node's by a hundredth of a unit left the node of
// the light master's hidden disc behind the side's start, and the outline
// folded over itself there: a speck of no ink 18 units inside it. A disc
// all but holding the end's drew its side to a point inside it, and the
// round end from there cut off the larger disc's front (10 units). Pieces
// even along the spine crossed the corner where the discs come out of the
// larger one (2.6 and 3.1 units), and the sides of a chain the other
// master needs left its end discs on their normals, inside the ink, and
// followed the line touching both discs, outside the softer edge of the
// discs between (1.8 units). Each keeps to the fit's own goal.
TEST(TwoMasterStrokes, RampsWhoseDiscsAllButHoldEachOtherKeepToTheSweep) {
  using test::node;
  const auto lines = test::line_spine;
  struct Row {
    const char* name;
    std::size_t preset;
    double bold;
    Contour stroke;
    // Round ends of a hairline drawn in a few units, and the few units of
    // circle a disc hidden in one master keeps in the other, whose short
    // handles whole units turn by a few degrees.
    double most_kink = 4.0;
  };
  const std::vector<Row> rows = {
      {"a bold disc holding the next by a hair", 2, 2.33,
       lines({node(100, 300, NodeKind::Line, 0.471), node(433, 361, NodeKind::Line, 0.899),
              node(394, 307, NodeKind::Line, 0.513)})},
      {"a fall whose end disc is all but held", 2, 2.21,
       lines({node(100, 300, NodeKind::Line, 0.904), node(-3, 255, NodeKind::Line, 0.121)})},
      {"a fall from a disc wider than the line", 2, 2.93,
       lines({node(100, 300, NodeKind::Line, 0.982), node(102, 471, NodeKind::Line, 0.278),
              node(115, 251, NodeKind::Line, 0.226)})},
      {"a soft fall from full pressure", 3, 2.06,
       lines({node(100, 300, NodeKind::Line, 0.988), node(164, 247, NodeKind::Line, 0.432),
              node(385, 12, NodeKind::Line, 0.197)})},
      {"a rise the bold master draws as a chain", 2, 2.44,
       lines({node(100, 300, NodeKind::Line, 0.313), node(63, 250, NodeKind::Line, 0.804),
              node(26, 142, NodeKind::Line, 0.548)}),
       7.0},
      {"a fall the bold master draws as a chain", 2, 2.90,
       lines({node(100, 300, NodeKind::Line, 0.747), node(48, 276, NodeKind::Line, 0.206)})},
  };
  for (const Row& row : rows) {
    Case c{std::string(row.name), row.stroke, test::round_without_taper(row.preset), row.bold, 0};
    c.area_share = 0.03;
    c.most_kink = row.most_kink;
    expect_two_masters_on_their_sweeps(c);
  }
}

// Curves whose pressure varies between nodes, from the seeded random table
// of cut ends (their cuts left out: the faults were the sides'). Where a
// side's piece ends on a step of the width law (every sixteenth of a
// segment), its direction there was read across the step and came out
// turned back: the pieces hooked over their nodes and left specks of no
// ink 35 to 68 units inside the outline. About a near cusp, pieces even
// in the spine's parameter cut across the outer side's bulge round the
// nib's disc (10 to 38 units).
TEST(TwoMasterStrokes, SidesOfCurvesWithVaryingPressureKeepToTheSweep) {
  const auto curve = test::cubic_spine;
  struct Row {
    const char* name;
    Contour light, bold;
  };
  const std::vector<Row> rows = {
      {"two curves doubling back",
       curve({{179.2, 332.9, 0.10}, {441.0, 53.9, -1}, {165.9, 351.7, -1}, {394.6, 211.0, 0.45}, {342.6, 507.9, -1},
              {586.0, 279.7, -1}, {329.5, 375.2, 0.69}}),
       curve({{178.3, 339.8, 0.10}, {452.1, 62.2, -1}, {159.6, 361.0, -1}, {397.1, 218.5, 0.45}, {334.8, 519.5, -1},
              {597.5, 284.3, -1}, {323.0, 375.4, 0.69}})},
      {"a long curve and a loop",
       curve({{106.5, 114.7, 0.56}, {629.2, 286.0, -1}, {404.6, 338.9, -1}, {418.2, 399.9, 0.46}, {323.5, 55.9, -1},
              {191.1, 451.0, -1}, {390.9, 184.6, 0.72}}),
       curve({{109.3, 124.6, 0.56}, {626.5, 284.3, -1}, {414.7, 344.3, -1}, {423.4, 402.2, 0.46}, {316.5, 67.8, -1},
              {181.1, 441.8, -1}, {392.8, 192.9, 0.72}})},
      {"a hairline between two loops",
       curve({{409.2, 326.8, 0.18}, {361.1, 277.9, -1}, {342.3, 166.2, -1}, {499.5, 437.5, 0.05}, {469.5, 163.1, -1},
              {91.1, 233.3, -1}, {417.1, 453.1, 0.93}}),
       curve({{409.1, 326.4, 0.18}, {349.4, 273.9, -1}, {347.2, 171.2, -1}, {499.7, 427.8, 0.05}, {479.3, 155.0, -1},
              {88.8, 238.2, -1}, {410.3, 449.6, 0.93}})},
      {"no pressure at a node between two curves",
       curve({{445.2, 367.1, 0.40}, {89.0, 507.2, -1}, {125.9, 382.9, -1}, {366.5, 236.1, 0.03}, {348.4, 599.0, -1},
              {536.3, 561.3, -1}, {302.2, 144.3, 0.83}}),
       curve({{441.9, 372.8, 0.40}, {88.6, 514.6, -1}, {116.7, 383.4, -1}, {361.4, 226.4, 0.03}, {347.4, 609.2, -1},
              {538.8, 553.8, -1}, {293.1, 133.9, 0.83}})},
      {"a near cusp, then a curve back",
       curve({{327.4, 404.3, 0.52}, {444.7, 276.4, -1}, {114.4, 629.8, -1}, {269.7, 102.7, 0.95}, {405.0, 403.9, -1},
              {612.6, 385.3, -1}, {435.0, 320.9, 0.65}}),
       curve({{326.9, 411.4, 0.52}, {451.5, 279.8, -1}, {121.0, 635.5, -1}, {264.8, 114.4, 0.95}, {406.0, 402.7, -1},
              {618.7, 395.4, -1}, {444.0, 314.9, 0.65}})},
      {"two near cusps",
       curve({{226.5, 257.6, 0.26}, {634.8, 52.7, -1}, {243.4, 359.6, -1}, {348.6, 270.8, 0.98}, {312.7, 70.9, -1},
              {454.0, 207.1, -1}, {281.8, 455.3, 0.98}}),
       curve({{220.7, 250.4, 0.26}, {640.1, 45.5, -1}, {235.2, 366.9, -1}, {351.7, 274.2, 0.98}, {311.3, 60.7, -1},
              {460.4, 208.5, -1}, {274.1, 446.7, 0.98}})},
  };
  for (const Row& row : rows) {
    Case c{std::string(row.name), row.light, test::round_without_taper(0), 1.6, 0};
    c.bold_stroke = row.bold;
    // Whole units about the corners where the sides cross take up to half
    // a unit more.
    c.limit = 2.5;
    // Where the nib is wider than the spine's own curve the sides meet on
    // corners, and short pieces about them turn on whole units.
    c.most_kink = 20.0;
    expect_two_masters_on_their_sweeps(c);
  }
}

// Straight runs of three to five nodes that the light master draws as the
// chain of the discs that show (a disc there holds its neighbour), while
// the bold master's discs hold none of theirs, so that it draws every
// disc, with the softer curves of the preset's pressure. Its sides followed
// the lines touching each two discs, outside the discs' softer edge, and
// went round a disc between two others by one curve between the lines'
// middles, cutting into the disc: 9 to 11 units off its sweep. The light
// master's lines between discs that show missed the softer edge so too
// (8 to 12 units). A disc hidden at the start or the end of the light
// master keeps its node there, so that both masters have the same nodes.
// A light disc that holds its neighbour, whose run beyond is no disc,
// made no chain: its sides were drawn as offsets, 20 to 34 units off, with
// other nodes than the bold master's.
TEST(TwoMasterStrokes, ChainsOfDiscsInOneMasterOnlyKeepToBothSweeps) {
  using test::node;
  const auto lines = test::line_spine;
  struct Row {
    const char* name;
    std::size_t preset;
    Contour light, bold;
    // One curve from the middle of the line before round the disc that
    // holds its neighbour to the corner where the next run leaves it.
    double limit = 2.0;
    double most_kink = 6.5;
  };
  const std::vector<Row> rows = {
      {"an end disc held by the one before", 3,
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 300, NodeKind::Line, 1.0), node(280, 300, NodeKind::Line, 0.0)}),
       lines({node(100, 300, NodeKind::Line, 0.1), node(250, 300, NodeKind::Line, 0.9), node(280, 300, NodeKind::Line, 0.8)})},
      {"a start disc held by the next", 2,
       lines({node(100, 300, NodeKind::Line, 0.0), node(115, 300, NodeKind::Line, 1.0), node(400, 300, NodeKind::Line, 0.3)}),
       lines({node(100, 300, NodeKind::Line, 0.5), node(115, 300, NodeKind::Line, 0.6), node(400, 300, NodeKind::Line, 0.3)})},
      {"a disc held between two that show", 3,
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 300, NodeKind::Line, 1.0), node(280, 300, NodeKind::Line, 0.0),
              node(300, 300, NodeKind::Line, 1.0)}),
       lines({node(100, 300, NodeKind::Line, 0.1), node(250, 300, NodeKind::Line, 0.9), node(280, 300, NodeKind::Line, 0.8),
              node(300, 300, NodeKind::Line, 0.5)})},
      {"five nodes, a disc held in the middle", 2,
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 330, NodeKind::Line, 1.0), node(280, 336, NodeKind::Line, 0.0),
              node(300, 340, NodeKind::Line, 1.0), node(500, 380, NodeKind::Line, 0.3)}),
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 330, NodeKind::Line, 0.9), node(280, 336, NodeKind::Line, 0.7),
              node(300, 340, NodeKind::Line, 0.6), node(500, 380, NodeKind::Line, 0.0)})},
      // A disc that holds the next, whose run on the far side is no disc:
      // the side goes round it to where the run's edge leaves its circle.
      {"a disc holding the next, a ramp beyond", 3,
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 300, NodeKind::Line, 1.0), node(280, 300, NodeKind::Line, 0.0),
              node(500, 300, NodeKind::Line, 0.6)}),
       lines({node(100, 300, NodeKind::Line, 0.1), node(250, 300, NodeKind::Line, 0.9), node(280, 300, NodeKind::Line, 0.8),
              node(500, 300, NodeKind::Line, 0.2)}),
       4.0},
      {"a disc holding the next on a slant, a ramp beyond", 2,
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 330, NodeKind::Line, 1.0), node(280, 336, NodeKind::Line, 0.0),
              node(500, 380, NodeKind::Line, 0.6)}),
       lines({node(100, 300, NodeKind::Line, 0.0), node(250, 330, NodeKind::Line, 0.9), node(280, 336, NodeKind::Line, 0.7),
              node(500, 380, NodeKind::Line, 0.0)}),
       4.0},
      {"a disc holding the one before, a ramp before it", 2,
       lines({node(100, 300, NodeKind::Line, 0.5), node(300, 330, NodeKind::Line, 0.0), node(320, 333, NodeKind::Line, 1.0),
              node(500, 360, NodeKind::Line, 0.4)}),
       lines({node(100, 300, NodeKind::Line, 0.4), node(300, 330, NodeKind::Line, 0.6), node(320, 333, NodeKind::Line, 0.7),
              node(500, 360, NodeKind::Line, 0.3)}),
       4.0},
      // Where a line's two edges cross before the small disc between two
      // larger ones, the curve there follows the crossing; taken round the
      // circle instead, it bulged 2.5 units out of the bold master's sweep.
      {"edges crossing before a small disc, the start disc held", 4,
       lines({node(100, 300, NodeKind::Line, 0.4), node(105, 300, NodeKind::Line, 1.0), node(201, 300, NodeKind::Line, 0.0),
              node(291, 300, NodeKind::Line, 0.9)}),
       lines({node(100, 300, NodeKind::Line, 0.4), node(105, 300, NodeKind::Line, 1.0), node(201, 300, NodeKind::Line, 0.0),
              node(291, 300, NodeKind::Line, 0.9)})},
      // The curve round a disc between two others follows the lines and
      // the arc between them, not the arc's middle alone: fitted through
      // that alone it turned 16° at a smooth node, or lay 3 to 36 units
      // off the sweep.
      {"five close discs", 1,
       lines({node(100, 300, NodeKind::Line, 0.6), node(109, 300, NodeKind::Line, 0.8), node(124, 300, NodeKind::Line, 1.0),
              node(131, 300, NodeKind::Line, 0.7), node(148, 300, NodeKind::Line, 0.6)}),
       lines({node(100, 300, NodeKind::Line, 0.6), node(109, 300, NodeKind::Line, 0.8), node(124, 300, NodeKind::Line, 0.8),
              node(131, 300, NodeKind::Line, 0.3), node(148, 300, NodeKind::Line, 0.6)})},
      {"a fall over two short lines", 2,
       lines({node(100, 300, NodeKind::Line, 0.9), node(257, 300, NodeKind::Line, 0.5), node(272, 300, NodeKind::Line, 0.1),
              node(287, 300, NodeKind::Line, 0.0)}),
       lines({node(100, 300, NodeKind::Line, 0.9), node(257, 300, NodeKind::Line, 0.3), node(272, 300, NodeKind::Line, 0.1),
              node(287, 300, NodeKind::Line, 0.0)})},
      {"a short start line, full discs along a slant", 3,
       lines({node(100, 300, NodeKind::Line, 0.9), node(113, 299, NodeKind::Line, 0.0), node(275, 289, NodeKind::Line, 1.0),
              node(377, 282, NodeKind::Line, 1.0), node(392, 281, NodeKind::Line, 1.0)}),
       lines({node(100, 300, NodeKind::Line, 0.8), node(113, 299, NodeKind::Line, 0.0), node(275, 289, NodeKind::Line, 1.0),
              node(377, 282, NodeKind::Line, 0.5), node(392, 281, NodeKind::Line, 1.0)}),
       4.0},
      // The first curve of a side counts when its nodes are placed: left
      // out, the node on the first line moved where that curve cut 4 to 6 %
      // of the ink off a long thin run.
      {"a long fall to a hairline, the end disc holding the one before", 3,
       lines({node(100, 300, NodeKind::Line, 0.5), node(353, 300, NodeKind::Line, 0.0), node(543, 300, NodeKind::Line, 0.0),
              node(550, 300, NodeKind::Line, 0.6)}),
       lines({node(100, 300, NodeKind::Line, 0.5), node(353, 300, NodeKind::Line, 0.0), node(543, 300, NodeKind::Line, 0.0),
              node(550, 300, NodeKind::Line, 0.4)})},
      {"a long thin run, the end disc holding the one before", 3,
       lines({node(100, 300, NodeKind::Line, 0.3), node(304, 300, NodeKind::Line, 0.1), node(315, 300, NodeKind::Line, 0.8)}),
       lines({node(100, 300, NodeKind::Line, 0.8), node(304, 300, NodeKind::Line, 0.1), node(315, 300, NodeKind::Line, 0.0)})},
      // Nor may placing them make the first curve so short that whole
      // units turn its handle: a 6° corner at a smooth node.
      {"three discs close together, a run beyond", 1,
       lines({node(100, 300, NodeKind::Line, 0.9), node(112, 300, NodeKind::Line, 1.0), node(117, 300, NodeKind::Line, 0.4),
              node(191, 300, NodeKind::Line, 0.9)}),
       lines({node(100, 300, NodeKind::Line, 0.9), node(112, 300, NodeKind::Line, 0.6), node(117, 300, NodeKind::Line, 0.6),
              node(191, 300, NodeKind::Line, 0.9)}),
       2.0, 2.0},
  };
  for (const Row& row : rows) {
    Case c{std::string(row.name), row.light, test::round_without_taper(row.preset), 1.4, 0};
    c.bold_stroke = row.bold;
    c.limit = row.limit;
    // Nodes along each side where its curves follow the discs best: a
    // curve about the bold disc of a long fall, nodes halfway along each
    // line, missed 2.6 % of the ink.
    c.area_share = 0.02;
    // Round ends of a hairline (radius 4 to 6) drawn in a few units, whose
    // short handles whole units turn by a few degrees.
    c.most_kink = row.most_kink;
    expect_two_masters_on_their_sweeps(c);
  }
}

// Random spines whose pressure changes fast along curves that double back.
// Where the brush's pressure curve steps its slope between samples, the
// edge's direction read across the step pointed backwards, and the side
// about it hooked into slivers of no ink 70 to 180 units long inside the
// stroke; about a near cusp, the guess for the outer side's handle, scaled
// by the curvature there, was kept by the fit at several times the side's
// length, a spike of ink 25 to 50 units out.
TEST(TwoMasterStrokes, SidesWherePressureChangesFastHaveNoSliversSpikesOrBulges) {
  const auto curve = test::cubic_spine;
  struct Row {
    const char* name;
    std::size_t preset;
    Contour light, bold;
  };
  const std::vector<Row> rows = {
      {"three curves, a sliver in the bold master", 2,
       curve({{206.0, 453.6, 0.78}, {349.8, 389.2, -1}, {566.8, 433.4, -1}, {316.0, 280.2, 0.15}, {203.3, 404.1, -1},
              {593.7, 94.4, -1}, {141.4, 490.5, 0.53}, {612.7, 530.0, -1}, {621.9, 333.0, -1}, {187.3, 178.5, 0.61}}),
       curve({{206.9, 445.8, 0.78}, {351.5, 396.2, -1}, {568.3, 431.9, -1}, {309.3, 272.5, 0.15}, {202.3, 397.2, -1},
              {599.4, 103.8, -1}, {150.8, 490.1, 0.53}, {611.6, 537.7, -1}, {624.8, 339.1, -1}, {179.7, 177.7, 0.61}})},
      {"two curves, a sliver where the pressure rises", 4,
       curve({{486.3, 480.8, 0.47}, {231.6, 388.5, -1}, {301.0, 413.5, -1}, {468.8, 311.5, 0.81}, {346.3, 152.9, -1},
              {427.5, 249.7, -1}, {169.7, 359.5, 0.48}}),
       curve({{486.4, 483.0, 0.47}, {243.4, 382.5, -1}, {311.8, 425.0, -1}, {476.0, 305.8, 0.81}, {354.1, 158.6, -1},
              {425.0, 260.0, -1}, {176.3, 363.1, 0.48}})},
      {"two curves, a spike about a near cusp", 2,
       curve({{467.1, 126.3, 0.87}, {203.5, 577.0, -1}, {64.7, 428.8, -1}, {256.5, 221.8, 0.33}, {483.3, 583.9, -1},
              {211.9, 108.1, -1}, {102.4, 355.2, 0.90}}),
       curve({{458.4, 125.9, 0.87}, {212.9, 571.6, -1}, {59.3, 434.2, -1}, {246.8, 225.0, 0.33}, {493.2, 572.5, -1},
              {221.3, 111.4, -1}, {103.7, 352.6, 0.90}})},
      {"three curves, a spike by a node of no pressure", 0,
       curve({{422.3, 220.4, 0.72}, {124.0, 526.0, -1}, {228.1, 164.9, -1}, {241.5, 197.5, 0.50}, {585.2, 314.4, -1},
              {272.8, 255.4, -1}, {396.8, 309.1, 0.01}, {396.2, 329.8, -1}, {414.5, 131.6, -1}, {188.6, 106.8, 0.64}}),
       curve({{429.5, 222.1, 0.72}, {123.4, 523.3, -1}, {221.2, 175.3, -1}, {252.3, 200.0, 0.50}, {576.6, 311.9, -1},
              {271.3, 247.5, -1}, {390.8, 304.7, 0.01}, {399.8, 322.8, -1}, {415.7, 119.7, -1}, {185.4, 110.5, 0.64}})},
      // The fit of a side turning about a near cusp in one piece kept
      // handles that bulged it 5 to 6 units out of the sweep.
      {"two curves, a bulge about a near cusp", 5,
       curve({{351.9, 476.1, 0.45}, {325.0, 568.0, -1}, {595.7, 359.2, -1}, {151.9, 123.4, 0.37}, {516.3, 288.7, -1},
              {645.0, 53.8, -1}, {229.5, 305.6, 0.21}}),
       curve({{354.9, 477.6, 0.45}, {319.1, 556.2, -1}, {596.8, 356.9, -1}, {161.1, 123.3, 0.37}, {516.4, 288.3, -1},
              {646.5, 44.8, -1}, {231.7, 317.1, 0.21}})},
      {"two curves, a bulge where the pressure falls", 2,
       curve({{145.9, 187.9, 0.73}, {477.4, 590.5, -1}, {345.5, 475.1, -1}, {217.5, 160.9, 0.25}, {521.3, 542.9, -1},
              {434.7, 500.8, -1}, {302.1, 321.8, 0.39}}),
       curve({{137.4, 179.4, 0.73}, {488.2, 586.2, -1}, {355.3, 483.7, -1}, {226.0, 153.9, 0.25}, {523.4, 543.5, -1},
              {442.3, 490.8, -1}, {301.6, 332.1, 0.39}})},
      {"three curves, a bulge in the bold master", 1,
       curve({{318.2, 426.7, 0.36}, {608.2, 53.8, -1}, {167.9, 342.1, -1}, {497.6, 141.5, 0.89}, {560.9, 589.8, -1},
              {644.5, 174.7, -1}, {310.7, 432.1, 0.09}, {323.2, 379.6, -1}, {586.0, 347.5, -1}, {267.7, 108.1, 0.66}}),
       curve({{323.9, 437.2, 0.36}, {620.0, 43.8, -1}, {167.2, 338.1, -1}, {491.6, 153.5, 0.89}, {550.5, 586.6, -1},
              {633.8, 178.3, -1}, {304.6, 426.7, 0.09}, {317.3, 368.4, -1}, {592.3, 347.7, -1}, {262.2, 107.4, 0.66}})},
      // Where a near cusp speeds the side up, the crossing that ends a
      // fold's loop was taken where the side meets itself at the curve's
      // end, which is no crossing: the loop stayed, turning the other way,
      // a hole of no ink 9 to 58 units inside the stroke.
      {"one curve, a loop left in the bold master's side", 2,
       curve({{339.8, 150.9, 0.70}, {177.8, 432.8, -1}, {316.7, 72.5, -1}, {101.4, 412.0, 0.68}}),
       curve({{341.3, 141.3, 0.70}, {167.3, 427.5, -1}, {324.2, 61.5, -1}, {108.8, 401.0, 0.68}})},
      {"one curve, a loop left in the light master's side", 4,
       curve({{417.4, 221.4, 0.19}, {329.2, 419.3, -1}, {298.5, 120.5, -1}, {255.6, 358.6, 0.29}}),
       curve({{426.2, 226.5, 0.19}, {320.2, 409.1, -1}, {295.0, 111.9, -1}, {254.8, 348.2, 0.29}})},
      // A side that starts already turning back, on the round start's
      // circle all but: its loop has no crossing within the section, and
      // kept, it twisted into a speck of no ink 48 units inside the stroke.
      {"two curves, a fold the round start cuts short", 2,
       curve({{189.9, 278.3, 0.42}, {208.4, 269.4, -1}, {397.6, 366.1, -1}, {362.8, 222.9, 0.61}, {202.0, 221.5, -1},
              {76.0, 508.0, -1}, {361.8, 219.9, 0.88}}),
       curve({{196.9, 269.0, 0.42}, {206.2, 269.0, -1}, {398.5, 375.3, -1}, {371.2, 232.3, 0.61}, {206.7, 223.6, -1},
              {65.6, 509.4, -1}, {357.5, 229.1, 0.88}})},
      // So too a side still turning back where it reaches the round end,
      // its cusp 2 units inside the end's disc: a hole 15 units inside.
      {"two curves, a fold the round end cuts short", 4,
       curve({{162.4, 163.1, 0.84}, {196.2, 107.4, -1}, {55.8, 648.4, -1}, {193.5, 452.3, 0.68}, {415.6, 499.9, -1},
              {157.2, 341.8, -1}, {169.7, 369.5, 0.64}}),
       curve({{156.4, 174.3, 0.84}, {207.8, 100.6, -1}, {51.3, 653.8, -1}, {193.2, 454.2, 0.68}, {414.0, 497.3, -1},
              {159.5, 347.2, -1}, {181.6, 369.0, 0.64}})},
      // Where a side turns back within a unit of itself, a wedge of ink twice
      // over, whole units swapped its two sides: the wedge wound the other
      // way, a speck of no ink 50 units inside the stroke.
      {"three curves, a tip whole units turned inside out", 4,
       curve({{182.810, 214.160, 0.526}, {479.460, 68.413, -1}, {462.885, 644.960, -1}, {460.573, 194.838, 0.522},
              {560.543, 315.400, -1}, {98.691, 424.710, -1}, {183.805, 143.382, 0.471}, {609.558, 587.961, -1},
              {62.686, 57.154, -1}, {410.299, 385.687, 0.770}}),
       curve({{173.778, 212.318, 0.526}, {481.102, 58.740, -1}, {456.907, 633.229, -1}, {469.093, 198.609, 0.522},
              {568.604, 308.788, -1}, {105.015, 433.849, -1}, {173.023, 132.465, 0.471}, {609.962, 580.753, -1},
              {69.029, 48.673, -1}, {413.536, 393.902, 0.770}})},
      {"two curves, loops left in both masters", 0,
       curve({{345.2, 281.8, 0.56}, {151.8, 399.6, -1}, {201.6, 286.0, -1}, {352.3, 165.6, 0.57}, {179.2, 612.0, -1},
              {366.0, 255.3, -1}, {350.9, 284.3, 0.60}}),
       curve({{340.8, 273.0, 0.56}, {158.8, 388.5, -1}, {207.0, 293.2, -1}, {353.3, 153.7, 0.57}, {183.8, 609.2, -1},
              {377.0, 253.5, -1}, {362.2, 287.7, 0.60}})},
  };
  for (const Row& row : rows) {
    Case c{std::string(row.name), row.light, test::round_without_taper(row.preset), 1.6, 0};
    c.bold_stroke = row.bold;
    c.limit = 2.5;
    c.most_kink = 20.0;
    expect_two_masters_on_their_sweeps(c);
  }
}

namespace cut_ends {

// Cuts leaning towards each other whose lines cross 17 units above the
// spine: the light master's sides (10 units off the spine) pass below the
// crossing and keep their ink, the bold one's top side (30 units off) lies
// beyond it. A side gone in the bold master only is drawn on the crossing
// there; the light master keeps its own side, on its sweep.
TEST(TwoMasterStrokes, CutLinesCrossingInTheBoldMasterOnlyKeepTheLightSides) {
  for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
    Brush light = test::round_without_taper(0);
    light.min = light.max = 20;
    const Contour stroke = test::open_contour(
        {test::node(270, 300, NodeKind::Move, {}, start), test::node(330, 300, NodeKind::Line, {}, end)});
    Case c{"cuts crossing in the bold master, " + std::to_string(static_cast<int>(start)) + "°", stroke, light, 3.0, 0};
    c.limit = 1.5;
    c.area_share = 0.05;
    expect_two_masters_on_their_sweeps(c);
  }
}

// An end cap whose cut line runs 12° off the light master's end and 6° off
// the bold one's: cut in one master and round in the other, the masters
// had different nodes. Every master draws the end round, on the sweep of
// the stroke without that cap.
TEST(TwoMasterStrokes, AShallowCutIsRoundInEveryMasterWhenOneMasterFindsItTooShallow) {
  for (std::size_t preset : {0u, 1u, 2u}) {
    SCOPED_TRACE(default_brushes()[preset].name);
    const Brush light = test::round_without_taper(preset);
    Brush heavy = light;
    heavy.min *= 1.6;
    heavy.max *= 1.6;
    Contour thin_spine = test::line_stroke(100, 300, 500, 300);
    Contour bold_spine = test::line_stroke(100, 300, 500, 342);
    thin_spine.nodes[1].cap = bold_spine.nodes[1].cap = 12.0;
    Glyph g;
    g.name = "x";
    g.layers["light"] = test::inked({thin_spine}, light);
    g.layers["bold"] = test::inked({bold_spine}, heavy);
    std::vector<std::vector<NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      SCOPED_TRACE(master);
      const Layer& layer = g.layers.at(master);
      const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
      Layer round_end = layer;
      round_end.contours[0].nodes[1].cap.reset();
      const test::ExactInk ink = test::exact_layer_ink(round_end, 0.5);
      EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), std::min(test::accuracy_of(light) / 2.0, 2.0));
      shapes.push_back(test::node_kinds(got));
    }
    EXPECT_EQ(shapes[0], shapes[1]) << "the masters do not have the same nodes";
  }
}

}  // namespace cut_ends

}  // namespace
}  // namespace two_master_strokes_test
}  // namespace tv
