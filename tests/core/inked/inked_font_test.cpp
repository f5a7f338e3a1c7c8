// A hand-made two-master font drawn in ink: one stroke per preset brush, cut
// ends, a loop, a stroke that comes back to its start, two strokes meeting,
// widths varying along a stroke, and a joint that turns by 20 degrees in one
// master and 30 in the other. Its strokes expanded for the export, and the
// whole font compiled as a variable font.
#include <gtest/gtest.h>

#include <cmath>

#include "core/build/build.h"
#include "core/build/interpolation.h"
#include "core/build/ufo_export.h"
#include "core/compiled/compiled_font.h"
#include "core/geom/path.h"
#include "core/native/reader.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

const char* const fixture = TV_FIXTURES "/ink/inked-two-masters.tarvenel";

OutlinePath path_of(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return p;
}

TEST(InkedFont, EveryGlyphExpandsIntoClosedOutlinesThatMatchAcrossMasters) {
  Result<Font> f = load_font_file(fixture);
  ASSERT_TRUE(f.ok()) << f.message();
  ASSERT_EQ(f->glyphs.size(), 12u);
  for (const Glyph& g : f->glyphs) {
    SCOPED_TRACE(g.name);
    const Layer a = ink_for_export(g, g.layers.at("m01"));
    const Layer b = ink_for_export(g, g.layers.at("m02"));
    EXPECT_FALSE(a.ink);
    ASSERT_FALSE(a.contours.empty());
    // Same contours, node for node, so the masters interpolate.
    ASSERT_EQ(a.contours.size(), b.contours.size());
    for (std::size_t i = 0; i < a.contours.size(); ++i) {
      ASSERT_EQ(a.contours[i].nodes.size(), b.contours[i].nodes.size());
      for (std::size_t k = 0; k < a.contours[i].nodes.size(); ++k) {
        EXPECT_EQ(a.contours[i].nodes[k].kind, b.contours[i].nodes[k].kind);
      }
    }
    double total = 0;
    for (const Contour& c : a.contours) {
      EXPECT_TRUE(c.closed);
      total += path_signed_area(path_of(c));
    }
    // The strokes' sections are counter-clockwise (a loop's inner ring is a
    // clockwise hole in its outer ring): the sum is a positive area.
    EXPECT_GT(total, 1000);
  }
}

TEST(InkedFont, ShapesOfParticularStrokes) {
  Result<Font> f = load_font_file(fixture);
  ASSERT_TRUE(f.ok()) << f.message();
  auto glyph = [&](const char* name) -> const Glyph& {
    for (const Glyph& g : f->glyphs) {
      if (g.name == name) return g;
    }
    throw std::runtime_error(name);
  };
  // Square cuts at both ends of a horizontal stroke 400 long, 72 wide
  // ("Feutre"): a rectangle, symmetric about the spine.
  const Layer cut = ink_for_export(glyph("cut"), glyph("cut").layers.at("m01"));
  ASSERT_EQ(cut.contours.size(), 1u);
  const OutlinePath cp = path_of(cut.contours[0]);
  EXPECT_NEAR(path_signed_area(cp), 400 * 72, 1e-6);
  EXPECT_EQ(*path_bounds(cp), (Box{100, 264, 500, 336}));

  // The loop: an outer ring counter-clockwise and an inner one clockwise.
  const Layer loop = ink_for_export(glyph("loop"), glyph("loop").layers.at("m01"));
  ASSERT_EQ(loop.contours.size(), 2u);
  const double r0 = path_signed_area(path_of(loop.contours[0]));
  const double r1 = path_signed_area(path_of(loop.contours[1]));
  EXPECT_NEAR(std::min(r0, r1), -3.14159 * 164 * 164, 0.01 * 84500);
  EXPECT_NEAR(std::max(r0, r1), 3.14159 * 236 * 236, 0.01 * 175000);

  // Two strokes meeting: each gives its own outline.
  EXPECT_EQ(ink_for_export(glyph("meet"), glyph("meet").layers.at("m01")).contours.size(), 2u);
  // The triangle that comes back to its start: three sections at its corners.
  EXPECT_EQ(ink_for_export(glyph("back"), glyph("back").layers.at("m01")).contours.size(), 3u);

  // Widths from min at the start to max at the end (two sections: the
  // joint turns by 28 degrees): the end is wider.
  const Layer w = ink_for_export(glyph("widths"), glyph("widths").layers.at("m01"));
  ASSERT_EQ(w.contours.size(), 2u);
  OutlinePath both = path_of(w.contours[0]);
  const OutlinePath second = path_of(w.contours[1]);
  both.elements.insert(both.elements.end(), second.elements.begin(), second.elements.end());
  const Box wb = *path_bounds(both);
  EXPECT_NEAR(wb.x0, 100 - 28, 0.1);  // min 56: radius 28 at the start
  EXPECT_NEAR(wb.x1, 500 + 36, 0.1);  // max 72: radius 36 at the end

  // The joint turning by 20 degrees in one master and 30 in the other is
  // cut in both.
  const Glyph& turn = glyph("turn");
  EXPECT_EQ(ink_for_export(turn, turn.layers.at("m01")).contours.size(), 2u);
  EXPECT_EQ(ink_for_export(turn, turn.layers.at("m02")).contours.size(), 2u);
}

TEST(InkedFont, CompilesToAVariableFont) {
  Result<Font> f = load_font_file(fixture);
  ASSERT_TRUE(f.ok()) << f.message();
  // The check runs on the inked outlines as the export writes them.
  Font exported = *f;
  for (Glyph& g : exported.glyphs) {
    const Glyph original = g;
    for (auto& [key, layer] : g.layers) layer = ink_for_export(original, layer);
  }
  for (const Incompatibility& i : find_incompatible_glyphs(exported)) ADD_FAILURE() << i.name << ": " << i.reason;
  const BuildResult bytes = compile_font(*f);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  Result<CompiledFont> font = load_compiled_font(*bytes);
  ASSERT_TRUE(font.ok()) << font.message();
  ASSERT_EQ(font->axes.size(), 1u);
  // The bold master's strokes come out at the axis end, the light ones at
  // the default.
  std::uint32_t cut_id = 0;
  for (std::uint32_t i = 0; i < font->glyph_names.size(); ++i) {
    if (font->glyph_names[i] == "cut") cut_id = i;
  }
  ASSERT_NE(cut_id, 0u);
  const Box light = *path_bounds(draw_compiled_glyph(*font, cut_id, {}));
  const Box bold = *path_bounds(draw_compiled_glyph(*font, cut_id, {{"wght", 900}}));
  EXPECT_NEAR(light.x1, 500, 0.5);
  EXPECT_NEAR(bold.x1, 520, 0.5);
}

}  // namespace
}  // namespace tv
