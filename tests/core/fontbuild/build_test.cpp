#include "core/fontbuild/build.h"

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "core/base/message.h"
#include "core/fontbuild/interpolation.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "core/geom/path.h"
#include "core/fontbuild/ufo_export.h"
#include "core/glyphs/glyphs_import.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_import.h"
#include "support.h"

namespace tv {
namespace build_test {
namespace {

namespace fs = std::filesystem;

// Every build of this program goes into a temporary folder of its own, so
// the tests can see exactly what the builds leave behind.
class BuildRoot : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<test::TempDir>();
    ::setenv("TMPDIR", dir_->path().c_str(), 1);
  }
  void TearDown() override { dir_.reset(); }
  static fs::path path() { return dir_->path(); }

 private:
  static inline std::unique_ptr<test::TempDir> dir_;
};
const auto* const build_root = ::testing::AddGlobalTestEnvironment(new BuildRoot);

std::vector<fs::path> leftovers() {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(BuildRoot::path())) {
    if (e.path().filename().string().rfind("tarvenel-build-", 0) == 0) out.push_back(e.path());
  }
  return out;
}

fs::path folder_for(std::uint32_t n) {
  return BuildRoot::path() /
         ("tarvenel-build-" + std::to_string(::getpid()) + "-" + std::to_string(n));
}

using test::source_names;

double advance_of(const CompiledFont& font, std::string_view text, float wght) {
  std::vector<AxisSetting> at;
  if (!font.axes.empty()) at.push_back(AxisSetting{"wght", wght});
  std::vector<ShapedGlyph> shaped = shape_text(font, text, {}, at);
  return shaped.empty() ? -1 : shaped[0].advance;
}

TEST(CompileFont, TwoCompatibleMastersGiveOneVariableFont) {
  Font f = test::small_font(2);
  BuildResult r = compile_font(f);
  ASSERT_TRUE(r.ok()) << r.message();
  Result<CompiledFont> font = load_compiled_font(r.value());
  ASSERT_TRUE(font.ok()) << font.message();
  ASSERT_EQ(font->axes.size(), 1u);
  EXPECT_EQ(font->axes[0].tag, "wght");
  EXPECT_EQ(font->axes[0].min, 400);
  EXPECT_EQ(font->axes[0].max, 700);
  // Names stay as in the source, encoded glyphs included.
  EXPECT_EQ(font->glyph_names, source_names(f));
  EXPECT_EQ(advance_of(*font, "a", 400), 500);
  EXPECT_EQ(advance_of(*font, "a", 700), 600);
  // The source's ligature is one glyph.
  std::vector<ShapedGlyph> fb = shape_text(*font, "fb", {}, {});
  ASSERT_EQ(fb.size(), 1u);
  EXPECT_EQ(font->glyph_names[fb[0].glyph_id], "f_b");
  EXPECT_TRUE(leftovers().empty());
}

TEST(CompileFont, GlyphsNotExportedAreLeftOutOfStaticAndVariableBuilds) {
  for (int masters : {1, 2}) {
    SCOPED_TRACE(masters);
    Font f = test::small_font(masters);
    for (Glyph& g : f.glyphs)
      if (g.name == "a") g.export_ = false;
    BuildResult r = compile_font(f);
    ASSERT_TRUE(r.ok()) << r.message();
    Result<CompiledFont> font = load_compiled_font(r.value());
    ASSERT_TRUE(font.ok()) << font.message();
    EXPECT_EQ(font->axes.size(), masters == 2 ? 1u : 0u);
    const std::vector<std::string>& names = font->glyph_names;
    EXPECT_EQ(std::count(names.begin(), names.end(), "a"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "b"), 1);
  }
}

