// Cut ends against the exact sweep: a cut takes only what its own end
// sweeps beyond its line, whatever the spine's handles do, in a font of
// one master (display and build) and of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/geom/winding.h"
#include "core/ink/ink.h"
#include "core/model/contour_path.h"
#include "core/ink/stroke_cache.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace cut_ends_test {
namespace {

// A curve whose last handle overshoots its end kept 180 of 7,861 units² of
// the Crayon's ink with its end cut (the round nibs 0.3 to 8 %), nothing
// with both cuts; a stroke back over its cut start lost the returning arm
// across the cut; a hook that rises from its cut start past the cut line
// lost the ink it keeps once beyond the end's reach (7 to 16 units off:
// the hull across the reach's limit was clipped whole); a start cut whose
// reach spans the whole stroke left the run past the other end uncut. A
// tapered end was
// drawn full width up to its cut, the taper spent on the spine run on past
// it (9 to 60 units off). Each preset, for display and for the build,
// within half the accuracy (and 2 units) of the sweep and its area within
// 5 %. What the Pinceau's overshooting end keeps beyond its line is a
// sliver whose end, where the nib's edge meets the line at a slant, was
// sharpened into a corner where the edges either side meet, 1.3 units out
// of the ink (1.66 off in all).
TEST(CutEnds, ACutTrimsItsOwnEndNeverTheStroke) {
  std::vector<test::Spine> spines = test::cut_end_spines();
  Contour hook = test::open_contour({test::node(474, 249, NodeKind::Move), test::node(447, 116, NodeKind::Off),
                                     test::node(475, 615, NodeKind::Off), test::node(368, 251, NodeKind::Curve)});
  hook.nodes.front().cap = 60.0;
  spines.push_back({"hook past its cut start", hook, [](const Brush&) { return 10; }});
  // A slanted start cut whose reach covers the whole stroke takes the run
  // past the other end too: a broad nib kept a block of it 179 units off.
  Contour covered = test::open_contour({test::node(204, 324, NodeKind::Move, 0.88), test::node(166, 304, NodeKind::Off),
                                        test::node(575, 589, NodeKind::Off), test::node(295, 472, NodeKind::Curve, 0.31)});
  covered.nodes.front().cap = 17.0;
  covered.nodes.back().cap = 151.0;
  spines.push_back({"start's reach over it all", covered, [](const Brush&) { return 10; }});
  for (const Brush& b : default_brushes()) {
    for (const test::Spine& sp : spines) {
      const Layer layer = test::inked({sp.stroke}, b);
      const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
      const double area = test::ink_area(ink);
      for (bool build : {false, true}) {
        SCOPED_TRACE(b.name + " / " + sp.name + (build ? " / build" : " / display"));
        stroke_cache_clear();
        const std::vector<Contour> got = build ? ink_layer(layer).contours : ink_layer_full(layer, false).contours;
        const double off = test::hausdorff_of_fill_to_ink(got, ink);
        const double filled = test::fill_area(got, ink);
        const double limit = std::min(test::accuracy_of(b) / 2.0, 2.0);
        std::printf("%-16s %-24s %-7s off %5.2f (max %4.2f)  area %7.0f of %7.0f\n", b.name.c_str(),
                    sp.name.c_str(), build ? "build" : "display", off, limit, filled, area);
        EXPECT_LE(off, limit);
        EXPECT_NEAR(filled, area, 0.05 * area);
      }
    }
  }
}

// An arch whose cuts lean towards each other held 3.1 times its sweep's
// ink in a font of two masters, each side run along to its cut line
// however far that lay; the Pinceau's bold arch, whose inner side dips
// under the crossing of the cut lines far from either end, was drawn
// through the crossing, filling the top of its counter (13 units off).
// Both masters with the same nodes, each within 5 % of the area of its own
// sweep and within the distance limit of the cut ends of one master.
TEST(CutEnds, LeaningCutsOnAnArchAndACupInTwoMasters) {
  for (std::size_t preset : {0u, 1u, 2u, 3u}) {
    for (const test::Spine& sp : test::leaning_cut_spines()) {
      const Brush light = test::round_without_taper(preset);
      Brush heavy = light;
      heavy.min *= 1.6;
      heavy.max *= 1.6;
      Glyph g;
      g.name = "x";
      g.layers["light"] = test::inked({sp.stroke}, light);
      g.layers["bold"] = test::inked({sp.stroke}, heavy);
      std::vector<std::vector<NodeKind>> shapes;
      for (const char* master : {"light", "bold"}) {
        SCOPED_TRACE(light.name + " / " + sp.name + " / " + master);
        const Layer& layer = g.layers.at(master);
        const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
        const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
        const double off = test::hausdorff_of_fill_to_ink(got, ink);
        const double filled = test::fill_area(got, ink), area = test::ink_area(ink);
        std::printf("%-16s %-20s %-5s off %5.2f  area %7.0f of %7.0f\n", light.name.c_str(), sp.name.c_str(), master,
                    off, filled, area);
        EXPECT_NEAR(filled, area, 0.05 * area);
        EXPECT_LE(off, std::min(test::accuracy_of(layer.ink.value()) / 2.0, 2.0));
        std::vector<NodeKind> kinds;
        for (const Contour& k : got) {
          for (const Node& n : k.nodes) kinds.push_back(n.kind);
          kinds.push_back(NodeKind::Move);
        }
        shapes.push_back(std::move(kinds));
      }
      EXPECT_EQ(shapes[0], shapes[1]) << sp.name << ": the masters do not have the same nodes";
    }
  }
}

// A straight stroke whose cut is square to it in the light master and
// slanted in the bold one (its end direction 10° off): the light sides end
// on the cut line, one bold side short of it, and the line drawn across
// the cut to that side alone gave the bold master a node more (the build
// refused 1 to 5 glyphs of 100 of the random table for it). Both ends, the
// presets of a font of two masters: the same nodes, each on its sweep.
TEST(CutEnds, ACutSquareInOneMasterAndSlantedInAnotherKeepsTheNodes) {
  for (std::size_t preset : {0u, 1u, 2u, 3u}) {
    for (bool at_end : {true, false}) {
      const Brush light = test::round_without_taper(preset);
      Brush heavy = light;
      heavy.min *= 1.6;
      heavy.max *= 1.6;
      Contour square = test::line_stroke(100, 100, 300, 100);
      Contour slanted = at_end ? test::line_stroke(100, 135.3, 300, 100) : test::line_stroke(100, 100, 300, 135.3);
      for (Contour* c : {&square, &slanted}) (at_end ? c->nodes.back() : c->nodes.front()).cap = 90.0;
      Glyph g;
      g.name = "x";
      g.layers["light"] = test::inked({square}, light);
      g.layers["bold"] = test::inked({slanted}, heavy);
      std::vector<std::vector<NodeKind>> shapes;
      for (const char* master : {"light", "bold"}) {
        SCOPED_TRACE(light.name + (at_end ? " / end cut / " : " / start cut / ") + master);
        const Layer& layer = g.layers.at(master);
        const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
        const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
        EXPECT_LE(test::hausdorff_of_fill_to_ink(got, ink), std::min(test::accuracy_of(light) / 2.0, 2.0));
        std::vector<NodeKind> kinds;
        for (const Contour& k : got) {
          for (const Node& n : k.nodes) kinds.push_back(n.kind);
          kinds.push_back(NodeKind::Move);
        }
        shapes.push_back(std::move(kinds));
      }
      EXPECT_EQ(shapes[0], shapes[1]) << light.name << ": the masters do not have the same nodes";
    }
  }
}

// The area the outline fills beyond the cut line of the stroke's `at_end`
// end, within `near` of its node, that the sweep leaves empty (a unit past
// the line, read every half unit). The line is found from the definition:
// through the end node at the cap's angle, on the side the spine leaves it
// (from the nearest other node to the end node).
double area_past_cut(const std::vector<Contour>& got, const test::ExactInk& ink, const Contour& stroke, bool at_end,
                     double near) {
  constexpr double pi = 3.14159265358979323846;
  std::vector<const Node*> nodes;
  for (const Node& n : stroke.nodes) nodes.push_back(&n);
  if (!at_end) std::reverse(nodes.begin(), nodes.end());
  const Node& e = *nodes.back();
  if (!e.cap) return 0.0;
  const Point p{e.x, e.y};
  Point u{};
  for (std::size_t k = nodes.size() - 1; k-- > 0;) {
    const Point q{nodes[k]->x, nodes[k]->y};
    if (length(p - q) > 1e-9) {
      u = (p - q) * (1.0 / length(p - q));
      break;
    }
  }
  const double t = *e.cap * pi / 180.0;
  Point m{std::sin(t), -std::cos(t)};
  if (dot(m, u) < 0.0) m = m * -1.0;
  OutlinePath fill;
  for (const Contour& c : got) append_contour_path(c, fill);
  double area = 0.0;
  for (double y = p.y - near; y <= p.y + near; y += 0.5) {
    for (double x = p.x - near; x <= p.x + near; x += 0.5) {
      const Point q{x, y};
      if (dot(m, q - p) > 1.0 && length(q - p) <= near && winding_number(fill, q) != 0 && !test::ink_covers(ink, q)) {
        area += 0.25;
      }
    }
  }
  return area;
}

// One master of a two-master glyph as the font draws it, against its own
// sweep: how far off it lies, and what it fills past both cut lines within
// `reach` of the nib's largest radius around the end nodes.
struct MasterInk {
  std::vector<Contour> got;
  test::ExactInk ink;
  double off = 0.0, past = 0.0, area = 0.0;
};

MasterInk master_ink(const Glyph& g, const char* master, double reach) {
  const Layer& layer = g.layers.at(master);
  MasterInk m;
  m.got = ink_layer_for_font(g, layer, 2).contours;
  m.ink = test::exact_layer_ink(layer, 0.5);
  m.off = test::hausdorff_of_fill_to_ink(m.got, m.ink);
  m.area = test::ink_area(m.ink);
  const double r = std::max(layer.ink->min, layer.ink->max) / 2.0;
  for (bool at_end : {false, true}) m.past += area_past_cut(m.got, m.ink, layer.contours.front(), at_end, reach * r);
  return m;
}

// Cut ends in a font of two masters where the clip of each side at its own
// line, run along or trimmed at the one place it crossed, left ink beyond
// it: the Feutre's side lying almost along its cut line drew a wedge of
// about 4,700 units² past it, 37 units off the sweep (the bold master);
// the Pointe souple's loop that comes back across its start's cut line
// kept a spike there, 36 units off (the light master). Each master within
// the distance limit of its own sweep, what it fills past the cut line
// under 1 % of its ink (at most a sliver along the line, within the
// distance limit), both masters with the same nodes. A stroke turning a
// corner within its cut end's reach kept the ink of the section before
// the corner beyond the line (the Marqueur plat's bold master, 43 units
// off): the cut takes what the end's nibs sweep there too, even where
// that section ends on a cut of its own (it kept 6,800 units² past the
// end's line, 47 units off, the bold master).
TEST(CutEnds, TwoMastersKeepNoInkPastTheCutLine) {
  struct Case {
    const char* name;
    std::size_t preset;
    Contour light, bold;
  };
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  // The stroke whose side before its corner comes in pieces, its start
  // round or cut.
  auto pieces_light = [&](std::optional<double> start_cut) {
    return spine({test::node(100, 300, NodeKind::Move, 1.0, start_cut), test::node(170, 305, NodeKind::Off),
                  test::node(240, 308, NodeKind::Off), test::node(300, 308, NodeKind::Curve, 1.0),
                  test::node(310, 308, NodeKind::Off), test::node(320, 308, NodeKind::Off),
                  test::node(330, 307, NodeKind::Curve, 1.0), test::node(340, 306, NodeKind::Off),
                  test::node(350, 305, NodeKind::Off), test::node(360, 304, NodeKind::Curve, 1.0),
                  test::node(373, 303, NodeKind::Off), test::node(387, 302, NodeKind::Off),
                  test::node(400, 300, NodeKind::Curve, 1.0), test::node(405, 320, NodeKind::Off),
                  test::node(405, 340, NodeKind::Off), test::node(400, 360, NodeKind::Curve, 1.0, 0.0)});
  };
  auto pieces_bold = [&](std::optional<double> start_cut) {
    return spine({test::node(90, 290, NodeKind::Move, 1.0, start_cut), test::node(165, 296, NodeKind::Off),
                  test::node(240, 300, NodeKind::Off), test::node(300, 300, NodeKind::Curve, 1.0),
                  test::node(312, 300, NodeKind::Off), test::node(324, 299, NodeKind::Off),
                  test::node(336, 298, NodeKind::Curve, 1.0), test::node(348, 297, NodeKind::Off),
                  test::node(360, 296, NodeKind::Off), test::node(372, 295, NodeKind::Curve, 1.0),
                  test::node(383, 294, NodeKind::Off), test::node(394, 293, NodeKind::Off),
                  test::node(405, 292, NodeKind::Curve, 1.0), test::node(410, 320, NodeKind::Off),
                  test::node(410, 345, NodeKind::Off), test::node(405, 372, NodeKind::Curve, 1.0, 0.0)});
  };
  const Case cases[] = {
      {"a side along its cut line", 0,
       spine({test::node(104.7, 388.7, NodeKind::Move, 0.17), test::node(212.8, 435.9, NodeKind::Off),
              test::node(187.9, 448.6, NodeKind::Off), test::node(294.7, 359.9, NodeKind::Curve, 0.66, 171.5)}),
       spine({test::node(96.9, 380.2, NodeKind::Move, 0.17), test::node(215.7, 433.4, NodeKind::Off),
              test::node(181.5, 457.6, NodeKind::Off), test::node(293.8, 367.8, NodeKind::Curve, 0.66, 171.5)})},
      {"a loop back across its start's cut line", 3,
       spine({test::node(330.7, 412.6, NodeKind::Move, 0.73, 21.5), test::node(501.5, 317.1, NodeKind::Off),
              test::node(268.8, 514.5, NodeKind::Off), test::node(364.8, 469.8, NodeKind::Curve, 0.29),
              test::node(623.6, 321.2, NodeKind::Off), test::node(354.5, 560.0, NodeKind::Off),
              test::node(314.7, 332.1, NodeKind::Curve, 0.32)}),
       spine({test::node(330.7, 424.0, NodeKind::Move, 0.73, 21.5), test::node(506.3, 319.5, NodeKind::Off),
              test::node(269.6, 524.2, NodeKind::Off), test::node(368.3, 457.9, NodeKind::Curve, 0.29),
              test::node(619.5, 312.1, NodeKind::Off), test::node(366.4, 552.7, NodeKind::Off),
              test::node(316.4, 323.3, NodeKind::Curve, 0.32)})},
      {"a corner within the cut end's reach", 5,
       spine({test::node(417.2, 388.5, NodeKind::Move, 0.13), test::node(110.5, 86.8, NodeKind::Off),
              test::node(66.4, 121.0, NodeKind::Off), test::node(340.6, 322.7, NodeKind::Curve, 0.13),
              test::node(303.6, 388.5, NodeKind::Off), test::node(166.3, 338.5, NodeKind::Off),
              test::node(123.0, 277.4, NodeKind::Curve, 0.41, 65.6)}),
       spine({test::node(415.5, 382.6, NodeKind::Move, 0.13), test::node(101.1, 82.4, NodeKind::Off),
              test::node(68.3, 119.6, NodeKind::Off), test::node(348.9, 332.2, NodeKind::Curve, 0.13),
              test::node(299.3, 385.9, NodeKind::Off), test::node(165.8, 338.6, NodeKind::Off),
              test::node(124.9, 281.4, NodeKind::Curve, 0.41, 65.6)})},
      // The side before the corner in several pieces: where it leaves the
      // ink of the stroke's middle beyond the line, the outline goes round
      // the edge of that nib onto the line, and along it to the corner's
      // round end.
      {"a side in pieces before a corner within the reach", 5, pieces_light({}), pieces_bold({})},
      // The same stroke cut square at its start too: the section before
      // the corner ends on a cut of its own, and the end's cut still
      // takes what that section's nibs sweep beyond the end's line.
      {"a corner within the reach, both ends cut", 5, pieces_light(90.0), pieces_bold(90.0)},
      // A bend so tight that its side, clipped from the cut end inwards,
      // first meets ink the cut leaves where the bend's other arm lies
      // beyond the line, nowhere near it: laid straight from there onto
      // the line, it filled what lies between (64 units off, the bold
      // master).
      {"a side run on into the other arm's ink", 5,
       spine({test::node(262.7, 291.9, NodeKind::Move, 0.95, 180.0), test::node(580.1, 452.5, NodeKind::Off),
              test::node(53.7, 578.6, NodeKind::Off), test::node(201.9, 211.8, NodeKind::Curve, 0.24)}),
       spine({test::node(271.1, 302.4, NodeKind::Move, 0.95, 180.0), test::node(586.6, 464.3, NodeKind::Off),
              test::node(59.5, 580.9, NodeKind::Off), test::node(212.0, 218.4, NodeKind::Curve, 0.24)})},
  };
  for (const Case& c : cases) {
    const Glyph g = test::two_master_glyph(c.light, c.bold, test::round_without_taper(c.preset));
    std::vector<std::vector<NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + master);
      const MasterInk m = master_ink(g, master, 8.0);
      std::printf("%-40s %-5s off %5.2f  past the cut %7.1f of %7.0f\n", c.name, master, m.off, m.past, m.area);
      EXPECT_LE(m.off, std::min(test::accuracy_of(*g.layers.at(master).ink) / 2.0, 2.0));
      EXPECT_LE(m.past, 0.01 * m.area);
      shapes.push_back(test::node_kinds(m.got));
    }
    EXPECT_EQ(shapes[0], shapes[1]) << c.name << ": the masters do not have the same nodes";
  }
}

