#include "control/view/outline_mesh.h"

#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "control/app/app.h"
#include "control/view/outline_stroke.h"
#include "core/compiled/compiled_font.h"
#include "core/geom/bezier.h"
#include "core/geom/flatten.h"
#include "core/model/contour_path.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace outline_mesh_test {
namespace {

void square(OutlinePath& p, double x0, double y0, double size, bool ccw, bool close = true) {
  p.move_to({x0, y0});
  if (ccw) {
    p.line_to({x0 + size, y0});
    p.line_to({x0 + size, y0 + size});
    p.line_to({x0, y0 + size});
  } else {
    p.line_to({x0, y0 + size});
    p.line_to({x0 + size, y0 + size});
    p.line_to({x0 + size, y0});
  }
  if (close) p.close();
}

// Sum of the triangles' unsigned areas, in double precision: products of
// glyph coordinates in float lose about 0.1 square unit per triangle.
double mesh_area(const OutlineMesh& m) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& p = m.vertices.at(m.indices[i]);
    const MeshVertex& q = m.vertices.at(m.indices[i + 1]);
    const MeshVertex& r = m.vertices.at(m.indices[i + 2]);
    a += std::abs((double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y)) / 2.0;
  }
  return a;
}

TEST(TessellateOutline, FillsByTheNonZeroRule) {
  struct Case {
    const char* what;
    bool inner_ccw;
    double area;
  };
  const Case cases[] = {
      {"same winding: the inner square is filled too", true, 100.0 * 100.0},
      {"opposite winding: the inner square is a hole", false, 100.0 * 100.0 - 40.0 * 40.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlinePath p;
    square(p, 0, 0, 100, true);
    square(p, 30, 30, 40, c.inner_ccw);
    OutlineMesh m = tessellate_outline(p, 0.25f);
    EXPECT_EQ(m.indices.size() % 3, 0u);
    EXPECT_NEAR(mesh_area(m), c.area, 1e-3);
  }
}

TEST(TessellateOutline, ClosesOpenContoursAndSkipsStrayElements) {
  OutlinePath p;
  p.line_to({500, 500});  // before any move: skipped
  square(p, 0, 0, 10, true, false);
  square(p, 20, 0, 10, false, false);  // next move closes the previous one
  p.close();
  p.line_to({900, 900});  // after a close: skipped
  EXPECT_NEAR(mesh_area(tessellate_outline(p, 0.25f)), 200.0, 1e-4);
}

TEST(TessellateOutline, SelfIntersectingBowtieFillsBothLobes) {
  OutlinePath p;
  p.move_to({0, 0});
  p.line_to({100, 100});
  p.line_to({100, 0});
  p.line_to({0, 100});
  p.close();
  OutlineMesh m = tessellate_outline(p, 0.25f);
  EXPECT_NEAR(mesh_area(m), 5000.0, 1e-3);  // two triangles of 2500 each
}

TEST(TessellateOutline, CurvesStayWithinTheTolerance) {
  // A circle of radius 100 from four cubics; its area is close to pi r^2
  // and the chord error bounds how far below it the mesh may fall.
  const double k = 0.5522847498 * 100;
  OutlinePath p;
  p.move_to({100, 0});
  p.cubic_to({100, k}, {k, 100}, {0, 100});
  p.cubic_to({-k, 100}, {-100, k}, {-100, 0});
  p.cubic_to({-100, -k}, {-k, -100}, {0, -100});
  p.cubic_to({k, -100}, {100, -k}, {100, 0});
  p.close();
  for (float tol : {1.0f, 0.25f}) {
    SCOPED_TRACE(tol);
    const double a = mesh_area(tessellate_outline(p, tol));
    const double circle = 3.14159265 * 100 * 100;
    EXPECT_LT(a, circle + 10);                      // the cubic circle is a bit larger
    EXPECT_GT(a, circle - 2 * 3.14159265 * 100 * tol - 1);  // chords cut at most tol deep
  }
  OutlinePath q;
  q.move_to({0, 0});
  q.quad_to({50, 100}, {100, 0});
  q.close();
  EXPECT_NEAR(mesh_area(tessellate_outline(q, 0.01f)), 2.0 / 3.0 * 100 * 50, 1.0);
}

TEST(TessellateOutline, UnfillableInputsGiveAnEmptyMesh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Point bad;
  };
  const Case cases[] = {
      {"NaN", {nan, 0}},
      {"infinity", {0, inf}},
      {"beyond single precision", {1e300, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutlinePath p;
    square(p, 0, 0, 10, true);
    p.move_to({0, 0});
    p.line_to(c.bad);
    p.line_to({5, 5});
    OutlineMesh m = tessellate_outline(p, 0.25f);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
  }
  EXPECT_TRUE(tessellate_outline(OutlinePath{}, 0.25f).indices.empty());
}

TEST(TessellateOutline, HugeButFiniteCoordinatesStillFill) {
  OutlinePath p;
  square(p, -1e7, -1e7, 2e7, true);
  EXPECT_NEAR(mesh_area(tessellate_outline(p, 0.25f)) / 4e14, 1.0, 1e-4);
}

TEST(TessellateOutline, ToleranceZeroNegativeOrNanIsTheFloor) {
  OutlinePath q;
  q.move_to({0, 0});
  q.quad_to({50, 100}, {100, 0});
  const std::size_t floor = tessellate_outline(q, 0.001f).vertices.size();
  for (float t : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(tessellate_outline(q, t).vertices.size(), floor);
  }
}

TEST(PlaceOutlineMesh, FlipsYAndPaintsOneColour) {
  OutlineMesh m;
  m.vertices = {{10, 10}, {0, 0}, {10, 0}};
  m.indices = {0, 1, 2};
  const Rgba red{200, 0, 0, 255};
  PlacedMesh placed = place_outline_mesh(m, red, 100, 200, 2);
  ASSERT_EQ(placed.positions.size(), 3u);
  EXPECT_EQ(placed.positions[0], (Vec2{120, 180}));
  EXPECT_EQ(placed.positions[1], (Vec2{100, 200}));
  EXPECT_EQ(placed.indices, m.indices);
  EXPECT_EQ(placed.color, red);
  EXPECT_TRUE(place_outline_mesh(OutlineMesh{}, red, 0, 0, 1).positions.empty());
}

TEST(DrawRowOutline, CacheEmptiesOnlyWhenOverTheLimit) {
  App app;
  // Without a document nothing is cached: a miss is asked again.
  EXPECT_EQ(draw_row_outline(app, "a", 0, false), nullptr);
  EXPECT_TRUE(app.mesh_cache.empty());
  // A filled cache answers from its entries without a document.
  auto entry = std::make_shared<const CachedOutline>();
  for (std::size_t i = 0; i < kOutlineCacheLimit + 1; ++i) {
    app.mesh_cache.emplace(MeshKey{"g" + std::to_string(i), 0, false}, entry);
  }
  EXPECT_EQ(draw_row_outline(app, "g7", 0, false), entry);
  EXPECT_EQ(app.mesh_cache.size(), kOutlineCacheLimit + 1);
}

}  // namespace
}  // namespace outline_mesh_test
}  // namespace tv