TEST(CompileFont, WithoutAxesOrWithOneMasterOnlyTheFirstMasterIsCompiled) {
  Font no_axis = test::small_font(2);
  no_axis.axes.clear();
  Font one = test::small_font(1);
  one.axes.push_back(Axis{"wght", "Weight", 100, 400, 900, {}});
  // A second master not drawn yet: its glyphs have the first master's
  // layers only, and the font of the first master is the one built.
  Font drawn_once = no_axis;
  for (Glyph& g : drawn_once.glyphs) g.layers.erase(drawn_once.masters[1].id);
  for (Master& m : drawn_once.masters) m.location.clear();
  for (const Font* f : {&no_axis, &one, &drawn_once}) {
    BuildResult r = compile_font(*f);
    ASSERT_TRUE(r.ok()) << r.message();
    Result<CompiledFont> font = load_compiled_font(r.value());
    ASSERT_TRUE(font.ok()) << font.message();
    EXPECT_TRUE(font->axes.empty());
    EXPECT_EQ(advance_of(*font, "a", 0), 500);
    if (f == &drawn_once) continue;
    BuildResult second = build_master_font(*f, f->masters.back().id);
    ASSERT_TRUE(second.ok()) << second.message();
    Result<CompiledFont> bold = load_compiled_font(second.value());
    ASSERT_TRUE(bold.ok()) << bold.message();
    EXPECT_EQ(advance_of(*bold, "a", 0), f->masters.size() == 1 ? 500 : 600);
  }
}

TEST(CompileFont, RefusesGlyphsThatDoNotInterpolate) {
  struct Case {
    int broken;
    std::string tail;
  };
  const Case cases[] = {
      {2, "g0 (Bold : interp_contour_count(1, 2)), g1 (Bold : interp_contour_count(1, 2)))"},
      {8, "g7 (Bold : interp_contour_count(1, 2)))"},
      {9, "g7 (Bold : interp_contour_count(1, 2))…)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    Font f = test::small_font(2);
    for (int i = 0; i < c.broken; ++i) {
      Glyph g = f.glyphs[0];
      g.name = "g" + std::to_string(i);
      g.unicodes.clear();
      g.layers["m02"].contours.push_back(test::rectangle(0, 0, 1, 1));
      f.glyphs.push_back(g);
    }
    std::uint32_t before = build_counter.load();
    BuildResult r = compile_font(f);
    ASSERT_FALSE(r.ok());
    const std::string outline = message_outline(r.message());
    std::string head = "build_not_interpolable(" + std::to_string(c.broken) + ", g0 (";
    EXPECT_EQ(outline.rfind(head, 0), 0u) << outline;
    ASSERT_GE(outline.size(), c.tail.size()) << outline;
    EXPECT_EQ(outline.substr(outline.size() - c.tail.size()), c.tail);
    EXPECT_EQ(build_counter.load(), before);  // nothing compiled
  }
}

TEST(CompileFont, RefusesPointsThatAreNotNumbersNamingTheGlyph) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* why;
    int masters;
    bool inked;
    double x, y;
  };
  const Case cases[] = {
      {"an outline at NaN", 1, false, nan, 0},
      {"a stroke at infinity", 1, true, 0, inf},
      {"a stroke at NaN, two masters", 2, true, nan, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Font f = test::small_font(c.masters);
    Glyph& g = f.glyphs[0];
    for (auto& [key, layer] : g.layers) {
      Contour k = test::rectangle(0, 0, 100, 100);
      if (c.inked) {
        k.closed = false;
        layer.ink = default_brushes()[0];
      }
      k.nodes[1].x = c.x;
      k.nodes[1].y = c.y;
      layer.contours.push_back(k);
    }
    const std::uint32_t before = build_counter.load();
    const BuildResult r = compile_font(f);
    ASSERT_FALSE(r.ok());
    // The bounds on what a source holds see it first.
    EXPECT_EQ(message_outline(r.message()).rfind("bound_glyph(" + g.name + ", bound_exceeded(bound_coordinate, ", 0), 0u)
        << message_outline(r.message());
    EXPECT_EQ(build_counter.load(), before);  // nothing written
  }
}