// A short stroke cut at both ends whose cut lines cross: a side clipped at
// one end's line still ended beyond the other end's, as the side drew it,
// and the outline ran from there across what that cut takes (the Plume
// biseautée's light master filled 2,900 units² past the lines, 164 units
// off the sweep, the bold one 7,800, 188 off). Each master fills under 1 %
// of its ink past either cut line and lies within 20 units of its sweep
// (what is left: ink missing along the pressed side, about 16 units in the
// light master), both masters with the same nodes. The Marqueur plat's
// hook drew its bold master 265 units off; where its light master still
// misses ink elsewhere (44 units, a fifth of its area) and both keep a
// sliver past the cuts, its bounds are looser, but a side pressed onto the
// wrong line or ending anywhere but on its pressed piece breaks the
// masters' nodes or loses half the ink.
TEST(CutEnds, ASideEndingPastTheOtherCutsLineEndsOnIt) {
  struct Case {
    const char* name;
    std::size_t preset;
    Contour light, bold;
    // The most each master may fill past the cuts (a share of its ink), lie
    // off its sweep, and miss of its sweep's area or fill more than it.
    double past_share, off, area_share;
  };
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  const Case cases[] = {
      {"a broad nib's short curve", 4,
       spine({test::node(203.6, 323.9, NodeKind::Move, 0.88, 17.0), test::node(165.8, 304.3, NodeKind::Off),
              test::node(575.2, 588.8, NodeKind::Off), test::node(295.0, 471.8, NodeKind::Curve, 0.31, 151.3)}),
       spine({test::node(211.6, 327.9, NodeKind::Move, 0.88, 17.0), test::node(172.8, 305.1, NodeKind::Off),
              test::node(566.9, 586.8, NodeKind::Off), test::node(304.4, 471.4, NodeKind::Curve, 0.31, 151.3)}),
       0.01, 20.0, 0.05},
      {"a wide nib's hook", 5,
       spine({test::node(422.9, 306.1, NodeKind::Move, 0.42, 96.7), test::node(589.7, 161.8, NodeKind::Off),
              test::node(413.8, 160.0, NodeKind::Off), test::node(482.1, 221.2, NodeKind::Curve, 0.56, 176.1)}),
       spine({test::node(413.3, 309.7, NodeKind::Move, 0.42, 96.7), test::node(597.2, 156.2, NodeKind::Off),
              test::node(425.2, 171.9, NodeKind::Off), test::node(489.2, 215.3, NodeKind::Curve, 0.56, 176.1)}),
       0.1, 50.0, 0.2},
  };
  for (const Case& c : cases) {
    const Glyph g = test::two_master_glyph(c.light, c.bold, test::round_without_taper(c.preset));
    std::vector<std::vector<NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      SCOPED_TRACE(std::string(c.name) + " / " + master);
      const MasterInk m = master_ink(g, master, 3.0);
      const double filled = test::fill_area(m.got, m.ink);
      std::printf("%-28s %-5s off %6.2f  past the cuts %7.1f  area %7.0f of %7.0f\n", c.name, master, m.off, m.past,
                  filled, m.area);
      EXPECT_LE(m.past, c.past_share * m.area);
      EXPECT_LE(m.off, c.off);
      EXPECT_NEAR(filled, m.area, c.area_share * m.area);
      shapes.push_back(test::node_kinds(m.got));
    }
    EXPECT_EQ(shapes[0], shapes[1]) << c.name << ": the masters do not have the same nodes";
  }
}

