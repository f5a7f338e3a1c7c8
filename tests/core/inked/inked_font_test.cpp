// A hand-made two-master font drawn in ink: one stroke per preset brush, cut
// ends, a loop, a stroke that comes back to its start, two strokes meeting,
// widths varying along a stroke, and a joint that turns by 20 degrees in one
// master and 30 in the other. Its strokes expanded for the export, and the
// whole font compiled as a variable font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/fontbuild/build.h"
#include "core/fontbuild/interpolation.h"
#include "core/fontbuild/ufo_export.h"
#include "core/ink/ink.h"
#include "core/model/layer_outline.h"
#include "core/compiled/compiled_font.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/native/reader.h"
#include "core/model/contour_path.h"

namespace tv {
namespace inked_font_test {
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
  // Within half a unit: the outline is on whole units.
  EXPECT_NEAR(wb.x0, 100 - 28, 0.5);  // min 56: radius 28 at the start
  EXPECT_NEAR(wb.x1, 500 + 36, 0.5);  // max 72: radius 36 at the end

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

// The light master alone: a font of one master is inked by ink_layer for
// the build, and by the full path for display.
Font light_only(Font f) {
  f.masters.resize(1);
  f.axes.clear();
  for (Glyph& g : f.glyphs) g.layers.erase("m02");
  return f;
}

std::size_t subpaths(const OutlinePath& p) {
  std::size_t n = 0;
  for (const PathElement& e : p.elements) n += e.verb == PathVerb::Move;
  return n;
}

OutlinePath built_path(const Layer& l) {
  OutlinePath p;
  for (const Contour& c : l.contours) append_contour_path(c, p);
  return p;
}

// The larger of the two one-sided distances between the boundaries, each
// flattened within 0.05: every point of one to the nearest edge of the other.
double hausdorff(const OutlinePath& a, const OutlinePath& b) {
  const FlatOutline fa = flatten_outline(a, 0.05);
  const FlatOutline fb = flatten_outline(b, 0.05);
  auto one_way = [](const FlatOutline& from, const FlatOutline& to) {
    double worst = 0;
    for (const Polyline& ring : from.polylines) {
      for (Point p : ring) {
        double best = std::numeric_limits<double>::infinity();
        for (const Polyline& r : to.polylines) {
          for (std::size_t i = 0; i < r.size(); ++i) {
            best = std::min(best, length(p - nearest_on_edge(p, r[i], r[(i + 1) % r.size()])));
          }
        }
        worst = std::max(worst, best);
      }
    }
    return worst;
  };
  if (fa.polylines.empty() != fb.polylines.empty()) return std::numeric_limits<double>::infinity();
  return std::max(one_way(fa, fb), one_way(fb, fa));
}

TEST(InkedFont, OneMasterDrawnAndExportedAlike) {
  Result<Font> read = load_font_file(fixture);
  ASSERT_TRUE(read.ok()) << read.message();
  const Font f = light_only(*read);
  const UfoFont ufo = master_to_ufo(f, f.masters[0], true);
  ASSERT_FALSE(ufo.layers.empty());
  for (const Glyph& g : f.glyphs) {
    SCOPED_TRACE(g.name);
    const Layer& layer = g.layers.at("m01");
    const Layer build = ink_layer(layer);
    EXPECT_FALSE(build.ink);
    ASSERT_FALSE(build.contours.empty());
    double previous = std::numeric_limits<double>::infinity();
    for (const Contour& c : build.contours) {
      EXPECT_TRUE(c.closed);
      for (const Node& n : c.nodes) {
        EXPECT_EQ(n.x, std::round(n.x));
        EXPECT_EQ(n.y, std::round(n.y));
      }
      const double a = std::abs(path_signed_area(path_of(c)));
      EXPECT_LE(a, previous);
      previous = a;
    }
    EXPECT_GT(path_signed_area(path_of(build.contours[0])), 0);  // outer: counter-clockwise

    // The export writes exactly that outline.
    const UfoGlyph* written = nullptr;
    for (const UfoGlyph& u : ufo.layers[0].glyphs) {
      if (u.name == g.name) written = &u;
    }
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->contours, contours_to_ufo(build.contours, true));

    // The canvas shows the build's ink once it is made: the same
    // contours, within a unit.
    layer_path(layer);
    wait_for_finished_ink();
    const OutlinePath shown = layer_path(layer);
    EXPECT_EQ(subpaths(shown), build.contours.size());
    EXPECT_LE(hausdorff(built_path(build), shown), 1.0);
  }
}

// The two masters of the fixture as the canvas draws them and as the
// export writes them: the same contours, within a unit.
TEST(InkedFont, SeveralMastersDrawnAndExportedAlike) {
  for (const char* file : {fixture, TV_FIXTURES "/../../examples/Specimen.tarvenel"}) {
    SCOPED_TRACE(file);
    Result<Font> f = load_font_file(file);
    ASSERT_TRUE(f.ok()) << f.message();
    ASSERT_GE(f->masters.size(), 2u);
    for (const Glyph& g : f->glyphs) {
      for (const auto& [key, layer] : g.layers) {
        if (!layer.ink) continue;
        SCOPED_TRACE(g.name + " " + key);
        OutlinePath shown;
        append_layer_outline(*f, layer, key, identity_affine, 0, shown);
        const Layer built = ink_layer_for_font(g, layer, f->masters.size());
        EXPECT_EQ(built.contours, ink_for_export(g, layer).contours);
        if (layer.components.empty()) {
          EXPECT_EQ(subpaths(shown), built.contours.size());
          EXPECT_LE(hausdorff(built_path(built), shown), 1.0);
        }
      }
    }
  }
}

TEST(InkedFont, OneMasterCompilesWithItsInk) {
  Result<Font> read = load_font_file(fixture);
  ASSERT_TRUE(read.ok()) << read.message();
  const Font f = light_only(*read);
  const BuildResult bytes = compile_font(f);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  Result<CompiledFont> font = load_compiled_font(*bytes);
  ASSERT_TRUE(font.ok()) << font.message();
  for (std::uint32_t i = 0; i < font->glyph_names.size(); ++i) {
    const Glyph* g = nullptr;
    for (const Glyph& k : f.glyphs) {
      if (k.name == font->glyph_names[i]) g = &k;
    }
    if (!g) continue;
    SCOPED_TRACE(g->name);
    OutlinePath inked_path;
    for (const Contour& c : ink_layer(g->layers.at("m01")).contours) append_contour_path(c, inked_path);
    const auto compiled = path_bounds(draw_compiled_glyph(*font, i, {}));
    ASSERT_TRUE(compiled);
    const Box want = *path_bounds(inked_path);
    EXPECT_NEAR(compiled->x0, want.x0, 1);
    EXPECT_NEAR(compiled->y0, want.y0, 1);
    EXPECT_NEAR(compiled->x1, want.x1, 1);
    EXPECT_NEAR(compiled->y1, want.y1, 1);
  }
}

}  // namespace
}  // namespace inked_font_test
}  // namespace tv