// The canvas fills an open contour as closed by a straight line, and the
// font holds the same: an open triangle and a lone dot, in both masters.
TEST(CompileFont, OpenContoursAreBuiltAsTheCanvasFillsThem) {
  for (int masters : {1, 2}) {
    SCOPED_TRACE(masters);
    Font f = test::small_font(masters);
    Glyph& g = f.glyphs[0];
    for (auto& [key, layer] : g.layers) {
      Contour open = test::rectangle(0, 0, 100, 100);
      open.closed = false;
      open.nodes.pop_back();  // three corners: a triangle once closed
      open.nodes[0].kind = NodeKind::Move;
      Contour lone = open;
      lone.nodes.resize(1);
      layer.contours = {open, lone};
    }
    const BuildResult r = compile_font(f);
    ASSERT_TRUE(r.ok()) << r.message();
    Result<CompiledFont> font = load_compiled_font(r.value());
    ASSERT_TRUE(font.ok()) << font.message();
    std::uint32_t gid = 0;
    while (font->glyph_names[gid] != g.name) ++gid;
    const OutlinePath drawn = draw_compiled_glyph(*font, gid, {});
    std::size_t contours = 0;
    for (const PathElement& e : drawn.elements) contours += e.verb == PathVerb::Move;
    EXPECT_EQ(contours, 1u);
    EXPECT_NEAR(std::abs(path_signed_area(drawn)), 100 * 100 / 2, 1e-6);
  }
}

// The built font as a file in `dir`, for fontTools to read.
std::filesystem::path written(const test::TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path file = dir.path() / "built.ttf";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file;
}

// A brush stroke up x = 250 from y0 to y1, its top node at `top_pressure`
// (none: full pressure).
Contour upright_stroke(double y0, double y1, std::optional<double> top_pressure = std::nullopt) {
  Contour stroke;
  stroke.closed = false;
  Node n;
  n.kind = NodeKind::Move;
  n.x = 250;
  n.y = y0;
  stroke.nodes.push_back(n);
  n.kind = NodeKind::Line;
  n.y = y1;
  n.w = top_pressure;
  stroke.nodes.push_back(n);
  return stroke;
}

// The win metrics come from the ink the font holds: a brush far wider than
// the nib can be, and one whose width at a node of pressure 0 exceeds its
// full width, both reach past their spines otherwise than by `max`/2.
TEST(CompileFont, WinMetricsHoldTheInkOfEveryGlyph) {
  struct Case {
    const char* why;
    double min, max;
  };
  const Case cases[] = {{"max 140,000", 20, 140000}, {"min 300 > max 10", 300, 10}};
  for (int masters : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.why) + ", masters " + std::to_string(masters));
      Font f = test::small_font(masters);
      for (auto& [key, layer] : f.glyphs[0].layers) {
        Brush b = default_brush();
        b.min = c.min;
        b.max = c.max;
        layer.ink = b;
        layer.contours = {upright_stroke(-50, 700, 0.0)};  // pressure 0: the brush's `min` at the top
      }
      const BuildResult r = compile_font(f);
      ASSERT_TRUE(r.ok()) << r.message();
      test::TempDir dir;
      const std::filesystem::path file = written(dir, r.value());
      std::string out;
      ASSERT_EQ(test::run_python("-c",
                                 "\"import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                                 "g = f['glyf']; gs = [g[n] for n in f.getGlyphOrder() if g[n].numberOfContours]; "
                                 "print(f['OS/2'].usWinAscent, f['OS/2'].usWinDescent, "
                                 "max(x.yMax for x in gs), min(x.yMin for x in gs))\" '" + file.string() + "'",
                                 &out),
                0)
          << out;
      long ascent = 0, descent = 0, top = 0, bottom = 0;
      ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld", &ascent, &descent, &top, &bottom), 4) << out;
      EXPECT_GE(ascent, top);
      EXPECT_GE(descent, -bottom);
      // No more than the ink and the master's own lines ask for.
      EXPECT_LE(ascent, std::max<long>(top, static_cast<long>(f.masters[0].ascender)) + 1);
      EXPECT_LE(descent, std::max<long>(-bottom, static_cast<long>(-f.masters[0].descender)) + 1);
    }
  }
}