// Each master of `g` within `limit` of its own sweep (printed under
// `what`), both masters drawn with the same nodes.
void expect_masters_within(const Glyph& g, const char* what, double limit) {
  std::vector<std::vector<NodeKind>> shapes;
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(master);
    const Layer& layer = g.layers.at(master);
    const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
    const double off = test::hausdorff_of_fill_to_ink(got, test::exact_layer_ink(layer, 0.5));
    std::printf("%s %-5s off %6.2f\n", what, master, off);
    EXPECT_LE(off, limit);
    shapes.push_back(test::node_kinds(got));
  }
  EXPECT_EQ(shapes[0], shapes[1]) << "the masters do not have the same nodes";
}

// A section ending on a cut of its own whose spine curls back within the
// other end's reach (the Marqueur plat's wide nib, cut at both ends): a
// side leaves the ink that end's cut takes deep beyond its line, and laid
// straight from there onto the line it went across the ink the section's
// middle keeps, missing ink 119 units from the outline (the bold master).
// That ink stays: each master within 30 units of its sweep (what it still
// fills past the line, about 25), both masters with the same nodes.
TEST(CutEnds, ACutKeepsTheInkOfAMiddleThatCurlsBackBeyondItsLine) {
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  const Contour light = spine(
      {test::node(344.307089, 274.596548, NodeKind::Move, 0.127065, 36.665851),
       test::node(164.347076, 273.057830, NodeKind::Off), test::node(570.745444, 594.589460, NodeKind::Off),
       test::node(342.779756, 405.239677, NodeKind::Curve, 0.006899), test::node(406.716383, 80.041850, NodeKind::Off),
       test::node(227.971256, 560.316765, NodeKind::Off),
       test::node(342.559433, 443.760109, NodeKind::Curve, 0.510864, 119.016287)});
  const Contour bold = spine(
      {test::node(353.121418, 272.661212, NodeKind::Move, 0.127065, 36.665851),
       test::node(155.748202, 261.654781, NodeKind::Off), test::node(582.129054, 592.324214, NodeKind::Off),
       test::node(335.353806, 404.554199, NodeKind::Curve, 0.006899), test::node(401.600878, 90.418957, NodeKind::Off),
       test::node(222.149462, 548.967127, NodeKind::Off),
       test::node(336.485557, 452.820023, NodeKind::Curve, 0.510864, 119.016287)});
  const Glyph g = test::two_master_glyph(light, bold, test::round_without_taper(5));
  expect_masters_within(g, "middle curling back beyond the end's line", 30.0);
}

