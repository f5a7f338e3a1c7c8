// Sources that no one here wrote: the public Glyphs test files in shared
// test data, and files that glyphsLib makes from the DejaVu fonts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/geom/path.h"
#include "core/glyphs/glyphs_import.h"
#include "core/model/design_space.h"
#include "core/model/layer_outline.h"
#include "tests/core/glyphs/temp_folder.h"

namespace tv {
namespace real_files_test {
namespace {

using testing::TempFolder;

// TV_FIXTURES expands to a string literal, so the two join at compile time. The closing slash
// matters, as file names are appended directly.
const std::string testdata = TV_FIXTURES "/glyphslib/";

// A failed load is recorded with its path and gives an empty Font. Later lookups with at() or
// value() then throw, which ends that test as a failure.
Font load_ok(const std::filesystem::path& path) {
  Result<Font> r = load_glyphs_file(path);
  EXPECT_TRUE(r.ok()) << path << ": " << r.message();
  return r.ok() ? r.value() : Font{};
}

// Keeps the font's axis order, so comparing the tags also checks the order.
std::vector<std::string> axis_tags(const Font& f) {
  std::vector<std::string> out;
  for (const Axis& a : f.axes) out.push_back(a.tag);
  return out;
}

// Everything the import sets.
void expect_same_font(const Font& a, const Font& b) {
  EXPECT_EQ(a.info, b.info);
  EXPECT_EQ(a.axes, b.axes);
  EXPECT_EQ(a.masters, b.masters);
  EXPECT_EQ(a.instances, b.instances);
  EXPECT_EQ(a.groups, b.groups);
  EXPECT_EQ(a.features, b.features);
  // Leaves only this helper, not the test that called it. Without it the loop would read past the
  // end of b when b has fewer glyphs.
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    // Compared one at a time so that a failure names the glyph.
    EXPECT_EQ(a.glyphs[i], b.glyphs[i]) << a.glyphs[i].name;
  }
}

// Gives 0 when the command ran and ended with success. The text goes through the shell, which is
// why callers put paths in single quotes.
int run(const std::string& command) { return std::system(command.c_str()); }

// The feature text parses as a feature file, over the font's glyph names
// when `check_names`.
void expect_feature_file(const Font& font, bool check_names) {
  TempFolder tmp;
  tmp.write("features.fea", font.features);
  std::string names;
  for (const Glyph& g : font.glyphs) names += g.name + "\n";
  // Writes an empty names file. The script then passes an empty tuple, which leaves the parser no
  // names to check against.
  if (!check_names) names.clear();
  tmp.write("names.txt", names);
  // A parse error is an uncaught exception in Python, which ends the script with a status other
  // than 0. That status is all the test looks at.
  std::string script =
      "import sys\n"
      "from fontTools.feaLib.parser import Parser\n"
      "names = open(sys.argv[2], encoding='utf-8').read().split()\n"
      "Parser(sys.argv[1], glyphNames=names or ()).parse()\n";
  tmp.write("check.py", script);
  std::string dir = tmp.path().string();
  EXPECT_EQ(run("/usr/bin/python3 '" + dir + "/check.py' '" + dir + "/features.fea' '" + dir +
                "/names.txt' > '" + dir + "/out.txt' 2>&1"),
            0)
      << font.features;
}

// Opens every source in the test folder and compares the number of masters and glyphs and the axis
// tags with a table.
TEST(RealGlyphsFiles, EveryTestFileOpens) {
  struct Case {
    const char* file;
    std::size_t masters;
    std::size_t glyphs;
    std::vector<std::string> axes;
  };
  const Case cases[] = {
      {"AxesWdthWght.glyphs", 1, 0, {}},
      {"BraceTestFont.glyphs", 4, 4, {"wdth", "wght"}},
      {"BraceTestFontV3.glyphs", 4, 5, {"wdth", "wght"}},
      {"CustomParameterVFO.glyphs", 4, 66, {"wght", "opsz"}},
      {"GlyphsFileFormatv2.glyphs", 1, 8, {}},
      {"GlyphsFileFormatv3.glyphs", 2, 16, {"wght"}},  // two alternates of named layers
      {"GlyphsUnitTestSans.glyphs", 3, 12, {"wght"}},
      {"GlyphsUnitTestSans3.glyphs", 3, 11, {"wght"}},
      {"GlyphsUnitTestSans3.glyphspackage", 3, 11, {"wght"}},
  };
  // Counts the sources on disk, so that a file added to the folder without a row in the table
  // fails the test. The iterator does not descend, so a package, itself a folder, counts as one.
  std::size_t seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(testdata)) {
    std::string ext = entry.path().extension().string();
    if (ext == ".glyphs" || ext == ".glyphspackage") ++seen;
  }
  EXPECT_EQ(seen, std::size(cases)) << "a test file is not in the table";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Font f = load_ok(testdata + c.file);
    EXPECT_EQ(f.masters.size(), c.masters);
    EXPECT_EQ(f.glyphs.size(), c.glyphs);
    EXPECT_EQ(axis_tags(f), c.axes);
    for (const Glyph& g : f.glyphs) {
      // Layers are keyed by master id, and each glyph must have one for every master.
      for (const Master& m : f.masters) EXPECT_TRUE(g.layers.count(m.id)) << g.name << " " << m.id;
    }
  }
}