// A variable font has one pair of win metrics for all its instances: they
// hold the ink of the bold master, which reaches farther than the default
// one's, read back at every master.
TEST(CompileFont, WinMetricsHoldTheInkOfEveryMaster) {
  Font f = test::small_font(2);
  const double reach[][2] = {{100, 600}, {-314, 914}};  // Feutre: 36 units past each end
  int at = 0;
  for (const Master& m : f.masters) {
    Layer& layer = f.glyphs[0].layers.at(m.id);
    layer.ink = default_brushes()[0];
    layer.contours = {upright_stroke(reach[at][0], reach[at][1])};
    ++at;
  }
  const BuildResult r = compile_font(f);
  ASSERT_TRUE(r.ok()) << r.message();
  test::TempDir dir;
  const std::filesystem::path file = written(dir, r.value());
  std::string out;
  ASSERT_EQ(test::run_python("-c",
                             "\"import sys; from fontTools.ttLib import TTFont; "
                             "from fontTools.varLib.instancer import instantiateVariableFont as at; "
                             "f = TTFont(sys.argv[1]); print(f['OS/2'].usWinAscent, f['OS/2'].usWinDescent); "
                             "[print(max(g.yMax for g in gs), min(g.yMin for g in gs)) for i in "
                             "[at(TTFont(sys.argv[1]), {'wght': w}) for w in (400, 700)] "
                             "for gs in [[i['glyf'][n] for n in i.getGlyphOrder() if i['glyf'][n].numberOfContours]]]\" '" +
                                 file.string() + "'",
                             &out),
            0)
      << out;
  long ascent = 0, descent = 0, top[2] = {}, bottom[2] = {};
  ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld %ld %ld", &ascent, &descent, &top[0], &bottom[0], &top[1],
                        &bottom[1]),
            6)
      << out;
  EXPECT_NEAR(top[1], 950, 1) << out;
  EXPECT_NEAR(bottom[1], -350, 1) << out;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "regular" : "bold");
    EXPECT_GE(ascent, top[i]);
    EXPECT_GE(descent, -bottom[i]);
  }
  EXPECT_LE(ascent, std::max(top[0], top[1]) + 1);
  EXPECT_LE(descent, -std::min(bottom[0], bottom[1]) + 1);
}

TEST(BuildFontBinary, NoExportedGlyphTouchesNothing) {
  Font f = test::small_font(1);
  for (Glyph& g : f.glyphs) g.export_ = false;
  std::uint32_t before = build_counter.load();
  BuildResult r = build_font_binary(f);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "build_nothing_to_export");
  EXPECT_EQ(build_counter.load(), before);
  EXPECT_TRUE(leftovers().empty());
}

// A model past the source bounds (made by code, not a reader) never reaches
// the compiler, whose curve conversion recurses without end on it.
TEST(BuildFontBinary, RefusesModelsPastTheSourceBounds) {
  Font f = test::small_font(2);
  f.glyphs[0].layers.begin()->second.contours[0].nodes[0].x = 1e308;
  std::uint32_t before = build_counter.load();
  for (BuildResult r : {build_font_binary(f), compile_font(f)}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()).rfind("bound_glyph(" + f.glyphs[0].name + ", bound_exceeded(bound_coordinate, 1e+308, ", 0), 0u)
        << message_outline(r.message());
  }
  EXPECT_EQ(build_counter.load(), before);
}

// A text of no file: its line is the feature text's own.
TEST(BuildFontBinary, FeatureErrorsBecomeTheMessageAndTheFolderGoes) {
  Font f = test::small_font(1);
  f.features = "feature liga {\n  sub f b by nothere;\n} liga;\n";
  BuildResult r = build_font_binary(f);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("nothere"), std::string::npos) << r.message();
  EXPECT_EQ(message_outline(r.message()),
            "build_feature_fault(build_font_features_line(2), The following glyph names are referenced but are "
            "missing from the glyph set: nothere)");
  EXPECT_TRUE(leftovers().empty());
}

