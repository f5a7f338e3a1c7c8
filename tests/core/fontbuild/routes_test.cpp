// The compiler fed in memory must give the bytes it gives when the same
// family is written as UFO files and read back, on every kind of source the
// program opens.
#include <cctype>

#include <gtest/gtest.h>

#include "core/fontbuild/build.h"
#include "core/glyphs/glyphs_import.h"
#include "core/native/reader.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace routes_test {
namespace {

namespace fs = std::filesystem;

void expect_same_build(const Font& font) {
  BuildResult files = compile_font(font, BuildRoute::Files);
  BuildResult memory = compile_font(font, BuildRoute::InMemory);
  ASSERT_TRUE(files.ok()) << files.message();
  ASSERT_TRUE(memory.ok()) << memory.message();
  EXPECT_GT(files->size(), 500u);
  EXPECT_TRUE(test::without_build_time(*files) == test::without_build_time(*memory))
      << files->size() << " bytes from the files, " << memory->size() << " in memory";
}

struct Source {
  const char* path;  // under the fixtures
  Result<Font> (*load)(const fs::path&);
  bool variable;  // otherwise its masters do not interpolate: the first is built
};

class BothRoutes : public ::testing::TestWithParam<Source> {};

TEST_P(BothRoutes, GiveTheSameFont) {
  Result<Font> font = GetParam().load(fs::path(TV_FIXTURES) / GetParam().path);
  ASSERT_TRUE(font.ok()) << font.message();
  if (!GetParam().variable) font = single_master_font(*font, "");
  expect_same_build(*font);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BothRoutes,
    ::testing::Values(Source{"ufo/sparse/Sparse.designspace", load_designspace, false},
                      Source{"glyphs/Pair2.glyphs", load_glyphs_file, false},
                      Source{"glyphs/Pair3.glyphs", load_glyphs_file, false},
                      Source{"source/two_masters.tarvenel", load_font_file, false},
                      Source{"source/joins.tarvenel", load_font_file, true},
                      Source{"ink/inked-two-masters.tarvenel", load_font_file, true}),
    [](const auto& info) {
      std::string name = fs::path(info.param.path).stem().string();
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The small font with numbered alternates and positional forms, whose
// generated features are contextual lookups.
Font contextual_font(int masters) {
  Font f = test::small_font(masters);
  const Glyph base = f.glyphs.front();
  for (const char* name : {"a.alt1", "a.alt2", "b.init", "b.medi", "b.fina"}) {
    Glyph g = base;
    g.name = name;
    g.unicodes.clear();
    f.glyphs.push_back(g);
  }
  f.auto_features = true;
  rebuild_glyph_index(f);
  return f;
}

// Curves with fractional points, composites of every kind the format has
// (offsets short and long, scales, flips, a 2×2 part, a part at the format's
// limit and one past it, nesting, an empty base, a missing one, a base not
// exported) and the widths that decide "use my metrics".
Font composite_font() {
  Font f = test::small_font(1);
  const std::string id = f.masters.front().id;
  auto node = [](double x, double y, NodeKind kind) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    return n;
  };
  Contour round;
  round.closed = true;
  const NodeKind off = NodeKind::Off, curve = NodeKind::Curve;
  round.nodes = {node(388.37, 0, off),   node(500, 112.5, off),  node(500, 250, curve),
                 node(500, 388.5, off),  node(388.49, 500, off), node(250, 500.5, curve),
                 node(112, 500, off),    node(0, 387.9, off),    node(-0.5, 250, curve),
                 node(0, 112, off),      node(112, 0, off),      node(250, 0, curve)};
  auto add = [&](const char* name, double width, std::vector<Contour> contours,
                 std::vector<Component> components, bool exported = true) {
    Glyph g;
    g.name = name;
    g.export_ = exported;
    Layer l;
    l.width = width;
    l.contours = std::move(contours);
    l.components = std::move(components);
    g.layers[id] = l;
    f.glyphs.push_back(g);
  };
  add("o", 600, {round}, {});
  add("space", 250, {}, {});
  add("hid", 600, {round}, {}, false);
  add("ocomp", 600, {}, {{"o", identity_xform}});
  add("oshift", 650, {}, {{"o", {1, 0, 0, 1, 300.5, -0.5}}});
  add("owide", 900, {}, {{"o", {1, 0, 0, 1, 200, 0}}, {"a", {1, 0, 0, 1, -300, 1000}}});
  add("oscale", 600, {}, {{"o", {0.5, 0, 0, 0.5, 0, 0}}});
  add("oxy", 700, {}, {{"o", {1.5, 0, 0, 0.75, 10, 20}}});
  add("oflip", 600, {}, {{"o", {-1, 0, 0, 1, 500, 0}}});
  add("orot", 800, {}, {{"o", {0.7071, 0.7071, -0.7071, 0.7071, 400, -100}}});
  add("onear2", 1200, {}, {{"o", {1.99999, 0, 0, 1.99999, 0, 0}}});
  add("over2", 1500, {}, {{"b", {2.5, 0, 0, 1, 0, 0}}});  // "b" stays the compiler's to draw
  add("nested", 600, {}, {{"oscale", {1, 0, 0, 1, 0, 300}}, {"ocomp", {1, 0, 0, 1, 0, 0}}});
  add("withspace", 600, {}, {{"space", identity_xform}, {"o", {1, 0, 0, 1, 0, 40}}});
  add("missing", 600, {}, {{"nothere", identity_xform}, {"o", identity_xform}});
  add("hiddenuse", 600, {}, {{"hid", identity_xform}});
  // Contours and components: the compiler draws "o" in, as it reads it.
  add("omixed", 600, {test::rectangle(0, 0, 50, 50)}, {{"o", {1, 0, 0, 1, 0, 600}}});
  add("nestedhidden", 600, {}, {{"hiddenuse", {1, 0, 0, 1, 5, 5}}});
  rebuild_glyph_index(f);
  return f;
}

// The program's compiler takes shortcuts through the compiler's slow steps;
// the fonts it gives must be the bytes the compiler gives without them.
TEST(TodaysCompiler, GivesTheSameFontsOnEverySource) {
  std::vector<Font> fonts;
  std::vector<std::string> names;
  for (const Source& source : {Source{"ufo/sparse/Sparse.designspace", load_designspace, false},
                               Source{"glyphs/Pair2.glyphs", load_glyphs_file, false},
                               Source{"glyphs/Pair3.glyphs", load_glyphs_file, false},
                               Source{"source/two_masters.tarvenel", load_font_file, false},
                               Source{"source/joins.tarvenel", load_font_file, true},
                               Source{"ink/inked-two-masters.tarvenel", load_font_file, true},
                               Source{"ufo/Edge.ufo", load_ufo, false},
                               // Three masters: a region between masters, deltas made from others.
                               Source{"glyphslib/GlyphsUnitTestSans.glyphs", load_glyphs_file, true}}) {
    Result<Font> font = source.load(fs::path(TV_FIXTURES) / source.path);
    ASSERT_TRUE(font.ok()) << source.path << ": " << font.message();
    if (!source.variable) font = single_master_font(*font, "");
    // Its features name a glyph it lacks: refused alike, then built alike without them.
    if (std::string_view(source.path) == "ufo/Edge.ufo") {
      fonts.push_back(*font);
      names.push_back("ufo/Edge.ufo with its features");
      font->features.clear();
    }
    fonts.push_back(std::move(*font));
    names.push_back(source.path);
  }
  fonts.push_back(composite_font());
  names.push_back("curves and composites");
  for (int masters : {1, 2}) {
    fonts.push_back(test::small_font(masters));
    names.push_back("small font, " + std::to_string(masters) + " master(s)");
    fonts.push_back(contextual_font(masters));
    names.push_back("contextual features, " + std::to_string(masters) + " master(s)");
  }
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  ASSERT_EQ(reference.size(), fonts.size()) << log;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(names[i]);
    BuildResult ours = compile_font(fonts[i]);
    ASSERT_EQ(ours.ok(), reference[i].ok()) << (ours.ok() ? reference[i].message() : ours.message());
    if (!ours.ok()) {
      // A fault of the feature text is said where the designer wrote it,
      // with the compiler's own reason.
      const std::string& theirs = reference[i].message();
      if (theirs.find("FeatureLibError: ") != std::string::npos) {
        const std::string outline = message_outline(ours.message());
        EXPECT_EQ(outline.rfind("build_feature_fault(", 0), 0u) << outline;
        // The last word before the place: the glyph the text names, or the
        // end of the reason.
        const std::size_t place = std::min(theirs.find(" (first found"), theirs.size());
        const std::size_t word = theirs.find_last_of(" \n", place - 1);
        const std::string named = theirs.substr(word + 1, place - word - 1);
        EXPECT_NE(outline.find(named), std::string::npos) << outline << " / " << theirs;
      } else {
        EXPECT_EQ(ours.message(), theirs);
      }
      ++refused;
      continue;
    }
    EXPECT_GT(reference[i]->size(), 500u);
    EXPECT_TRUE(test::without_build_time(*ours) == test::without_build_time(*reference[i]))
        << ours->size() << " bytes from the program, " << reference[i]->size() << " from the compiler alone";
  }
  EXPECT_EQ(refused, 1u);
}

// A UFO with kerning, groups, a lib, layers and features that name a glyph
// it lacks: refused alike as it is, the same font without them.
TEST(BothRoutesUfo, SameMessageThenSameFontWithoutTheFeatures) {
  Result<Font> font = load_ufo(fs::path(TV_FIXTURES) / "ufo/Edge.ufo");
  ASSERT_TRUE(font.ok()) << font.message();
  BuildResult files = compile_font(*font, BuildRoute::Files);
  BuildResult memory = compile_font(*font, BuildRoute::InMemory);
  ASSERT_FALSE(files.ok());
  ASSERT_FALSE(memory.ok());
  EXPECT_EQ(memory.message(), files.message());
  font->features.clear();
  expect_same_build(*font);
}

// Numbers the glif text writes with a point are floats to the reader, the
// others integers; a kerning value is always a real.
TEST(BothRoutesNumbers, FractionsLargeWholeNumbersAndKerningMatch) {
  for (int masters : {1, 2}) {
    SCOPED_TRACE(masters);
    Font f = test::small_font(masters);
    for (Glyph& g : f.glyphs) {
      for (auto& [id, layer] : g.layers) {
        layer.width += 0.25;
        Node& n = layer.contours.front().nodes.front();
        n.x += 0.125;
        n.y = -0.5;
        layer.anchors.push_back(Anchor{"top", 250.5, 700});
      }
    }
    for (Master& m : f.masters) m.kerning["a"]["b"] = -12;
    f.groups["public.kern1.a"] = {"a", "b", "a"};
    expect_same_build(f);
  }
}

// Point sequences the glif reader would refuse as they stand are written in
// the form the program draws them, and build alike on both routes.
TEST(BothRoutes, PointsTheReaderWouldRefuseAreWrittenAsDrawn) {
  struct Case {
    const char* name;
    std::vector<NodeKind> kinds;
  };
  const Case cases[] = {
      // A lone control draws a quadratic, written raised to cubic.
      {"line after an off-curve", {NodeKind::Line, NodeKind::Off, NodeKind::Line, NodeKind::Line}},
      // Drawn as a cubic from the first and last controls, and written so.
      {"three off-curves",
       {NodeKind::Line, NodeKind::Off, NodeKind::Off, NodeKind::Off, NodeKind::Curve}},
      // A closed contour has no move: the node is written as the line it draws.
      {"a move inside", {NodeKind::Line, NodeKind::Line, NodeKind::Move, NodeKind::Line}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Font f = test::small_font(1);
    Contour& contour = f.glyphs.front().layers.begin()->second.contours.front();
    contour.nodes.clear();
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      Node n;
      n.x = 100.0 * static_cast<double>(i);
      n.y = static_cast<double>(i % 2) * 300.0;
      n.kind = c.kinds[i];
      contour.nodes.push_back(n);
    }
    expect_same_build(f);
  }
}

}  // namespace
}  // namespace routes_test
}  // namespace tv