TEST(RealGlyphsFiles, UnitTestSansDetails) {
  Font f = load_ok(testdata + "GlyphsUnitTestSans3.glyphs");
  EXPECT_EQ(f.info.family, "Glyphs Unit Test Sans");
  // No parameter names the default master: the designer's build takes the
  // one named "Regular", as its masters' names share no word.
  EXPECT_EQ(f.axes.at(0), (Axis{"wght", "Weight", 17, 90, 220, {}}));
  ASSERT_EQ(f.masters.size(), 3u);
  EXPECT_EQ(f.masters[0].name, "Regular");
  // The default master stands first and keeps its id, so ids do not tell a master's place in the
  // list.
  EXPECT_EQ(f.masters[0].id, "m02");
  EXPECT_EQ(f.masters[1].name, "Light");
  // Its only x-height metric carries a filter; it still is the x-height.
  EXPECT_EQ(f.masters[1].x_height, 470);
  EXPECT_EQ(f.masters[2].x_height, 490);
  // The lookup gives an optional index; value() throws when the glyph is missing.
  const Glyph& a = f.glyphs.at(glyph_index_by_name(f, "a").value());
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{97}));
  // A layer between the masters is keyed by its location and sits in the same map as the masters'
  // layers.
  EXPECT_TRUE(a.layers.count("{wght=155}"));
  const Glyph& adieresis = f.glyphs.at(glyph_index_by_name(f, "Adieresis").value());
  const Layer& l = adieresis.layers.at("m01");
  ASSERT_EQ(l.components.size(), 2u);
  // An unscaled component, moved by 110 and 230.
  EXPECT_EQ(l.components[1], (Component{"dieresis", {1, 0, 0, 1, 110, 230}}));
  EXPECT_EQ(f.instances.size(), 8u);
}

TEST(RealGlyphsFiles, PackageAndFileOfTheSameFontAgree) {
  Font file = load_ok(testdata + "GlyphsUnitTestSans3.glyphs");
  Font package = load_ok(testdata + "GlyphsUnitTestSans3.glyphspackage");
  expect_same_font(file, package);
}

TEST(RealGlyphsFiles, BothGenerationsOfTheSameFontAgree) {
  Font two = load_ok(testdata + "BraceTestFont.glyphs");
  Font three = load_ok(testdata + "BraceTestFontV3.glyphs");
  EXPECT_EQ(two.axes, three.axes);
  EXPECT_EQ(two.masters, three.masters);
  // Walks the format 2 glyphs and finds each by name in the other font, because the two files do
  // not hold the same number: 4 and 5 in the table above.
  for (const Glyph& g : two.glyphs) {
    SCOPED_TRACE(g.name);
    std::optional<std::size_t> i = glyph_index_by_name(three, g.name);
    ASSERT_TRUE(i.has_value());
    EXPECT_EQ(intermediate_layer_names(g), intermediate_layer_names(three.glyphs[*i]));
  }
  // The key names axis tags with their values. One of the three layers states wdth alone, the
  // others both axes.
  EXPECT_EQ(intermediate_layer_names(two.glyphs.at(1)),
            (std::vector<std::string>{"{wdth=75}", "{wdth=90.5,wght=500}", "{wdth=90.5,wght=600}"}));

  // These two files also differ in glyph count, 12 and 11, so only the parts they share are
  // compared, not the whole fonts.
  Font sans2 = load_ok(testdata + "GlyphsUnitTestSans.glyphs");
  Font sans3 = load_ok(testdata + "GlyphsUnitTestSans3.glyphs");
  EXPECT_EQ(sans2.axes, sans3.axes);
  EXPECT_EQ(sans2.masters, sans3.masters);
  EXPECT_EQ(sans2.groups, sans3.groups);
  EXPECT_EQ(sans2.features, sans3.features);
}