// A cut within a few degrees of the stroke's start (the Feutre), whose
// reach spans the stroke's first bend: the side clipped from the start
// inwards leaves the taken ink in the bend's other arm, which lies wholly
// beyond the line and clear of it, so no point of it reaches the line
// within ink. It is clipped where the cut stops taking it, not drawn on
// to its inner end across the stroke (151 units off); its way from there
// straight onto the line, with the other side pressed onto the line, filled
// what lies between (52 units off, the bold master), and now runs back
// along the other side instead (what is left, about 25 units off, lies
// where the other side crosses the line): each master within 30 units of
// its sweep, both masters with the same nodes.
TEST(CutEnds, ASideWithNoWayOntoTheLineWithinInkIsClippedWhereTheCutStopsTakingIt) {
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  const Contour light = spine(
      {test::node(131.7, 427.7, NodeKind::Move, 0.88, 54.9), test::node(187.4, 574.3, NodeKind::Off),
       test::node(543.8, 154.4, NodeKind::Off), test::node(369.0, 254.1, NodeKind::Curve, 0.24),
       test::node(399.4, 645.3, NodeKind::Off), test::node(194.9, 400.6, NodeKind::Off),
       test::node(295.4, 454.3, NodeKind::Curve, 0.43), test::node(645.7, 553.6, NodeKind::Off),
       test::node(323.5, 116.9, NodeKind::Off), test::node(412.8, 175.4, NodeKind::Curve, 0.47)});
  const Contour bold = spine(
      {test::node(125.5, 428.7, NodeKind::Move, 0.88, 54.9), test::node(198.7, 583.9, NodeKind::Off),
       test::node(548.0, 155.8, NodeKind::Off), test::node(374.2, 250.7, NodeKind::Curve, 0.24),
       test::node(391.6, 649.6, NodeKind::Off), test::node(205.7, 393.5, NodeKind::Off),
       test::node(289.9, 444.6, NodeKind::Curve, 0.43), test::node(645.5, 564.3, NodeKind::Off),
       test::node(329.9, 106.1, NodeKind::Off), test::node(404.1, 181.7, NodeKind::Curve, 0.47)});
  const Glyph g = test::two_master_glyph(light, bold, test::round_without_taper(0));
  expect_masters_within(g, "side with no way onto the line within ink", 30.0);
}