// A fault in the designer's own feature code is named where the designer
// wrote it, not in the build's files, gone when the message shows: the
// UFO's features.fea (for a designspace, its default source's) and the
// line, the Glyphs file with the feature, class or prefix and the line in
// it.
TEST(CompileFont, AFeatureFaultNamesTheSourceAndTheLine) {
  test::TempDir dir;
  const fs::path fixtures(TV_FIXTURES);
  const fs::path ufo = dir.path() / "Bad.ufo";
  fs::copy(fixtures / "ufo" / "Accents.ufo", ufo, fs::copy_options::recursive);
  std::ofstream(ufo / "features.fea") << "languagesystem DFLT dflt;\n\nfeature liga {\n  sub l s by o;\n"
                                         "  sub l by o [;\n} liga;\n";
  // A place of two digits, one a 9, past comment lines.
  const fs::path later = dir.path() / "Later.ufo";
  fs::copy(fixtures / "ufo" / "Accents.ufo", later, fs::copy_options::recursive);
  {
    std::ofstream out(later / "features.fea");
    out << "languagesystem DFLT dflt;\n";
    for (int i = 0; i < 16; ++i) out << "# note " << i << "\n";
    out << "feature liga {\n  sub l by o [;\n} liga;\n";
  }
  std::ifstream in(fixtures / "glyphs" / "Attached.glyphs");
  const std::string glyphs{std::istreambuf_iterator<char>(in), {}};
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = glyphs;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const fs::path glyphs_file = fs::absolute(dir.path() / "Bad.glyphs");
  const std::string reason = "Expected glyph name, glyph range, or glyph class reference, found ';'";
  struct Case {
    std::string what;
    Result<Font> source;
    std::string place;
  };
  const Case cases[] = {
      {"ufo", load_ufo(ufo), "build_feature_file_line(" + (fs::absolute(ufo) / "features.fea").string() + ", 5)"},
      {"ufo, line 19", load_ufo(later),
       "build_feature_file_line(" + (fs::absolute(later) / "features.fea").string() + ", 19)"},
      {"feature",
       load_glyphs_text(with("code = \"lookup CapsKern;\n\";", "code = \"lookup CapsKern;\nsub Epsilon by [;\n\";"),
                        glyphs_file),
       "build_feature_in_feature(" + glyphs_file.string() + ", kern, 2)"},
      {"prefix", load_glyphs_text(with("pos @Caps @Caps -40;", "pos @Caps @Caps -40;\n    sub Epsilon by [;"), glyphs_file),
       "build_feature_in_prefix(" + glyphs_file.string() + ", kerning, 3)"},
      {"class", load_glyphs_text(with("code = \"Epsilon Epsilonpsili\";", "code = \"Epsilon ; Epsilonpsili\";"), glyphs_file),
       "build_feature_in_class(" + glyphs_file.string() + ", Caps, 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.source.ok()) << c.source.message();
    const BuildResult r = compile_font(*c.source);
    ASSERT_FALSE(r.ok());
    const std::string outline = message_outline(r.message());
    EXPECT_EQ(outline.rfind("build_feature_fault(" + c.place + ", ", 0), 0u) << outline;
    if (c.what != "class") {
      EXPECT_NE(outline.find(reason), std::string::npos) << outline;
    }
    EXPECT_EQ(outline.find(dir.path().string() + "/tarvenel"), std::string::npos) << outline;
  }
}

// The compiler names a missing include by a UFO it never wrote, in English:
// the build says which include, named where, and the path looked for.
TEST(BuildFontBinary, AMissingIncludeIsNamedWithTheFileThatNamesIt) {
  test::TempDir dir;
  const fs::path d = dir.path();
  std::ofstream(d / "nested.fea") << "# looked for beside the source too\n\ninclude(sub/gone.fea);\n";
  struct Case {
    const char* features;
    std::string refusal;
  };
  const Case cases[] = {
      {"include(missing.fea);\n",
       "build_include_missing(build_font_features, missing.fea, " + (d / "missing.fea").string() + ")"},
      {"feature liga {\n  sub f b by f_b;\n} liga;\ninclude(nested.fea);\n",
       "build_include_missing(build_feature_file_line(" + (d / "nested.fea").string() + ", 3), sub/gone.fea, " +
           (d / "sub/gone.fea").string() + ")"},
      {"include(/nowhere/at/all.fea);\n", "build_include_missing(build_font_features, /nowhere/at/all.fea, /nowhere/at/all.fea)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    Font f = test::small_font(1);
    f.features = c.features;
    f.feature_include_folder = d;
    const BuildResult r = build_font_binary(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.refusal);
  }
  EXPECT_TRUE(leftovers().empty());
}

// The compiler keeps the feature text of a failed build in a temporary file
// for inspection; nothing of it may stay behind.
TEST(BuildFontBinary, AFeatureErrorLeavesNoFileBehind) {
  auto entries = [] {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(BuildRoot::path())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  };
  std::vector<fs::path> before = entries();
  Font f = test::small_font(1);
  // Refused only when the tables are built (without code points the
  // kerning writer does not compile the substitutions first): the case
  // that keeps the file.
  for (Glyph& g : f.glyphs) g.unicodes.clear();
  f.features = "feature salt {\n  sub a by b;\n  sub a by f_b;\n} salt;\n";
  BuildResult r = build_font_binary(f);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.message().find("Already defined rule for replacing glyph \"a\""), std::string::npos) << r.message();
  EXPECT_EQ(entries(), before);
}

class TemporaryFolderVariable : public ::testing::Test {
 protected:
  void TearDown() override { ::setenv("TMPDIR", BuildRoot::path().c_str(), 1); }
};

TEST_F(TemporaryFolderVariable, AMissingFolderIsMade) {
  fs::path missing = BuildRoot::path() / "missing" / "deeper";
  ::setenv("TMPDIR", missing.c_str(), 1);
  EXPECT_EQ(build_temp_root(), missing);
  EXPECT_TRUE(fs::is_directory(missing));
  BuildResult r = build_font_binary(test::small_font(1));
  EXPECT_TRUE(r.ok()) << r.message();
  EXPECT_TRUE(fs::is_empty(missing));
  fs::remove_all(BuildRoot::path() / "missing");
}

TEST_F(TemporaryFolderVariable, AFolderThatCannotBeMadeGivesWayToTheSystemOne) {
  fs::path file = BuildRoot::path() / "a-file";
  std::ofstream(file) << "x";
  ::setenv("TMPDIR", (file / "below").c_str(), 1);
  EXPECT_EQ(build_temp_root(), fs::path("/tmp"));
  BuildResult r = build_font_binary(test::small_font(1));
  EXPECT_TRUE(r.ok()) << r.message();
  fs::remove(file);
}

// The font's tables hold four printable characters, spaces only at the end.
TEST(CompileFont, RefusesAnAxisTagTheFontCannotHoldNamingTheAxis) {
  for (const char* tag : {"wght 0 { name \"x\"; }; } STAT; include(FILE); table STAT { DesignAxis wght", "wg",
                          "wg\nt", "wg t", " wgh", "    ", "wgh\x7f", "wgh\xc3"}) {
    SCOPED_TRACE(tag);
    Font f = test::small_font(2);
    f.axes.front().name = "Graisse";
    f.axes.front().tag = tag;
    BuildResult r = compile_font(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()).rfind("build_axis_tag(Graisse, ", 0), 0u) << message_outline(r.message());
    EXPECT_EQ(r.message().find('\n'), std::string::npos);
  }
}