TEST(RealGlyphsFiles, FeatureTextIsAFeatureFile) {
  // The format files' classes list glyphs that the files do not have.
  const std::pair<const char*, bool> cases[] = {{"GlyphsUnitTestSans.glyphs", true},
                                                {"GlyphsUnitTestSans3.glyphs", true},
                                                {"GlyphsFileFormatv2.glyphs", false},
                                                {"GlyphsFileFormatv3.glyphs", false}};
  for (const auto& [file, check_names] : cases) {
    SCOPED_TRACE(file);
    Font f = load_ok(testdata + file);
    // An empty text would parse without error and prove nothing.
    EXPECT_FALSE(f.features.empty());
    expect_feature_file(f, check_names);
  }
}

// What the UFOs behind the glyphsLib files hold, from expected.tsv.
struct Expected {
  // Position i here is master i in the kerning and areas too; all three grow together, one entry
  // for each "master" row.
  std::vector<std::string> masters;
  // Each glyph's name with its code points, which may be none.
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> glyphs;
  // For each master, the value by first and then second side of the pair.
  std::vector<Kerning> kerning;
  std::vector<std::map<std::string, double>> areas;  // by master, then glyph
};

// Makes the files once for the whole program: about two seconds.
class GeneratedSources : public ::testing::Test {
 protected:
  // gtest calls this once, before the first test of the suite, but builds a new fixture object for
  // each test. What it makes is therefore kept in static members.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    std::string script = TV_FIXTURES "/../core/glyphs/make_glyphs_sources.py";
    // True only when the script ends with status 0. Its output goes to make.log, which SetUp names
    // on failure.
    made_ = run("/usr/bin/python3 '" + script + "' '" + folder_->path().string() + "' > '" +
                folder_->path().string() + "/make.log' 2>&1") == 0;
    // Without the files there is nothing to read; SetUp then fails each test of the suite.
    if (!made_) return;
    std::ifstream in(folder_->path() / "expected.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> cells;
      std::stringstream ss(line);
      std::string cell;
      while (std::getline(ss, cell, '\t')) cells.push_back(cell);
      // getline gives no last cell when a line ends in a tab. A glyph without code points would
      // have two cells, and cells.at(2) below would throw; the added empty cell yields an empty
      // list instead.
      if (line.back() == '\t') cells.emplace_back();
      // A "master" row must come before the area and kern rows that refer to it, or their at()
      // throws.
      if (cells.at(0) == "master") {
        expected_.masters.push_back(cells.at(2));
        expected_.kerning.emplace_back();
        expected_.areas.emplace_back();
      } else if (cells.at(0) == "glyph") {
        // The code points are decimal, separated by commas.
        std::vector<std::uint32_t> cps;
        std::stringstream list(cells.at(2));
        while (std::getline(list, cell, ',')) cps.push_back(static_cast<std::uint32_t>(std::stoul(cell)));
        expected_.glyphs.emplace_back(cells.at(1), cps);
      } else if (cells.at(0) == "area") {
        // Rows number the masters from 1, the vectors from 0: master 2 goes to areas[1].
        expected_.areas.at(std::stoul(cells.at(1)) - 1)[cells.at(2)] = std::stod(cells.at(3));
      } else if (cells.at(0) == "kern") {
        expected_.kerning.at(std::stoul(cells.at(1)) - 1)[cells.at(2)][cells.at(3)] = std::stod(cells.at(4));
      }
    }
  }
  // Runs once after the last test of the suite; path() must not be used after it.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // A fatal failure here keeps gtest from running the test body, so no test reads files that were
  // not made.
  void SetUp() override { ASSERT_TRUE(made_) << "see " << (folder_->path() / "make.log"); }

  static std::filesystem::path path(const char* name) { return folder_->path() / name; }

  static TempFolder* folder_;
  // Stays false until the script has succeeded.
  static bool made_;
  static Expected expected_;
};

TempFolder* GeneratedSources::folder_ = nullptr;
bool GeneratedSources::made_ = false;
Expected GeneratedSources::expected_;

