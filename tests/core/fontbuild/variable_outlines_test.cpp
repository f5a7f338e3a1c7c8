// The outlines of a variable font converted before the hand-over must be the
// points the compiler's joint conversion makes of the same sources: fontTools
// converts the exported files in the test, point by point, on Karla's
// masters and on a family of three masters with a sparse one.
#include "core/fontbuild/variable_outlines.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "core/fontbuild/build.h"
#include "core/fontbuild/quadratic_outlines.h"
#include "core/fontbuild/ufo_export.h"
#include "core/glyphs/glyphs_import.h"
#include "core/ufo/designspace_import.h"
#include "support.h"

namespace tv {
namespace variable_outlines_test {
namespace {

namespace fs = std::filesystem;

const std::string script = std::string(TV_FIXTURES) + "/../core/fontbuild/variable_quadratic_reference.py";

struct RefPoint {
  std::string type;
  double x = 0.0;
  double y = 0.0;
};

// (file, layer, glyph) → contours → points, as the compiler converted them.
using Key = std::tuple<std::string, std::string, std::string>;
using Converted = std::map<Key, std::vector<std::vector<RefPoint>>>;

Converted parse(const std::string& text) {
  Converted out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() != 7) continue;
    auto& contours = out[Key{f[0], f[1], f[2]}];
    const std::size_t contour = std::stoul(f[3]);
    if (contours.size() <= contour) contours.resize(contour + 1);
    contours[contour].push_back(RefPoint{f[4], std::stod(f[5]), std::stod(f[6])});
  }
  return out;
}

// Every glyph the conversion took, at every source, against the compiler's:
// kinds and coordinates (the "smooth" flags the compiler guesses again from
// the curves never reach a TrueType glyph).
void expect_the_compilers_points(const Font& font, std::size_t least_glyphs) {
  test::TempDir dir;
  Result<fs::path> written = export_designspace(font, dir.path() / "export", true);
  ASSERT_TRUE(written.ok()) << written.message();
  ASSERT_EQ(written->extension(), ".designspace");
  std::string text;
  ASSERT_EQ(test::run_python(script, "'" + written->string() + "'", &text), 0) << text;
  const Converted reference = parse(text);

  ExportedFamily family = export_family(font, true);
  convert_variable_outlines(family);
  ASSERT_FALSE(family.ufos.empty());
  const std::vector<std::string>& names = family.quadratic_glyphs;
  EXPECT_GE(names.size(), least_glyphs);
  std::size_t points = 0;
  for (const ExportedUfo& u : family.ufos) {
    for (std::size_t l = 0; l < u.ufo.layers.size(); ++l) {
      const UfoLayer& layer = u.ufo.layers[l];
      const std::string layer_name = l == 0 ? "-" : layer.name;
      for (const UfoGlyph& g : layer.glyphs) {
        if (std::find(names.begin(), names.end(), g.name) == names.end()) continue;
        SCOPED_TRACE(u.file_name + " " + layer_name + " " + g.name);
        auto it = reference.find(Key{u.file_name, layer_name, g.name});
        ASSERT_NE(it, reference.end());
        ASSERT_EQ(g.contours.size(), it->second.size());
        for (std::size_t k = 0; k < g.contours.size(); ++k) {
          const std::vector<UfoPoint>& ours = g.contours[k].points;
          const std::vector<RefPoint>& theirs = it->second[k];
          ASSERT_EQ(ours.size(), theirs.size()) << "contour " << k;
          for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(test::point_type_word(ours[i].type), theirs[i].type) << "contour " << k << " point " << i;
            EXPECT_EQ(ours[i].x, theirs[i].x) << "contour " << k << " point " << i;
            EXPECT_EQ(ours[i].y, theirs[i].y) << "contour " << k << " point " << i;
            ++points;
          }
        }
      }
    }
  }
  EXPECT_GT(points, least_glyphs * 10);
}

TEST(VariableOutlines, AreTheCompilersOwnOnKarla) {
  test::TempDir dir;
  std::string log;
  ASSERT_EQ(test::run_python(std::string(TV_FIXTURES) + "/../core/fontbuild/make_families.py",
                             "'" + dir.path().string() + "'", &log),
            0)
      << log;
  Result<Font> karla = load_designspace(dir.path() / "Karla.designspace");
  ASSERT_TRUE(karla.ok()) << karla.message();
  expect_the_compilers_points(*karla, 200);
}

TEST(VariableOutlines, AreTheCompilersOwnWithThreeMastersAndASparseOne) {
  Result<Font> font = load_glyphs_file(fs::path(TV_FIXTURES) / "glyphslib/GlyphsUnitTestSans.glyphs");
  ASSERT_TRUE(font.ok()) << font.message();
  expect_the_compilers_points(*font, 4);
}