// Tight bends whose other arm the cut leaves beyond its line and clear of
// it, in ink of the stroke's middle: a side that ends there went straight
// onto the line, and the other side, pressed onto the line, left it where
// it enters that ink, so the outline filled the gap between (the Feutre's
// bold master 41 units off, the Pinceau's 39). That side's spent pieces
// now draw the edge of that ink to where the other side enters it and the
// other side's own curve back to the line, a pinch of no area: each master
// within 12 units of its sweep, both masters with the same nodes.
TEST(CutEnds, AnArmBeyondTheLineAndClearOfItIsJoinedByAPinch) {
  struct Case {
    const char* name;
    std::size_t preset;
    Contour light, bold;
  };
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  const Case cases[] = {
      {"a hook back under its start's cut", 0,
       spine({test::node(484.5, 219.3, NodeKind::Move, 0.80, 113.4), test::node(609.9, 121.2, NodeKind::Off),
              test::node(269.5, 52.2, NodeKind::Off), test::node(459.0, 239.8, NodeKind::Curve, 0.42),
              test::node(427.4, 423.4, NodeKind::Off), test::node(336.3, 421.8, NodeKind::Off),
              test::node(269.5, 189.1, NodeKind::Curve, 0.61)}),
       spine({test::node(483.8, 208.0, NodeKind::Move, 0.80, 113.4), test::node(617.6, 130.8, NodeKind::Off),
              test::node(273.1, 41.3, NodeKind::Off), test::node(459.3, 231.8, NodeKind::Curve, 0.42),
              test::node(425.4, 420.1, NodeKind::Off), test::node(325.2, 433.5, NodeKind::Off),
              test::node(273.3, 199.2, NodeKind::Curve, 0.61)})},
      {"a curl between two cuts", 2,
       spine({test::node(345.2, 488.3, NodeKind::Move, 0.64, 117.7), test::node(354.2, 208.2, NodeKind::Off),
              test::node(104.6, 365.6, NodeKind::Off), test::node(165.0, 244.6, NodeKind::Curve, 0.56, 72.7)}),
       spine({test::node(355.9, 488.4, NodeKind::Move, 0.64, 117.7), test::node(362.9, 213.3, NodeKind::Off),
              test::node(114.4, 362.6, NodeKind::Off), test::node(158.9, 252.0, NodeKind::Curve, 0.56, 72.7)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_masters_within(test::two_master_glyph(c.light, c.bold, test::round_without_taper(c.preset)), c.name, 12.0);
  }
}

// A stroke shorter than its cut end's reach: the nibs of its round start
// lie in what the cut clips, but the start's half disc was drawn whole in
// a font of two masters, 45,000 units² of ink beyond the end's cut line
// (the Marqueur plat's round nib, its bold master). What each master fills
// past the cut line within the end's reach stays under 2 % of its ink,
// both masters with the same nodes.
TEST(CutEnds, ARoundEndWithinTheCutsReachIsCutToo) {
  auto spine = [](std::vector<Node> nodes) { return test::open_contour(std::move(nodes)); };
  const Contour light_spine =
      spine({test::node(377.4, 469.5, NodeKind::Move, 0.72), test::node(281.6, 389.8, NodeKind::Off),
             test::node(193.3, 112.8, NodeKind::Off), test::node(328.7, 459.8, NodeKind::Curve, 0.60, 93.4)});
  const Contour bold_spine =
      spine({test::node(375.8, 458.0, NodeKind::Move, 0.72), test::node(281.7, 388.0, NodeKind::Off),
             test::node(189.3, 119.8, NodeKind::Off), test::node(318.4, 467.2, NodeKind::Curve, 0.60, 93.4)});
  const Glyph g = test::two_master_glyph(light_spine, bold_spine, test::round_without_taper(5));
  std::vector<std::vector<NodeKind>> shapes;
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(master);
    const Layer& layer = g.layers.at(master);
    const std::vector<Contour> got = ink_layer_for_font(g, layer, 2).contours;
    const test::ExactInk ink = test::exact_layer_ink(layer, 0.5);
    const double area = test::ink_area(ink);
    const double past = area_past_cut(got, ink, layer.contours.front(), true, 3.0 * layer.ink->max);
    std::printf("round start within the cut's reach %-5s past the cut %7.1f of %7.0f\n", master, past, area);
    EXPECT_LE(past, 0.02 * area);
    shapes.push_back(test::node_kinds(got));
  }
  EXPECT_EQ(shapes[0], shapes[1]) << "the masters do not have the same nodes";
}

}  // namespace
}  // namespace cut_ends_test
}  // namespace tv