// Valid tags that the feature syntax cannot write: the generated features
// leave out their STAT block and say so, and the font has the axis.
TEST(CompileFont, BuildsAxisTagsPaddedWithSpacesOrStartingWithADigit) {
  for (const auto& [tag, route] : {std::pair{"wd  ", BuildRoute::InMemory}, std::pair{"1abc", BuildRoute::InMemory},
                                   std::pair{"w   ", BuildRoute::InMemory}, std::pair{"9999", BuildRoute::InMemory},
                                   std::pair{"wd  ", BuildRoute::Files}, std::pair{"1abc", BuildRoute::Files}}) {
    SCOPED_TRACE(std::string(tag) + (route == BuildRoute::Files ? " through files" : " in memory"));
    Font f = test::small_font(2);
    f.auto_features = true;
    const std::string old_tag = f.axes.front().tag;
    f.axes.front().tag = tag;
    for (Master& m : f.masters) {
      auto node = m.location.extract(old_tag);
      node.key() = tag;
      m.location.insert(std::move(node));
    }
    BuildResult r = compile_font(f, route);
    ASSERT_TRUE(r.ok()) << r.message();
    Result<CompiledFont> font = load_compiled_font(r.value());
    ASSERT_TRUE(font.ok()) << font.message();
    ASSERT_EQ(font->axes.size(), 1u);
    EXPECT_EQ(font->axes[0].tag, tag);
    EXPECT_EQ(font->axes[0].min, 400);
    EXPECT_EQ(font->axes[0].max, 700);
    for (const auto& [at, advance] : {std::pair{400.0f, 500.0}, std::pair{700.0f, 600.0}}) {
      std::vector<ShapedGlyph> shaped = shape_text(*font, "a", {}, {AxisSetting{tag, at}});
      ASSERT_EQ(shaped.size(), 1u);
      EXPECT_EQ(shaped[0].advance, advance) << at;
    }
    // The designer's feature code still acts.
    std::vector<ShapedGlyph> fb = shape_text(*font, "fb", {}, {});
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(font->glyph_names[fb[0].glyph_id], "f_b");
  }
}

