// A composite of a glyph left out of the export and of one that is kept:
// the compiler draws both into it. The font holds both outlines, each turned
// the way the compiler alone turns it, static and variable.
#include <gtest/gtest.h>

#include "core/fontbuild/build.h"
#include "core/compiled/compiled_font.h"
#include "core/geom/path.h"
#include "support.h"

namespace tv {
namespace skipped_components_test {
namespace {

// A closed round shape of four cubic curves, counter-clockwise as drawn.
Contour round_shape(double cx, double cy, double r) {
  Contour c;
  c.closed = true;
  const double k = 0.5523 * r;
  auto on = [&](double x, double y) { c.nodes.push_back(Node{x, y, NodeKind::Curve, true, false, {}, {}}); };
  auto off = [&](double x, double y) { c.nodes.push_back(Node{x, y, NodeKind::Off, false, false, {}, {}}); };
  on(cx + r, cy);
  off(cx + r, cy + k), off(cx + k, cy + r), on(cx, cy + r);
  off(cx - k, cy + r), off(cx - r, cy + k), on(cx - r, cy);
  off(cx - r, cy - k), off(cx - k, cy - r), on(cx, cy - r);
  off(cx + k, cy - r), off(cx + r, cy - k);
  return c;
}

// The signed area of each contour of the drawn glyph, in order.
std::vector<double> contour_areas(const OutlinePath& path) {
  std::vector<double> out;
  OutlinePath one;
  auto flush = [&] {
    if (!one.elements.empty()) out.push_back(path_signed_area(one));
    one.elements.clear();
  };
  for (const PathElement& e : path.elements) {
    if (e.verb == PathVerb::Move) flush();
    one.elements.push_back(e);
  }
  flush();
  return out;
}

std::uint32_t glyph_id(const CompiledFont& font, const std::string& name) {
  for (std::uint32_t i = 0; i < font.glyph_names.size(); ++i) {
    if (font.glyph_names[i] == name) return i;
  }
  ADD_FAILURE() << name << " is not in the font";
  return 0;
}

// "a" drawn round; "b", kept out of the export, made of "a" moved; "ab"
// made of both, as a letter with an accent built of other accents, and
// "ba" made of "ab" and a round of its own.
Font family(int masters) {
  Font f = test::small_font(masters);
  f.features.clear();
  for (Glyph& g : f.glyphs) {
    int i = 0;
    for (auto& [key, layer] : g.layers) {
      layer.contours = {round_shape(250, 250, 150.0 + 40 * i++)};
    }
  }
  Glyph& b = f.glyphs[1];
  b = test::glyph_like(f.glyphs[0], "b", false, {"a"}, false);
  for (auto& [key, layer] : b.layers) layer.components[0].xform = {1, 0, 0, 1, 500, 0};
  f.glyphs.push_back(test::glyph_like(f.glyphs[0], "ab", false, {"a", "b"}, true));
  f.glyphs.push_back(test::glyph_like(f.glyphs[0], "ba", true, {"ab"}, true));
  rebuild_glyph_index(f);
  return f;
}

TEST(SkippedComponents, BothOutlinesTurnedAsTheCompilerAloneTurnsThem) {
  for (int masters : {1, 2}) {
    SCOPED_TRACE(masters);
    const Font f = family(masters);
    test::TempDir dir;
    std::string log;
    std::vector<BuildResult> reference = test::reference_builds({f}, dir.path(), &log);
    ASSERT_EQ(reference.size(), 1u) << log;
    ASSERT_TRUE(reference[0].ok()) << reference[0].message();
    BuildResult ours = compile_font(f);
    ASSERT_TRUE(ours.ok()) << ours.message();
    Result<CompiledFont> a = load_compiled_font(*ours);
    Result<CompiledFont> b = load_compiled_font(*reference[0]);
    ASSERT_TRUE(a.ok() && b.ok());
    std::vector<std::vector<AxisSetting>> locations{{}};
    if (masters == 2) locations = {{{"wght", 400}}, {{"wght", 700}}};
    for (const char* name : {"a", "ab", "ba"}) {
      for (const std::vector<AxisSetting>& at : locations) {
        SCOPED_TRACE(std::string(name) + (at.empty() ? "" : " at " + std::to_string(at[0].value)));
        const std::vector<double> mine = contour_areas(draw_compiled_glyph(*a, glyph_id(*a, name), at));
        const std::vector<double> theirs = contour_areas(draw_compiled_glyph(*b, glyph_id(*b, name), at));
        // "ab" holds the outline of a and of b, "ba" those and its own.
        EXPECT_EQ(theirs.size(), std::string(name) == "a" ? 1u : std::string(name) == "ab" ? 2u : 3u);
        ASSERT_EQ(mine.size(), theirs.size());
        for (std::size_t k = 0; k < mine.size(); ++k) {
          EXPECT_GT(mine[k] * theirs[k], 0.0) << "contour " << k << " turns the other way";
          EXPECT_NEAR(mine[k], theirs[k], std::abs(theirs[k]) * 0.01) << "contour " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace skipped_components_test
}  // namespace tv
