// Grown and melted outlines judged as type: curves with few nodes, smooth
// where they are meant to be, and where the definition puts them (a distance
// computed here, or the exact sweep of the brush).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/geom/bezier.h"
#include "core/ink/ink.h"
#include "core/ink/stroke_outline.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace tv {
namespace {

using test::node;

// The largest distance from the outline's boundary, sampled finely, to where
// `distance` says it should be (0 on the true boundary).
double worst_off(const std::vector<Contour>& outline, const std::function<double(Point)>& distance) {
  double worst = 0.0;
  for (const Contour& c : outline) {
    for (const ContourSegment& s : contour_segments(c)) {
      for (int i = 0; i <= 64; ++i) worst = std::max(worst, std::abs(distance(point_at(s.curve, i / 64.0))));
    }
  }
  return worst;
}

double to_segment(Point p, Point a, Point b) {
  const Point d = b - a;
  const double t = std::clamp(dot(p - a, d) / dot(d, d), 0.0, 1.0);
  return length(p - (a + d * t));
}

TEST(StrokeOutline, GrownOutlineKeepsCurvesAndFewNodes) {
  Contour circle = test::circle_spine({0, 0}, 100);
  circle.closed = true;
  circle.nodes.pop_back();
  circle.nodes[0].kind = NodeKind::Curve;
  Contour square = test::open_contour({node(0, 0), node(100, 0), node(100, 100), node(0, 100)});
  square.closed = true;
  struct Case {
    const char* name;
    Contour shape;
    double radius;
    int most_nodes;  // as a designer draws it
    int curves;
    std::function<double(Point)> distance;  // from the exact grown boundary
  };
  const Case cases[] = {
      {"circle", circle, 10, 4, 3, [](Point p) { return length(p) - 110.0; }},
      {"square", square, 10, 8, 4,
       [](Point p) {
         const Point q{std::clamp(p.x, 0.0, 100.0), std::clamp(p.y, 0.0, 100.0)};
         return length(p - q) - 10.0;
       }},
      {"line", test::line_stroke(0, 0, 100, 0), 5, 6, 4,
       [](Point p) { return to_segment(p, {0, 0}, {100, 0}) - 5.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Contour> got = {c.shape};
    ASSERT_TRUE(stroke_outline(got, OutlineMode::Grow, c.radius));
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    EXPECT_LE(f.on_curve, c.most_nodes);  // polygon offsetting gave a 32-gon for the circle
    EXPECT_EQ(f.curves, c.curves);
    EXPECT_LE(f.worst_kink, 0.5);
    EXPECT_LE(worst_off(got, c.distance), 0.75);  // the fit's half unit and the rounding
  }
}

Layer melted(std::vector<Contour> strokes, double melt) {
  Brush b = default_brushes()[0];  // "Feutre"
  b.melt = melt;
  return test::inked(std::move(strokes), b);
}

// Melted junctions against the exact sweep closed by the melt radius. The
// kinks that remain at the stem edges come from the strokes' own fitted
// outlines, which the melt starts from; they are not judged here.
TEST(Melt, JunctionsKeepCurvesAndFewNodes) {
  using test::line_stroke;
  struct Case {
    std::string name;
    Layer layer;
    int designer_nodes;  // caps of three nodes, a fillet of two at each notch
    double most_off;
  };
  std::vector<Case> cases;
  for (double melt : {0.3, 0.5, 1.0}) {
    const std::string m = " melt " + std::to_string(melt).substr(0, 3);
    cases.push_back({"T" + m, melted({line_stroke(100, 600, 500, 600), line_stroke(300, 600, 300, 100)}, melt), 13, 2.0});
    cases.push_back({"X" + m, melted({line_stroke(100, 100, 500, 600), line_stroke(500, 100, 100, 600)}, melt), 20, 3.0});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Contour> got = ink_layer_full(c.layer, false).contours;
    ASSERT_EQ(got.size(), 1u);
    const test::OutlineFigures f = test::measure_outline(got);
    const double off = test::hausdorff_to_ink(got, test::exact_layer_ink(c.layer, 0.5));
    std::printf("%-10s nodes %2d (max %2d) curves %2d off %4.2f kink %5.2f°\n", c.name.c_str(), f.on_curve,
                2 * c.designer_nodes, f.curves, off, f.worst_kink);
    EXPECT_GE(2 * f.curves, f.on_curve - 8);  // curves kept: the melt used to give polygons
    EXPECT_LE(f.on_curve, 2 * c.designer_nodes);
    EXPECT_LE(off, c.most_off);
  }
}

// The sample's "n" as the canvas and the built font of two masters hold it:
// the sections of its strokes, tangent-continuous at every smooth node.
TEST(Melt, SampleNIsSmoothAtBothMasters) {
  Glyph g;
  g.name = "n";
  g.layers["light"] = test::inked({test::n_light_stem(), test::n_light_arch()}, test::n_brush(false));
  g.layers["bold"] = test::inked({test::n_bold_stem(), test::n_bold_arch()}, test::n_brush(true));
  for (const char* master : {"light", "bold"}) {
    SCOPED_TRACE(master);
    const Layer ink = ink_layer_for_font(g, g.layers[master], 2);
    ASSERT_EQ(ink.contours.size(), 2u);
    for (const Contour& c : ink.contours) {
      const auto segs = contour_segments(c);
      for (std::size_t i = 0; i < segs.size(); ++i) {
        const BezierSegment& a = segs[i].curve;
        const BezierSegment& b = segs[(i + 1) % segs.size()].curve;
        const Point in = derivative_at(a, 1.0), out = derivative_at(b, 0.0);
        const double turn = std::acos(std::clamp(dot(in, out) / (length(in) * length(out)), -1.0, 1.0)) * 57.29577951308232;
        if (turn < 20.0) {
          EXPECT_LE(turn, 0.5) << "at (" << a.end().x << ", " << a.end().y << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace tv
