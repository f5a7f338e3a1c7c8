// The stroke key and the per-thread stroke cache of the ink engine.
#include "core/ink/stroke_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "strokes.h"

namespace tv {
namespace stroke_cache_test {
namespace {

using test::broad_brush;
using test::line_stroke;
using test::node;
using test::on_fresh_thread;
using test::open_contour;
using test::s_stroke;

Contour square(double side) {
  Contour c;
  c.closed = true;
  c.nodes = {node(0, 0, NodeKind::Line), node(side, 0, NodeKind::Line), node(side, side, NodeKind::Line),
             node(0, side, NodeKind::Line)};
  return c;
}

// The bytes of the key, fed to CPython 3.11's hash() under PYTHONHASHSEED=0
// (SipHash-1-3 with a zero key), give these values.
TEST(StrokeKey, MatchesSipHashOfTheBrushAndNodes) {
  Brush pinceau = default_brush();
  const Contour a = line_stroke(0.0, 0, 100, 50);
  EXPECT_EQ(stroke_key(a, pinceau, false), 0xad833263af9608c3u);
  EXPECT_EQ(stroke_key(a, pinceau, true), 0xad833263af9608c2u);  // the build flips the low bit
  const Contour negative_zero = line_stroke(-0.0, 0, 100, 50);
  EXPECT_EQ(stroke_key(negative_zero, pinceau, false), 0x2c612e44b54d138cu);

  // Widths, cut angles, every node kind and a name beyond ASCII.
  const Contour b = open_contour({node(10, 20, NodeKind::Move, 0.5), node(30, 40, NodeKind::Off),
                                  node(50, 60, NodeKind::Off), node(70, 80, NodeKind::Curve, 1.25, 45)});
  EXPECT_EQ(stroke_key(b, broad_brush(), false), 0x6a9314dc60ecf003u);
}

TEST(StrokeKey, SmoothingMeltAndNodeFlagsLeaveItAlone) {
  const Contour s = s_stroke();
  const Brush b = default_brush();
  const std::uint64_t k = stroke_key(s, b, false);
  Brush other = b;
  other.smoothing = 0.1;
  other.melt = 0.7;
  EXPECT_EQ(stroke_key(s, other, false), k);
  Contour flagged = s;
  flagged.nodes[3].smooth = true;
  flagged.nodes[0].star = true;
  EXPECT_EQ(stroke_key(flagged, b, false), k);

  // Everything else that shapes the stroke does change it.
  for (auto change : std::vector<void (*)(Brush&, Contour&)>{
           [](Brush& br, Contour&) { br.name = "Crayon"; },
           [](Brush& br, Contour&) { br.nib = Nib::Broad; },
           [](Brush& br, Contour&) { br.min += 1; },
           [](Brush& br, Contour&) { br.edge = 1; },
           [](Brush&, Contour& c) { c.nodes[2].kind = NodeKind::Line; },
           [](Brush&, Contour& c) { c.nodes[0].w = 1.0; },
           [](Brush&, Contour& c) { c.nodes[6].cap = 0.0; },
           [](Brush&, Contour& c) { c.closed = true; },
       }) {
    Brush br = b;
    Contour c = s;
    change(br, c);
    EXPECT_NE(stroke_key(c, br, false), k);
  }
}

TEST(StrokeCache, StoresCopiesPerThreadAndEmptiesWhenFull) {
  on_fresh_thread([] {
    EXPECT_FALSE(stroke_cache_get(7));
    const std::vector<Contour> one{square(10)};
    stroke_cache_put(7, one);
    EXPECT_EQ(stroke_cache_get(7), one);
    const std::vector<Contour> two{square(10), square(20)};
    stroke_cache_put(7, two);  // replaces
    EXPECT_EQ(stroke_cache_get(7), two);
    stroke_cache_put(8, {});  // an empty outline is cached like any other
    ASSERT_TRUE(stroke_cache_get(8));
    EXPECT_TRUE(stroke_cache_get(8)->empty());
    // Another thread sees none of it.
    on_fresh_thread([] { EXPECT_FALSE(stroke_cache_get(7)); });

    stroke_cache_clear();
    for (std::uint64_t k = 0; k < 513; ++k) stroke_cache_put(k, one);
    EXPECT_EQ(stroke_cache_size(), 513u);  // 512 before that store: kept
    EXPECT_TRUE(stroke_cache_get(0));
    stroke_cache_put(1000, two);  // more than 512 before this one: emptied first
    EXPECT_EQ(stroke_cache_size(), 1u);
    EXPECT_FALSE(stroke_cache_get(0));
    EXPECT_EQ(stroke_cache_get(1000), two);
  });
}

}  // namespace
}  // namespace stroke_cache_test
}  // namespace tv