// A name someone else made first, as a folder or as a link, is passed by.
TEST(BuildFontBinary, NeverUsesAFolderOrLinkThatAlreadyExists) {
  std::uint32_t n = build_counter.load();
  fs::path planted = folder_for(n);
  fs::path linked = folder_for(n + 1);
  fs::path target = BuildRoot::path() / "someone-else";
  fs::create_directories(planted);
  fs::create_directories(target);
  fs::create_directory_symlink(target, linked);

  BuildResult r = build_font_binary(test::small_font(1));
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(build_counter.load(), n + 3);
  EXPECT_TRUE(fs::is_directory(planted));
  EXPECT_TRUE(fs::is_empty(planted));
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_TRUE(fs::is_empty(target));
  EXPECT_FALSE(fs::exists(folder_for(n + 2)));
  fs::remove(planted);
  fs::remove(linked);
}

TEST(MakeBuildFolder, IsPrivateToTheUser) {
  Result<fs::path> folder = make_build_folder(BuildRoot::path());
  ASSERT_TRUE(folder.ok()) << folder.message();
  fs::perms p = fs::status(*folder).permissions();
  EXPECT_EQ(p & fs::perms::all, fs::perms::owner_all);
  fs::remove(*folder);
}

TEST(SingleMasterFont, KeepsOneMasterAppliesItsRulesAndDropsTheRest) {
  Font f = test::small_font(2);
  f.instances.push_back(Instance{"Medium", {{"wght", 550}}});
  f.rules.push_back(Rule{"heavy a", "wght", 600, 800, {{"a", "b"}}});
  f.glyphs[2].layers.erase("m02");
  rebuild_glyph_index(f);

  Font bold = single_master_font(f, "m02");
  ASSERT_EQ(bold.masters.size(), 1u);
  EXPECT_EQ(bold.masters[0].id, "m02");
  EXPECT_TRUE(bold.masters[0].location.empty());
  EXPECT_TRUE(bold.axes.empty());
  EXPECT_TRUE(bold.instances.empty());
  EXPECT_TRUE(bold.rules.empty());
  EXPECT_EQ(bold.glyphs[0].layers.size(), 1u);
  // "a" shows its substitute at the bold location.
  EXPECT_EQ(bold.glyphs[0].layers.at("m02").contours, f.glyphs[1].layers.at("m02").contours);
  EXPECT_TRUE(bold.glyphs[2].layers.empty());
  EXPECT_EQ(bold.features, f.features);

  Font unknown = single_master_font(f, "nope");
  ASSERT_EQ(unknown.masters.size(), 1u);
  EXPECT_EQ(unknown.masters[0].id, "m01");
  EXPECT_EQ(unknown.rules.size(), 1u);  // not applied
  EXPECT_EQ(unknown.glyphs[0].layers.count("m01"), 1u);
  EXPECT_EQ(unknown.glyphs[0].layers.size(), 1u);
}

// The id of a process that has just ended.
pid_t ended_process() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

