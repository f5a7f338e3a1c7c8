// Cut ends against the exact sweep: a cut takes only what its own end
// sweeps beyond its line, whatever the spine's handles do, in a font of
// one master (display and build) and of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ink/ink.h"
#include "core/ink/stroke_cache.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace cut_ends_test {
namespace {

// A curve whose last handle overshoots its end kept 180 of 7,861 units² of
// the Crayon's ink with its end cut (the round nibs 0.3 to 8 %), nothing
// with both cuts; a stroke back over its cut start lost the returning arm
// across the cut. Each preset without taper, for display and for the
// build, within half the accuracy (and 2 units) of the sweep and its area
// within 5 %. (A tapered nib narrows over the spine run on past a cut end,
// so that its cut end is drawn wider than the sweep's: not judged here.)
TEST(CutEnds, ACutTrimsItsOwnEndNeverTheStroke) {
  for (const Brush& b : default_brushes()) {
    if (b.taper > 0.0) continue;
    for (const test::Spine& sp : test::cut_end_spines()) {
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
// however far that lay. Both masters with the same nodes, each within 5 %
// of the area of its own sweep.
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

}  // namespace
}  // namespace cut_ends_test
}  // namespace tv