// Glyphs the compiler changes before it converts are left to it, and those it
// draws into others are left to it to compile.
TEST(VariableOutlines, LeaveGlyphsDrawnWithOnesLeftOut) {
  Font f = test::small_font(2);
  const Glyph base = f.glyphs.front();  // "a": one rectangle
  auto add = [&](const char* name, bool contours, std::vector<std::string> components, bool exported) {
    f.glyphs.push_back(test::glyph_like(base, name, contours, components, exported));
  };
  add("hidden", true, {}, false);           // not exported
  add("user", true, {"hidden"}, true);      // the hidden contours are drawn in first
  add("mixed", true, {"a"}, true);          // decomposed after the conversion: converted
  add("composite", false, {"a"}, true);     // nothing to convert
  add("holder", false, {"hidden", "b"}, true);  // gets contours, then "b" is drawn in
  add("big", false, {"f"}, true);                // scaled past 2: "f" is drawn in
  for (auto& [id, layer] : f.glyphs.back().layers) layer.components.front().xform = Xform{3, 0, 0, 3, 0, 0};
  rebuild_glyph_index(f);
  ExportedFamily family = export_family(f, true);
  convert_variable_outlines(family);
  const std::vector<std::string>& q = family.quadratic_glyphs;
  for (const auto& [name, converted] : std::vector<std::pair<std::string, bool>>{
           {"a", true}, {"mixed", true}, {"hidden", false}, {"user", false}, {"composite", false},
           {"holder", false}}) {
    EXPECT_EQ(std::find(q.begin(), q.end(), name) != q.end(), converted) << name;
  }
  // Then compiled at every source, unless a glyph with contours draws it in.
  compile_variable_glyphs(family);
  for (const ExportedUfo& u : family.ufos) {
    SCOPED_TRACE(u.file_name);
    std::set<std::string> compiled;
    for (const CompiledOutline& c : u.compiled_outlines) compiled.insert(c.name);
    EXPECT_EQ(compiled, (std::set<std::string>{"f_b"}));
    for (const UfoGlyph& g : u.ufo.layers.front().glyphs) {
      EXPECT_EQ(g.contours.empty(), compiled.count(g.name) == 1 || g.name == "composite" || g.name == "holder" ||
                                       g.name == "big")
          << g.name;
    }
  }
  // And the font is the compiler's own.
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds({f}, dir.path(), &log);
  ASSERT_EQ(reference.size(), 1u) << log;
  ASSERT_TRUE(reference[0].ok()) << reference[0].message();
  BuildResult ours = compile_font(f);
  ASSERT_TRUE(ours.ok()) << ours.message();
  EXPECT_TRUE(test::without_build_time(*ours) == test::without_build_time(*reference[0]));
  // A static family is the static conversion's.
  ExportedFamily single = export_family(test::small_font(1), true);
  convert_variable_outlines(single);
  EXPECT_TRUE(single.quadratic_glyphs.empty());
}

// The compiler changes outlines before it converts for filters named in a
// lib that may change contours (any but those that place anchors or give
// composites their components' outlines), or for colour layers it copies
// in, which it does only with palettes: a map of colour layers alone, or
// filters that leave glyphs of contours as drawn, leave the conversion here.
TEST(VariableOutlines, LibKeysThatChangeOutlinesLeaveThemToTheCompiler) {
  using ufo::PlistArray;
  using ufo::PlistDict;
  using ufo::PlistValue;
  const std::string prefix = "com.github.googlei18n.ufo2ft.";
  auto filter = [](std::vector<std::pair<std::string, PlistValue>> entries) {
    PlistDict d;
    for (auto& [k, v] : entries) d.entries.push_back(ufo::PlistEntry{k, v});
    std::sort(d.entries.begin(), d.entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return PlistValue{PlistArray{PlistValue{d}}};
  };
  struct LibCase {
    const char* what;
    std::string key;
    PlistValue value;
    bool converted;
  };
  const std::vector<LibCase> cases{
      {"no filter listed", "filters", PlistValue{PlistArray{}}, true},
      {"anchors propagated", "filters", filter({{"name", PlistValue{std::string("propagateAnchors")}}}), true},
      {"spelled with spaces, before the conversion", "filters",
       filter({{"name", PlistValue{std::string("Decompose Transformed Components")}}, {"pre", PlistValue{true}}}),
       true},
      {"flattened, named among glyphs", "filters",
       filter({{"name", PlistValue{std::string("flattenComponents")}},
               {"include", PlistValue{PlistArray{PlistValue{std::string("a")}}}}}),
       true},
      {"contours transformed", "filters", filter({{"name", PlistValue{std::string("transformations")}}}), false},
      {"contours sorted", "filters", filter({{"name", PlistValue{std::string("sortContours")}}}), false},
      {"a filter of another package", "filters",
       filter({{"name", PlistValue{std::string("propagateAnchors")}},
               {"namespace", PlistValue{std::string("my.filters")}}}),
       false},
      {"arguments the filter does not take", "filters",
       filter({{"name", PlistValue{std::string("propagateAnchors")}}, {"kwargs", PlistValue{PlistDict{}}}}), false},
      {"a list that is not one", "filters", PlistValue{std::string("propagateAnchors")}, false},
      {"palettes", "colorPalettes", PlistValue{PlistArray{}}, false},
      {"a map of colour layers", "colorLayerMapping", PlistValue{PlistArray{}}, true},
      {"colour layers", "colorLayers", PlistValue{PlistArray{}}, true}};
  const ExportedFamily exported[2] = {export_family(test::small_font(1), true), export_family(test::small_font(2), true)};
  for (const LibCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int masters : {1, 2}) {
      ExportedFamily family = exported[masters - 1];
      for (ExportedUfo& u : family.ufos) u.ufo.lib.set(prefix + c.key, c.value);
      if (masters == 1) {
        convert_static_outlines(family);
      } else {
        convert_variable_outlines(family);
      }
      EXPECT_EQ(family.quadratic_glyphs.empty(), !c.converted) << masters;
    }
  }
}

}  // namespace
}  // namespace variable_outlines_test
}  // namespace tv