namespace tv {
namespace outline_mesh_test {
namespace {

TEST(DrawRowOutline, TheInsertionOverTheLimitEmptiesTheCacheFirst) {
  std::vector<view_test::GlyphSpec> glyphs;
  for (int i = 0; i < 1502; ++i) glyphs.push_back({"g" + std::to_string(i), 10});
  App app = view_test::app_with(view_test::make_source(glyphs));
  for (int i = 0; i < 1501; ++i) ASSERT_NE(draw_row_outline(app, "g" + std::to_string(i), 0, false), nullptr);
  EXPECT_EQ(app.mesh_cache.size(), 1501u);  // the 1501st insertion did not clear it
  auto kept = draw_row_outline(app, "g0", 0, false);
  EXPECT_NE(draw_row_outline(app, "g1501", 0, false), nullptr);
  EXPECT_EQ(app.mesh_cache.size(), 1u);
  EXPECT_FALSE(kept->mesh.indices.empty());  // a reader keeps its entry alive
  EXPECT_EQ(draw_row_outline(app, "nothing", 0, false), nullptr);
  EXPECT_EQ(app.mesh_cache.size(), 1u);
}

TEST(DrawRowOutline, PreviousVersionMastersMatchByCountThenName) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    bool found;
  };
  const std::vector<Case> cases = {
      {"same count: same index, whatever the names", {"X", "Y", "Z"}, true},
      {"two masters, none named Bold", {"Light", "Regular"}, false},
      {"one master of another name", {"Solo"}, true},
      {"named match", {"Bold", "Light"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = view_test::app_with(view_test::make_source({{"a"}}, {"Light", "Regular", "Bold"}));
    app.compare_source = view_test::make_source({{"a"}}, c.before);
    EXPECT_EQ(draw_row_outline(app, "a", 2, true) != nullptr, c.found);
  }
}

struct EventLog : FlattenSink {
  std::vector<FlattenEvent> events;
  void on_event(const FlattenEvent& e) override { events.push_back(e); }
};

TEST(FlattenForStroke, EveryCurveEndsAtItsEndPoint) {
  struct Case {
    const char* what;
    OutlinePath path;
    double tolerance;
  };
  OutlinePath c100;
  c100.move_to({0, 0});
  c100.cubic_to({30, 40}, {70, -40}, {100, 0});
  OutlinePath dot;
  dot.move_to({5, 5});
  dot.quad_to({5, 5}, {5, 5});
  const std::vector<Case> cases = {
      {"a cubic", c100, 1.0},
      {"coinciding quadratic", dot, 1.0},
      {"tolerance 0", c100, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EventLog log;
    flatten_for_stroke(c.path, log, c.tolerance);
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events.back().p, c.path.elements.back().pts[c.path.elements.back().verb == PathVerb::Cubic ? 2 : 1]);
  }
  // A tolerance of 0 is taken as 0.001.
  EventLog zero, least;
  flatten_for_stroke(c100, zero, 0.0);
  flatten_for_stroke(c100, least, 0.001);
  EXPECT_EQ(zero.events, least.events);
  EventLog one;
  flatten_for_stroke(dot, one, 1.0);
  EXPECT_EQ(one.events.size(), 2u);  // the move and a single line
}

// The largest distance, in pixels, from the curve (sampled finely) to the
// painted lines.
double farthest_from_lines(const BezierSegment& curve, const std::vector<Vec2>& line,
                           double ox, double oy, double scale) {
  double worst = 0;
  for (int i = 0; i <= 4000; ++i) {
    const Point q = point_at(curve, i / 4000.0);
    const Point s{ox + scale * q.x, oy - scale * q.y};
    double best = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      const Point a{line[k].x, line[k].y}, b{line[k + 1].x, line[k + 1].y};
      best = std::min(best, length(s - nearest_on_edge(s, a, b)));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(PaintOutlineStroke, LinesKeepToLargeCurvesWhenZoomedIn) {
  // Curves a thousand units long at ×40 are tens of thousands of pixels:
  // the outline and the ghost must still stay within their tolerance of
  // them (0.15 and 0.2 px), as the fill does.
  struct Case {
    const char* what;
    BezierSegment curve;
  };
  const Case cases[] = {
      {"a quarter circle of 1000 units",
       BezierSegment::cubic({1000, 0}, {1000, 552.3}, {552.3, 1000}, {0, 1000})},
      {"an S of 1500 units", BezierSegment::cubic({0, 0}, {1500, 0}, {-500, 900}, {1000, 900})},
      {"a wide quadratic", BezierSegment::quad({0, 0}, {700, 1400}, {1400, 0})},
  };
  for (const Case& c : cases) {
    for (const double scale : {1.0, 40.0}) {
      SCOPED_TRACE(testing::Message() << c.what << " ×" << scale);
      OutlinePath path;
      path.move_to(c.curve.pts[0]);
      if (c.curve.kind == SegmentKind::Cubic)
        path.cubic_to(c.curve.pts[1], c.curve.pts[2], c.curve.pts[3]);
      else
        path.quad_to(c.curve.pts[1], c.curve.pts[2]);
      // Placed so that the screen coordinates stay small enough for floats
      // to hold them to a hundredth of a pixel.
      const double ox = -scale * 500, oy = scale * 500;
      RecordingPainter solid, dashed;
      paint_outline_stroke(solid, path, 1, {}, ox, oy, scale);
      paint_ghost_stroke(dashed, path, 1.5f, {}, ox, oy, scale);
      ASSERT_EQ(solid.ops.size(), 1u);
      ASSERT_EQ(dashed.ops.size(), 1u);
      EXPECT_LE(farthest_from_lines(c.curve, solid.ops[0].points, ox, oy, scale), 0.15 + 0.01);
      EXPECT_LE(farthest_from_lines(c.curve, dashed.ops[0].points, ox, oy, scale), 0.2 + 0.01);
    }
  }
}

TEST(PaintOutlineStroke, ClosedContoursCloseAndOpenOnesStayOpen) {
  OutlinePath closed;
  closed.move_to({0, 0});
  closed.line_to({10, 0});
  closed.line_to({10, 10});
  closed.line_to({0, 10});
  OutlinePath open = closed;
  closed.close();
  RecordingPainter p;
  paint_outline_stroke(p, closed, 1, {}, 0, 0, 1);
  paint_outline_stroke(p, open, 1, {}, 0, 0, 1);
  ASSERT_EQ(p.ops.size(), 2u);
  EXPECT_TRUE(p.ops[0].closed);
  EXPECT_FALSE(p.ops[1].closed);
  EXPECT_EQ(p.ops[1].points.size(), 4u);
  // Dashed, the closing side is part of the polyline.
  RecordingPainter d;
  paint_ghost_stroke(d, closed, 1.5f, {}, 0, 0, 1);
  ASSERT_EQ(d.ops.size(), 1u);
  EXPECT_EQ(d.ops[0].points.size(), 5u);
  EXPECT_EQ(d.ops[0].points.front(), d.ops[0].points.back());
}

TEST(PaintOutlineStroke, APathBackAtItsStartPaintsEachCornerOnce) {
  // As every compiled glyph is drawn: a line back to the start, then close;
  // and a contour closing with a curve. The closed polygon holds the start
  // once, so that the painter joins no side of zero length.
  OutlinePath square;
  square.move_to({0, 0});
  square.line_to({10, 0});
  square.line_to({10, 10});
  square.line_to({10, 10});  // a point given twice
  square.line_to({0, 10});
  square.line_to({0, 0});
  square.close();
  OutlinePath bowl;
  bowl.move_to({0, 0});
  bowl.line_to({0, 10});
  bowl.cubic_to({10, 10}, {10, 0}, {0, 0});
  bowl.close();
  for (const float scale : {1.0f, 40.0f}) {
    SCOPED_TRACE(scale);
    RecordingPainter p;
    paint_outline_stroke(p, square, 1, {}, 0, 0, scale);
    paint_outline_stroke(p, bowl, 1, {}, 0, 0, scale);
    ASSERT_EQ(p.ops.size(), 2u);
    EXPECT_TRUE(p.ops[0].closed);
    EXPECT_EQ(p.ops[0].points.size(), 4u);
    for (const PaintOp& op : p.ops) {
      EXPECT_TRUE(op.closed);
      for (std::size_t i = 0; i < op.points.size(); ++i) {
        const Vec2 a = op.points[i], b = op.points[(i + 1) % op.points.size()];
        EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 0.01f) << "side " << i;
      }
    }
    // Dashed, the closing side is there once too.
    RecordingPainter d;
    paint_ghost_stroke(d, square, 1.5f, {}, 0, 0, scale);
    ASSERT_EQ(d.ops.size(), 1u);
    EXPECT_EQ(d.ops[0].points.size(), 5u);
  }
}

TEST(DashPolyline, ThePatternRunsOnAcrossVertices) {
  // 10 + 10 along an L, dash 7, gap 1: [0,7], [8,15] round the corner, [16,20].
  const auto dashes = dash_polyline({{0, 0}, {10, 0}, {10, 10}}, 7, 1, 0);
  ASSERT_EQ(dashes.size(), 3u);
  EXPECT_EQ(dashes[0].front(), (Vec2{0, 0}));
  EXPECT_EQ(dashes[0].back(), (Vec2{7, 0}));
  EXPECT_EQ(dashes[1], (std::vector<Vec2>{{8, 0}, {10, 0}, {10, 5}}));
  EXPECT_EQ(dashes[2], (std::vector<Vec2>{{10, 6}, {10, 10}}));
}

// Against the definition: a point at distance s along the line lies in a
// dash when (s + offset) mod (dash + gap) < dash. Only the visible part is
// given, whatever the line's length, and the phase holds across what is cut.
TEST(DashPolyline, OnlyTheVisiblePartKeepingThePhase) {
  struct Case {
    const char* what;
    Vec2 a, b;
    float offset;
    double visible_length;  // worked out by hand from the rectangle's sides
  };
  const ScreenRect visible{{0, 0}, {800, 600}};
  const Case cases[] = {
      {"inside", {10, 10}, {790, 10}, 0, 780},
      {"from far left", {-1e9f, 300}, {400, 300}, 3, 400},
      {"across, both ends far", {300, -1.3e8f}, {300, 1.3e9f}, 0, 600},
      {"diagonal in from outside", {-500, -500}, {700, 700}, 5.5f, 600 * std::sqrt(2.0)},
      {"missing the rectangle", {-1e9f, -5}, {1e9f, -5}, 0, 0},
  };
  const double dash = 6, gap = 5, period = dash + gap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dashes = dash_polyline({c.a, c.b}, 6, 5, c.offset, visible);
    const double dx = double(c.b.x) - c.a.x, dy = double(c.b.y) - c.a.y;
    const double len = std::hypot(dx, dy);
    // Visible length of the line, from the rectangle's own sides.
    double covered = 0;
    for (const auto& d : dashes) {
      ASSERT_GE(d.size(), 2u);
      for (const Vec2& p : d) {
        EXPECT_GE(p.x, visible.min.x - 0.01f);
        EXPECT_LE(p.x, visible.max.x + 0.01f);
        EXPECT_GE(p.y, visible.min.y - 0.01f);
        EXPECT_LE(p.y, visible.max.y + 0.01f);
      }
      const double l = std::hypot(double(d.back().x) - d.front().x, double(d.back().y) - d.front().y);
      EXPECT_LE(l, dash + 0.01);
      covered += l;
      // The middle of each dash is inside a dash by the definition.
      const double mx = (double(d.front().x) + d.back().x) / 2, my = (double(d.front().y) + d.back().y) / 2;
      const double s = std::hypot(mx - c.a.x, my - c.a.y);
      const double phase = std::fmod(s + c.offset, period);
      // Far from the origin float positions carry about 100 px of error.
      if (len < 1e4) {
        EXPECT_LT(phase, dash + 0.01) << "dash at " << s;
      }
    }
    const double vis = c.visible_length;
    const double expected = vis * dash / period;
    EXPECT_NEAR(covered, expected, 2 * dash + vis * 1e-3) << "visible " << vis;
    EXPECT_LE(dashes.size(), static_cast<std::size_t>(vis / period) + 2);
  }
}

}  // namespace
}  // namespace outline_mesh_test
}  // namespace tv