// Runs the same checks on format 2, format 3 and the package, each against the values the script
// wrote down from the UFOs.
TEST_F(GeneratedSources, MatchTheirUfos) {
  for (const char* name : {"DejaVu2.glyphs", "DejaVu3.glyphs", "DejaVu3.glyphspackage"}) {
    SCOPED_TRACE(name);
    Font f = load_ok(path(name));
    EXPECT_EQ(f.info.family, "DejaVu Sans");
    EXPECT_EQ(f.info.upm, 2048);
    ASSERT_EQ(f.masters.size(), expected_.masters.size());
    for (std::size_t i = 0; i < f.masters.size(); ++i) {
      // Ids follow the position, m01 and then m02, and the layer lookups below rely on that.
      EXPECT_EQ(f.masters[i].id, "m0" + std::to_string(i + 1));
      EXPECT_EQ(f.masters[i].name, expected_.masters[i]);
      EXPECT_EQ(f.masters[i].kerning, expected_.kerning[i]) << f.masters[i].name;
    }
    EXPECT_EQ(f.masters[0].location, (Location{{"wght", 400}}));
    EXPECT_EQ(f.masters[1].location, (Location{{"wght", 700}}));
    ASSERT_EQ(f.glyphs.size(), expected_.glyphs.size());
    // Finds glyphs by name, so their order is not checked here. With the equal counts above, a
    // glyph too many or too few still fails.
    for (const auto& [glyph, cps] : expected_.glyphs) {
      std::optional<std::size_t> i = glyph_index_by_name(f, glyph);
      ASSERT_TRUE(i.has_value()) << glyph;
      EXPECT_EQ(f.glyphs[*i].unicodes, cps) << glyph;
    }
    const Glyph& h = f.glyphs.at(glyph_index_by_name(f, "H").value());
    ASSERT_EQ(h.layers.at("m01").contours.size(), 1u);
    // Straight strokes only: one contour with the twelve corners of the letter.
    EXPECT_EQ(h.layers.at("m01").contours[0].nodes.size(), 12u);
    EXPECT_GT(h.layers.at("m02").width, h.layers.at("m01").width);
    // The TrueType curves of DejaVu are quadratic: raised to cubic, they
    // enclose what fontTools draws from the UFOs.
    for (std::size_t m = 0; m < expected_.areas.size(); ++m) {
      const std::string key = "m0" + std::to_string(m + 1);
      SCOPED_TRACE(key);
      // Guards against a short or empty table, for which the loop below would pass after comparing
      // little or nothing.
      ASSERT_GT(expected_.areas[m].size(), 100u);
      std::size_t wrong = 0;
      for (const auto& [glyph, area] : expected_.areas[m]) {
        const Layer& l = f.glyphs.at(glyph_index_by_name(f, glyph).value()).layers.at(key);
        // The area has a sign, so a contour that runs the wrong way round shows up as well.
        double got = path_signed_area(layer_path(l));
        // The tolerance is a millionth of the area, but no less than 1e-6, so that empty glyphs
        // compare too: an area of 500000 may differ by 0.5. The count goes up only for a mismatch,
        // and only the first five are printed; the check after the loop catches the rest.
        if (std::abs(got - area) > 1e-6 * std::max(1.0, std::abs(area)) && ++wrong <= 5) {
          ADD_FAILURE() << glyph << ": area " << got << ", fontTools " << area;
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
    // The outer and the inner contour of the ring.
    EXPECT_EQ(f.glyphs.at(glyph_index_by_name(f, "o").value()).layers.at("m01").contours.size(), 2u);
  }
}

TEST_F(GeneratedSources, TheSpuriousWidthAxisOfFormat3IsDropped) {
  // glyphsLib writes a Width axis on which both masters sit at 100.
  Result<GlyphsSource> raw = read_glyphs_source(path("DejaVu3.glyphs"));
  ASSERT_TRUE(raw.ok()) << raw.message();
  // The raw source still has both axes, so it is the import that drops the width, not the reading.
  ASSERT_EQ(raw->axes.size(), 2u);
  EXPECT_EQ(raw->axes[1].tag, "wdth");
  EXPECT_EQ(raw->masters.at(0).axis_values, (std::vector<double>{400, 100}));
  Font f = load_ok(path("DejaVu3.glyphs"));
  ASSERT_EQ(f.axes.size(), 1u);
  // The default, 400, is also the lowest value, as the lighter master is the default one.
  EXPECT_EQ(f.axes[0], (Axis{"wght", "Weight", 400, 400, 700, {}}));
}

// Format 3 is compared with its package and format 2 with format 3, so two comparisons tie all
// three together. Unlike the public test pairs, these come from the same UFOs and must agree in
// every field that expect_same_font compares.
TEST_F(GeneratedSources, AllThreeFormsGiveTheSameFont) {
  Font two = load_ok(path("DejaVu2.glyphs"));
  Font three = load_ok(path("DejaVu3.glyphs"));
  Font package = load_ok(path("DejaVu3.glyphspackage"));
  expect_same_font(three, package);
  expect_same_font(two, three);
}

}  // namespace
}  // namespace real_files_test
}  // namespace tv
