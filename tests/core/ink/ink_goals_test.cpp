// What an inked outline must be on every ordinary spine: curves with few
// nodes, within half the brush's accuracy (and 2 units) of the exact sweep,
// and smooth where it is meant to be smooth. The pieces are made here from
// the exact nib, so that each row judges the fit and its rounding alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/ink/silhouette_fit.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace {

struct Row {
  test::OutlineFigures figures;
  double off = 0.0;
  double limit = 0.0;
  int allowed = 0;
};

Row judge(const Brush& b, const test::Spine& sp, bool against_sweep = true) {
  const std::vector<Contour> got =
      fit_silhouette(test::exact_stroke_pieces(sp.stroke, b, 4.0), false, {}, test::step_of(b), test::thickness_of(b));
  Row r;
  r.figures = test::measure_outline(got);
  if (against_sweep) r.off = test::hausdorff_to_ink(got, test::exact_stroke_ink(sp.stroke, b, 0.5));
  r.limit = std::min(test::accuracy_of(b) / 2.0, 2.0);
  r.allowed = 2 * sp.designer_nodes(b);
  std::printf("%-16s %-8s nodes %3d (max %3d) curves %3d  off %5.2f (max %4.2f)  kink %5.2f°%s\n", b.name.c_str(),
              sp.name.c_str(), r.figures.on_curve, r.allowed, r.figures.curves, r.off, r.limit, r.figures.worst_kink,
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
      EXPECT_LE(r.figures.most_segments_in_a_ring, 4);
    }
  }
}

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
}  // namespace tv