// A process killed during a build leaves its folder: the next process's
// first build removes it, and nothing of a process that may still run,
// nothing of another name, and no link.
TEST(RemoveStaleBuildFolders, RemovesOnlyTheFoldersOfEndedProcesses) {
  const fs::path root = BuildRoot::path() / "stale";
  fs::create_directories(root);
  const std::string ended = std::to_string(ended_process());
  const fs::path left = root / ("tarvenel-build-" + ended + "-3");
  fs::create_directories(left / "Font.ufo" / "glyphs");
  std::ofstream(left / "Font.ufo" / "glyphs" / "a.glif") << "<glyph/>";
  const std::vector<std::string> kept = {
      "tarvenel-build-" + std::to_string(::getpid()) + "-7",  // this process
      "tarvenel-build-1-2",                                   // a process of its own that runs
      "tarvenel-build-" + ended,                              // not a build folder's name
      "tarvenel-build-" + ended + "-x",
      "tarvenel-build-" + ended + "-4-5",
      "other-" + ended + "-1",
  };
  for (const std::string& name : kept) fs::create_directories(root / name);
  const fs::path target = root / "someone-else";
  fs::create_directories(target);
  const fs::path link = root / ("tarvenel-build-" + ended + "-9");
  fs::create_directory_symlink(target, link);

  remove_stale_build_folders(root);
  EXPECT_FALSE(fs::exists(left));
  for (const std::string& name : kept) EXPECT_TRUE(fs::is_directory(root / name)) << name;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(target));
  fs::remove_all(root);
}

// A container sharing TMPDIR builds under ids this process cannot see: an
// id that has ended here may be running there. Its folder, locked while in
// use as every build's folder is, stays; once let go of, it goes.
TEST(RemoveStaleBuildFolders, KeepsAFolderInUseUnderAnIdOfAnotherNamespace) {
  const fs::path root = BuildRoot::path() / "namespaces";
  fs::create_directories(root);
  const fs::path theirs = root / ("tarvenel-build-" + std::to_string(ended_process()) + "-1");
  fs::create_directories(theirs / "Font.ufo");
  const int held = ::open(theirs.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
  remove_stale_build_folders(root);
  EXPECT_TRUE(fs::is_directory(theirs / "Font.ufo"));
  ::close(held);
  remove_stale_build_folders(root);
  EXPECT_FALSE(fs::exists(theirs));

  // This process's own folders are held so while they are in use.
  Result<fs::path> mine = make_build_folder(root);
  ASSERT_TRUE(mine.ok());
  const int probe = ::open(mine->c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
  fs::remove_all(root);
}

// A designspace compiles the features of its default source, whichever
// source comes first, with their includes taken from beside that source's
// UFO, not from the folder the program was started in.
TEST(CompileFont, DesignspaceFeaturesComeFromTheDefaultSourceAndItsFolder) {
  test::TempDir dir;
  Font f = test::small_font(2);
  f.axes[0].default_value = 700;  // the second master, "Bold"
  f.features.clear();
  Result<fs::path> written = export_designspace(f, dir.path() / "src", false);
  ASSERT_TRUE(written.ok()) << written.message();
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  write(dir.path() / "src" / "Essai-Regular.ufo" / "features.fea", "");
  write(dir.path() / "src" / "Essai-Bold.ufo" / "features.fea", "include(kern.fea);\n");
  write(dir.path() / "src" / "kern.fea", "feature kern { pos a b -100; } kern;\n");
  fs::create_directories(dir.path() / "elsewhere");
  write(dir.path() / "elsewhere" / "kern.fea", "feature kern { pos a b -7; } kern;\n");

  const fs::path started = fs::current_path();
  fs::current_path(dir.path() / "elsewhere");
  Result<Font> source = load_designspace(*written);
  BuildResult bytes = source.ok() ? compile_font(*source) : BuildResult(Failure{source.message()});
  fs::current_path(started);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  Result<CompiledFont> font = load_compiled_font(*bytes);
  ASSERT_TRUE(font.ok()) << font.message();
  std::vector<ShapedGlyph> ab = shape_text(*font, "ab", {}, {});
  ASSERT_EQ(ab.size(), 2u);
  EXPECT_EQ(ab[0].advance, 600 - 100);  // the Bold "a" is 600 wide
}

}  // namespace
}  // namespace build_test
}  // namespace tv
