// Inking a layer: the stroke key and the per-thread stroke cache, the
// build's ink and the display's, junction merging, and the shape of what
// comes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/stroke_expansion.h"
#include "core/model/contour_path.h"
#include "strokes.h"

namespace tv {
namespace ink_test {
namespace {

using test::broad_brush;
using test::line_stroke;
using test::area;
using test::inked;
using test::node;
using test::on_fresh_thread;
using test::open_contour;
using test::s_stroke;

// A loop that comes back to its start: a ring with a hole.
Contour loop_stroke() {
  return open_contour({node(300, 100, NodeKind::Move), node(500, 100, NodeKind::Off), node(500, 500, NodeKind::Off),
                       node(300, 500, NodeKind::Curve), node(100, 500, NodeKind::Off),
                       node(100, 100, NodeKind::Off), node(300, 100, NodeKind::Curve)});
}

Contour square(double x, double y, double side) {
  Contour c;
  c.closed = true;
  c.nodes = {node(x, y, NodeKind::Line), node(x + side, y, NodeKind::Line), node(x + side, y + side, NodeKind::Line),
             node(x, y + side, NodeKind::Line)};
  return c;
}

Brush round_brush(double width, double taper = 0) {
  Brush b;
  b.name = "Feutre";
  b.min = width;
  b.max = width;
  b.gamma = 1;
  b.taper = taper;
  return b;
}

// What the ink engine promises of every result: closed contours without a
// brush, integer nodes, listed by decreasing area, the largest one outer
// (counter-clockwise).
void expect_clean_outline(const Layer& l) {
  EXPECT_FALSE(l.ink);
  ASSERT_FALSE(l.contours.empty());
  double previous = std::numeric_limits<double>::infinity();
  for (const Contour& c : l.contours) {
    EXPECT_TRUE(c.closed);
    EXPECT_FALSE(c.ink);
    for (const Node& n : c.nodes) {
      EXPECT_EQ(n.x, std::round(n.x));
      EXPECT_EQ(n.y, std::round(n.y));
    }
    const double a = std::abs(area(c));
    EXPECT_LE(a, previous);
    previous = a;
  }
  EXPECT_GT(area(l.contours[0]), 0);
}

TEST(InkLayer, ALayerWithoutInkComesBackUnchanged) {
  Layer l;
  l.width = 500;
  l.contours = {s_stroke(), square(0, 0, 100)};
  l.contours[1].ink = round_brush(10);
  l.anchors = {Anchor{"top", 250, 700}};
  l.lsb_key = "o";
  EXPECT_EQ(ink_layer(l), l);
  EXPECT_EQ(ink_layer_full(l, false), l);
  EXPECT_EQ(ink_layer_full(l, true), l);
}

TEST(InkLayer, ClosedContoursAloneAreUnitedOnlyForTheBuild) {
  Layer l = inked({square(0, 0, 100), square(50, 50, 100)}, round_brush(40));
  l.contours[0].ink = round_brush(20);
  l.anchors = {Anchor{"top", 50, 200}};
  const Layer full = ink_layer_full(l, false);
  ASSERT_EQ(full.contours.size(), 2u);  // not united, brushes gone
  EXPECT_EQ(full.contours[0], square(0, 0, 100));
  EXPECT_EQ(full.contours[1], square(50, 50, 100));
  EXPECT_EQ(full.anchors, l.anchors);
  EXPECT_FALSE(full.ink);
  const Layer quick = ink_layer(l);
  ASSERT_EQ(quick.contours.size(), 1u);
  EXPECT_DOUBLE_EQ(area(quick.contours[0]), 2 * 100 * 100 - 50 * 50);
  EXPECT_EQ(quick.anchors, l.anchors);
}

// Every brush is fitted for the build, round and plain ones too: their plain
// expansion and one union came out units off the sweep, joins in facets.
TEST(InkLayer, TheBuildFitsTheStrokesOfEveryBrush) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* why;
    Brush layer_brush;
    std::optional<Brush> stroke_brush;
  };
  Brush melted = round_brush(40);
  melted.melt = 0.3;
  Brush nan_taper = round_brush(40);
  nan_taper.taper = nan;
  Brush nan_melt = round_brush(40);
  nan_melt.melt = nan;
  const Case cases[] = {
      {"round", round_brush(40), std::nullopt},
      {"round, a round stroke brush", round_brush(40), round_brush(60)},
      {"round layer, a broad stroke", round_brush(40), broad_brush()},
      {"round layer, a tapered stroke", round_brush(40), round_brush(60, 30)},
      {"broad", broad_brush(), std::nullopt},
      {"tapered", round_brush(40, 90), std::nullopt},
      {"melted", melted, std::nullopt},
      {"NaN taper", nan_taper, std::nullopt},
      {"NaN melt", nan_melt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Layer l = inked({s_stroke(), line_stroke(50, 400, 450, 400)}, c.layer_brush);
    l.contours[1].ink = c.stroke_brush;
    const Layer got = ink_layer(l);
    expect_clean_outline(got);
    // Made afresh on a thread of its own: this thread's layer cache
    // would hand back the very result under test.
    Layer full;
    on_fresh_thread([&] { full = ink_layer_full(l, true); });
    EXPECT_EQ(got, full);
  }
}

TEST(InkLayer, StrokesComeOutAsCleanOutlines) {
  struct Case {
    const char* why;
    Brush brush;
    Contour stroke;
    std::size_t contours;
  };
  const Case cases[] = {
      {"round S", round_brush(60), s_stroke(), 1},
      {"tapered S", round_brush(80, 90), s_stroke(), 1},
      {"broad S", broad_brush(), s_stroke(), 1},
      {"round loop", round_brush(40), loop_stroke(), 2},
      {"broad loop", broad_brush(), loop_stroke(), 2},
  };
  for (const Case& c : cases) {
    for (bool for_build : {false, true}) {
      SCOPED_TRACE(std::string(c.why) + (for_build ? ", build" : ", display"));
      const Layer l = inked({c.stroke}, c.brush);
      const Layer got = ink_layer_full(l, for_build);
      expect_clean_outline(got);
      EXPECT_EQ(got.contours.size(), c.contours);
      if (c.contours == 2) {
        EXPECT_LT(area(got.contours[1]), 0);  // the loop's hole runs clockwise
      }
      EXPECT_EQ(got.width, l.width);
      // Within the stroke's reach, and covering most of its spine's box.
      OutlinePath p;
      for (const Contour& k : got.contours) append_contour_path(k, p);
      OutlinePath spine;
      append_contour_path(c.stroke, spine);
      const Box pb = *path_bounds(p);
      const Box sb = *path_bounds(spine);
      const double reach = c.brush.max * 0.5 + 2;
      EXPECT_GE(pb.x0, sb.x0 - reach);
      EXPECT_LE(pb.x1, sb.x1 + reach);
      EXPECT_GE(pb.y0, sb.y0 - reach);
      EXPECT_LE(pb.y1, sb.y1 + reach);
      EXPECT_LT(pb.y0, sb.y0 + 5);
      EXPECT_GT(pb.y1, sb.y1 - 5);
    }
  }
}

TEST(InkLayer, ACachedStrokeIsServedFromTheCache) {
  on_fresh_thread([] {
    const Layer l = inked({s_stroke()}, round_brush(60, 40));
    const Layer first = ink_layer_full(l, false);
    EXPECT_EQ(stroke_cache_size(), 1u);
    EXPECT_EQ(ink_layer_full(l, false), first);
    EXPECT_EQ(stroke_cache_size(), 1u);

    // What is stored under the key is what the stroke becomes.
    const Brush fitted = [&] {
      Brush b = *l.ink;
      b.smoothing = 0;
      return b;
    }();
    const std::uint64_t key = stroke_key(l.contours[0], fitted, false);
    ASSERT_TRUE(stroke_cache_get(key));
    stroke_cache_put(key, {square(0, 0, 10)});
    // A layer of that stroke twice is new, its strokes are not.
    const Layer twice = inked({s_stroke(), s_stroke()}, round_brush(60, 40));
    const Layer served = ink_layer_full(twice, false);
    ASSERT_EQ(served.contours.size(), 1u);
    EXPECT_NEAR(std::abs(area(served.contours[0])), 100.0, 1e-9);

    // Display and build are cached apart.
    EXPECT_FALSE(stroke_cache_get(key ^ 1));
    const Layer build = ink_layer_full(l, true);
    EXPECT_TRUE(stroke_cache_get(key ^ 1));
    EXPECT_EQ(stroke_cache_size(), 2u);
    expect_clean_outline(build);
  });
}

// An unchanged layer is served whole; any node of a closed contour, stroke
// or build flag makes it another layer.
TEST(InkLayer, AnUnchangedLayerIsServedWhole) {
  on_fresh_thread([] {
    Layer l = inked({s_stroke(), square(400, 0, 100)}, round_brush(60, 40));
    const Layer first = ink_layer_full(l, false);
    Brush fitted = *l.ink;
    fitted.smoothing = 0;
    const std::vector<std::uint64_t> keys = {stroke_key(l.contours[0], fitted, false)};
    ASSERT_TRUE(layer_cache_get(inked_layer_key(l.contours, keys, fitted, false)));
    layer_cache_put(inked_layer_key(l.contours, keys, fitted, false), {square(0, 0, 10)});
    EXPECT_EQ(ink_layer_full(l, false).contours, std::vector<Contour>{square(0, 0, 10)});
    EXPECT_NE(ink_layer_full(l, true).contours, std::vector<Contour>{square(0, 0, 10)});

    l.contours[1].nodes[2].smooth = true;  // kept as it is should the union fail
    EXPECT_NE(inked_layer_key(l.contours, keys, fitted, false),
              inked_layer_key(inked({s_stroke(), square(400, 0, 100)}, round_brush(60, 40)).contours, keys,
                              fitted, false));
    l.contours[1].nodes[2].smooth = false;
    l.contours[1].nodes[2].x += 1.0;
    const Layer moved = ink_layer_full(l, false);
    EXPECT_NE(moved.contours, std::vector<Contour>{square(0, 0, 10)});
    expect_clean_outline(moved);
    (void)first;
  });
}

TEST(InkLayer, TwoEqualStrokesHashOnceAndAreUnited) {
  on_fresh_thread([] {
    const Layer two = inked({line_stroke(100, 100, 500, 100), line_stroke(100, 100, 500, 100)}, round_brush(60, 20));
    const Layer got = ink_layer_full(two, false);
    EXPECT_EQ(stroke_cache_size(), 1u);
    const Layer one = ink_layer_full(inked({two.contours[0]}, *two.ink), false);
    // United, the two copies cover what one does.
    ASSERT_EQ(got.contours.size(), 1u);
    ASSERT_EQ(one.contours.size(), 1u);
    EXPECT_NEAR(area(got.contours[0]), area(one.contours[0]), 0.01 * area(one.contours[0]));
  });
}

// Strokes missing from the cache are fitted side by side: each still gets
// its own outline, a stroke served from the cache and a repeated one
// included, and the cache ends with one entry for each.
TEST(InkLayer, StrokesFittedTogetherKeepTheirOwnOutlines) {
  const Brush brush = round_brush(60, 40);
  Contour far_s = s_stroke();
  for (Node& n : far_s.nodes) n.x += 2000;
  const std::vector<Contour> strokes = {s_stroke(), line_stroke(1000, 100, 1000, 700), far_s};
  struct Outline {
    double area, x0, x1;
  };
  auto outline_of = [](const Contour& c) {
    Outline o{std::abs(area(c)), c.nodes[0].x, c.nodes[0].x};
    for (const Node& n : c.nodes) {
      o.x0 = std::min(o.x0, n.x);
      o.x1 = std::max(o.x1, n.x);
    }
    return o;
  };
  std::vector<Outline> alone;
  for (const Contour& c : strokes) {
    on_fresh_thread([&] {
      const Layer one = ink_layer_full(inked({c}, brush), false);
      ASSERT_EQ(one.contours.size(), 1u);
      alone.push_back(outline_of(one.contours[0]));
    });
  }
  on_fresh_thread([&] {
    ink_layer_full(inked({far_s}, brush), false);  // this one is served from the cache
    const Layer got = ink_layer_full(inked({strokes[0], strokes[1], strokes[2], strokes[1]}, brush), false);
    EXPECT_EQ(stroke_cache_size(), 3u);
    expect_clean_outline(got);
    ASSERT_EQ(got.contours.size(), alone.size());
    for (const Outline& want : alone) {
      int found = 0;
      for (const Contour& c : got.contours) {
        const Outline o = outline_of(c);
        found += std::abs(o.area - want.area) < 0.005 * want.area && std::abs(o.x0 - want.x0) < 2.0 &&
                 std::abs(o.x1 - want.x1) < 2.0;
      }
      EXPECT_EQ(found, 1) << "the stroke from x " << want.x0 << " to " << want.x1;
    }
  });
}

std::atomic<int> optimised_fits{0};

// The optimised fit stalls on whatever lies right of x = 1500.
Result<CurveFit> stalling_far_right(const OutlinePath& path, const CurveFitSettings& s) {
  if (s.mode == CurveFitMode::Optimising) {
    ++optimised_fits;
    const std::optional<Box> box = path_bounds(path);
    if (box && box->x0 > 1500) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  }
  return fit_curves(path, s);
}

// Whichever thread fits the stroke whose optimised fit stalls, the thread
// that inks the layer fits by subdivision from then on, as it would had it
// fitted every stroke itself.
TEST(InkLayer, AStalledFitOfAnyStrokeEndsTheOptimisedFitOfTheInkingThread) {
  SilhouetteFitSeam seam;
  seam.run = &stalling_far_right;
  // Far from both the stall and a plain fit under the sanitizers on a loaded machine.
  seam.worker_time_limit = std::chrono::milliseconds(150);
  set_silhouette_fit_seam(seam);
  const Brush brush = round_brush(40, 20);
  on_fresh_thread([&] {
    ::testing::internal::CaptureStderr();
    const Layer got = ink_layer_full(
        inked({line_stroke(100, 100, 500, 300), line_stroke(2000, 100, 2400, 300)}, brush), true);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");  // the stall is told
    EXPECT_FALSE(optimised_fit_allowed);
    EXPECT_EQ(got.contours.size(), 2u);
    expect_clean_outline(got);
    EXPECT_EQ(optimised_fits, 2);
    // Two more strokes: no optimised fit is tried for either.
    ink_layer_full(inked({line_stroke(100, 500, 500, 700), line_stroke(100, 900, 500, 1100)}, brush), true);
    EXPECT_EQ(optimised_fits, 2);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the late worker ends
  set_silhouette_fit_seam({});
}

// The timing lines of a run with TARVENEL_PROFILE set (to an empty value).
std::string profile_of(const Layer& l) {
  std::string lines;
  on_fresh_thread([&] {
    ::setenv("TARVENEL_PROFILE", "", 1);
    testing::internal::CaptureStderr();
    const Layer got = ink_layer_full(l, false);
    lines = testing::internal::GetCapturedStderr();
    ::unsetenv("TARVENEL_PROFILE");
    expect_clean_outline(got);
  });
  return lines;
}

TEST(InkLayer, MeltMergesJunctionsEvenOfASingleStroke) {
  Brush b = round_brush(60, 40);
  b.melt = 0.5;
  const std::string one = profile_of(inked({s_stroke()}, b));
  EXPECT_NE(one.find("encrage · morceaux ("), std::string::npos) << one;
  EXPECT_NE(one.find("encrage · silhouette (1 contours, "), std::string::npos) << one;
  EXPECT_EQ(one.find("encrage · fusion de "), std::string::npos) << one;  // nothing to unite
  EXPECT_NE(one.find("encrage · fusion des jonctions (rayon 15) : "), std::string::npos) << one;

  const std::string two = profile_of(inked({s_stroke(), line_stroke(50, 400, 450, 400)}, b));
  EXPECT_NE(two.find("encrage · fusion de 2 silhouettes ("), std::string::npos) << two;
  EXPECT_NE(two.find("encrage · fusion des jonctions (rayon 15) : "), std::string::npos) << two;

  b.melt = 0;
  const std::string plain = profile_of(inked({s_stroke()}, b));
  EXPECT_EQ(plain.find("fusion"), std::string::npos) << plain;

  on_fresh_thread([] {
    ::unsetenv("TARVENEL_PROFILE");
    testing::internal::CaptureStderr();
    ink_layer_full(inked({s_stroke()}, round_brush(60, 40)), false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  });
}

TEST(InkLayer, MeltClosesTheNotchWhereStrokesMeet) {
  // A T: the bar's underside meets the stem in two sharp inner corners;
  // melting rounds them, adding ink there and nowhere far from them.
  Brush b = round_brush(40);
  b.taper = 10;  // the full path either way
  const Layer t = inked({line_stroke(100, 500, 500, 500), line_stroke(300, 500, 300, 100)}, b);
  Brush m = b;
  m.melt = 1.0;
  const Layer plain = ink_layer_full(t, false);
  Layer tm = t;
  tm.ink = m;
  const Layer melted = ink_layer_full(tm, false);
  expect_clean_outline(melted);
  ASSERT_EQ(plain.contours.size(), 1u);
  ASSERT_EQ(melted.contours.size(), 1u);
  const double gained = area(melted.contours[0]) - area(plain.contours[0]);
  EXPECT_GT(gained, 2 * 20 * 20 * (1 - 3.14159 / 4) * 0.5);
  EXPECT_LT(gained, 2 * 20 * 20 * 1.5);
}

}  // namespace
}  // namespace ink_test
}  // namespace tv
