// A native file whose glyphs use themselves and each other as components.
#include <gtest/gtest.h>

#include "core/model/layer_outline.h"
#include "core/native/reader.h"

namespace tv {
namespace cyclic_fixture_test {
namespace {

TEST(CyclicFixture, DrawsAndMeasuresFinitely) {
  Result<Font> f = load_font_file(TV_FIXTURES "/model/cyclic_components.tarvenel");
  ASSERT_TRUE(f.ok()) << f.message();
  ASSERT_EQ(f->glyphs.size(), 3u);
  for (const Glyph& g : f->glyphs) {
    SCOPED_TRACE(g.name);
    const Layer& l = g.layers.at("m01");
    OutlinePath p;
    append_layer_outline(*f, l, "m01", identity_affine, 0, p);
    std::size_t copies = 0;
    for (const PathElement& e : p.elements) copies += e.verb == PathVerb::Move;
    EXPECT_GE(copies, 10u);
    EXPECT_LE(copies, 200u);
    const std::optional<Box> b = layer_bounds(*f, l, "m01", 0);
    ASSERT_TRUE(b);
    // Its own square is measured, and the copies stay within a few steps.
    EXPECT_LE(b->x0, 1);
    EXPECT_GE(b->x1, 10);
    EXPECT_GT(b->x0, -200);
    EXPECT_LT(b->x1, 200);
  }
}

}  // namespace
}  // namespace cyclic_fixture_test
}  // namespace tv