namespace tv {
namespace outline_mesh_test {
namespace {

// The area Clipper gives the polygons under the non-zero rule, on its
// 1/65536-unit grid: an oracle independent of the tessellator.
double nonzero_area(const std::vector<std::vector<MeshVertex>>& contours) {
  ClipperLib::Paths paths;
  for (const std::vector<MeshVertex>& c : contours) {
    ClipperLib::Path& path = paths.emplace_back();
    for (const MeshVertex& v : c) {
      path.push_back({static_cast<ClipperLib::cInt>(std::llround(v.x * 65536.0)),
                      static_cast<ClipperLib::cInt>(std::llround(v.y * 65536.0))});
    }
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(paths, ClipperLib::ptSubject, true);
  ClipperLib::Paths filled;
  clipper.Execute(ClipperLib::ctUnion, filled, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0;
  for (const ClipperLib::Path& p : filled) area += ClipperLib::Area(p);
  return area / (65536.0 * 65536.0);
}

TEST(TessellateOutline, RealGlyphsFillExactlyTheirNonZeroArea) {
  // Latin, Arabic (overlapping strokes and dots) and the canvas tolerance
  // and a zoomed one; every 5th glyph keeps the test short.
  const char* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"};
  for (const char* file : fonts) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "installed by scripts/install-deps";
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<CompiledFont> font = load_compiled_font(std::move(bytes));
    ASSERT_TRUE(font.ok()) << font.message();
    std::size_t filled = 0;
    for (std::size_t g = 0; g < font->glyph_names.size(); g += 5) {
      const OutlinePath path = draw_compiled_glyph(*font, static_cast<std::uint32_t>(g), {});
      for (float tol : {kOutlineTolerance, outline_step_tolerance(3)}) {
        const double want = nonzero_area(fill_contours(path, tol));
        const double got = mesh_area(tessellate_outline(path, tol));
        if (want == 0.0) continue;
        SCOPED_TRACE(font->glyph_names[g] + " at " + std::to_string(tol));
        // The grid moves each point by at most 1/131072 unit.
        EXPECT_NEAR(got, want, 1e-7 * want + 0.001);
        ++filled;
      }
    }
    EXPECT_GT(filled, 1000u);
  }
}

}  // namespace
}  // namespace outline_mesh_test
}  // namespace tv

namespace tv {
namespace outline_mesh_test {
namespace {

// A bar whose right side is `teeth` teeth, stacked along y (or x), turned
// by `turn` radians about (500, 500): 2 * teeth + 2 points in one contour.
OutlinePath zigzag(int teeth, bool along_x, double turn = 0.0) {
  std::vector<Point> pts;
  const double step = 1000.0 / teeth;
  for (int i = 0; i < teeth; ++i) {
    pts.push_back({600.0, i * step});
    pts.push_back({700.0, i * step + step / 2});
  }
  pts.push_back({0, 1000});
  pts.push_back({0, 0});
  const double c = std::cos(turn), s = std::sin(turn);
  OutlinePath p;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    Point q = along_x ? Point{pts[i].y, pts[i].x} : pts[i];
    q = {500 + c * (q.x - 500) - s * (q.y - 500), 500 + s * (q.x - 500) + c * (q.y - 500)};
    if (i == 0) {
      p.move_to(q);
    } else {
      p.line_to(q);
    }
  }
  p.close();
  return p;
}

// A spine along x with `teeth` upright teeth, no edge crossing another:
// 4 * teeth + 3 points in one contour. The tessellator splits its region
// at every gap between two teeth and walks the rest of the outline each
// time.
OutlinePath comb(int teeth) {
  OutlinePath p;
  p.move_to({0, 0});
  for (int i = 0; i < teeth; ++i) {
    const double x = i * 10.0;
    p.line_to({x, 100});
    p.line_to({x, 1000});
    p.line_to({x + 5, 1000});
    p.line_to({x + 5, 100});
  }
  p.line_to({teeth * 10.0, 100});
  p.line_to({teeth * 10.0, 0});
  p.close();
  return p;
}

// A star polygon of n points, each edge crossing most others: about n²/4
// crossings.
using view_test::star;

// Outlines heavy with points fill exactly their non-zero area, however
// their teeth stand to the tessellator's sweep: the sweep along x once
// walked every tooth for every point (minutes at 80,000 points).
TEST(TessellateOutline, HeavyOutlinesFillExactlyTheirNonZeroArea) {
  struct Case {
    const char* what;
    OutlinePath path;
  };
  const Case cases[] = {
      {"40,000 points, teeth across the sweep", zigzag(20'000, false)},
      {"40,000 points, teeth along the sweep", zigzag(20'000, true)},
      {"10,000 points turned by 30 degrees", zigzag(5'000, false, std::numbers::pi / 6)},
      {"a star of 301 points (22,000 crossings)", star(301)},
      {"a comb of 10,000 teeth (40,003 points, no crossing)", comb(10'000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OutlineMesh mesh = tessellate_outline(c.path, kOutlineTolerance);
    const double want = nonzero_area(fill_contours(c.path, kOutlineTolerance));
    ASSERT_GT(want, 0.0);
    EXPECT_NEAR(mesh_area(mesh), want, 1e-6 * want);
    // An exact mesh, not squares: no more vertices than the outline and
    // the points where its edges cross or are cut.
    EXPECT_NE(mesh, quick_fill(c.path, kOutlineTolerance));
  }
}

// The quick picture is the non-zero fill sampled on squares of 1/512 of the
// outline's larger side: its area differs from the true one by less than a
// square along each unit of the outline's length.
TEST(QuickFill, CoversTheOutlineToWithinItsSquares) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(dejavu, std::ios::binary);
  ASSERT_TRUE(in) << "installed by scripts/install-deps";
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Result<CompiledFont> font = load_compiled_font(std::move(bytes));
  ASSERT_TRUE(font.ok()) << font.message();
  std::vector<std::pair<std::string, OutlinePath>> outlines = {{"zigzag", zigzag(50, false)},
                                                               {"star", star(31)}};
  for (std::size_t g = 0; g < font->glyph_names.size(); g += 97) {
    outlines.emplace_back(font->glyph_names[g], draw_compiled_glyph(*font, static_cast<std::uint32_t>(g), {}));
  }
  for (const auto& [name, path] : outlines) {
    SCOPED_TRACE(name);
    const auto contours = fill_contours(path, kOutlineTolerance);
    double length = 0, x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& c : contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const MeshVertex a = c[i], b = c[(i + 1) % c.size()];
        length += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        x0 = std::min<double>(x0, a.x), x1 = std::max<double>(x1, a.x);
        y0 = std::min<double>(y0, a.y), y1 = std::max<double>(y1, a.y);
      }
    }
    if (length == 0) continue;
    const double square = std::max(x1 - x0, y1 - y0) / 512;
    const OutlineMesh quick = quick_fill(path, kOutlineTolerance);
    EXPECT_NEAR(mesh_area(quick), nonzero_area(contours), 2 * length * square + square * square);
    // Rectangles of two triangles, each row's runs apart: at most one a
    // square of every other column.
    EXPECT_EQ(quick.indices.size() % 6, 0u);
    EXPECT_LE(quick.indices.size() / 6, 513u * 257u);
  }
}

// The first picture of an outline too heavy to fill at once is its quick
// picture, the exact fill following from the background; past the bound
// of an exact fill the quick picture stays.
TEST(DrawRowOutline, HeavyOutlinesShowTheirQuickPictureFirst) {
  struct Case {
    const char* what;
    OutlinePath path;
    FillState first, last;
  };
  const Case cases[] = {
      {"a square", zigzag(1, false), FillState::Exact, FillState::Exact},
      {"200,000 points", zigzag(100'000, false), FillState::Pending, FillState::Exact},
      {"a star of 301 points", star(301), FillState::Pending, FillState::Exact},
      // Once thought quick at once (a few edges across the sweep line), and
      // the window froze for a minute and a half.
      {"a comb of 10,000 teeth", comb(10'000), FillState::Pending, FillState::Exact},
      {"a star of 2001 points (a million crossings)", star(2001), FillState::Pending,
       FillState::Simplified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = view_test::app_with(view_test::make_source({{"heavy", 0}}));
    Layer& layer = view_test::edited_model(*app.source).glyphs[0].layers.begin()->second;
    layer.contours = contours_from_path(c.path);
    const auto first = draw_row_outline(app, "heavy", 0, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fill, c.first);
    if (c.first == FillState::Pending) {
      EXPECT_EQ(first->mesh, quick_fill(first->path, kOutlineTolerance));
    }
    wait_for_exact_fills();
    EXPECT_FALSE(exact_fills_pending());
    const auto last = draw_row_outline(app, "heavy", 0, false);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fill, c.last);
    EXPECT_EQ(last->path, first->path);
    const double want = nonzero_area(fill_contours(last->path, kOutlineTolerance));
    if (c.last == FillState::Exact) {
      EXPECT_NEAR(mesh_area(last->mesh), want, 1e-6 * want);
    } else {
      EXPECT_EQ(last->mesh, quick_fill(last->path, kOutlineTolerance));
    }
  }
}

}  // namespace
}  // namespace outline_mesh_test
}  // namespace tv
