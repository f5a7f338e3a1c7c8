// Families no one here wrote: instances of Karla's variable font and the
// two DejaVu Sans weights, made into sources once for this program.
#include <fstream>

#include <gtest/gtest.h>

#include "core/base/message.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/interpolation.h"
#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "core/ufo/designspace_import.h"
#include "support.h"

namespace tv {
namespace real_families_test {
namespace {

namespace fs = std::filesystem;

// The base class takes this struct as its parameter and gets the script and its arguments from the
// two static functions. Tests check made() before they read from path(), and show output() when it
// fails. The quotes keep a folder name with spaces as one argument.
struct Families : test::ScriptFolder<Families> {
  static std::string script() { return std::string(TV_FIXTURES) + "/../core/fontbuild/make_families.py"; }
  static std::string arguments(const fs::path& dir) { return "'" + dir.string() + "' --dejavu"; }
};

// A static font has no axes, so no setting is passed and wght is ignored; callers give 0 for it.
std::vector<double> advances(const CompiledFont& font, float wght) {
  std::vector<AxisSetting> at;
  if (!font.axes.empty()) at.push_back(AxisSetting{"wght", wght});
  // The instances keep Karla's kerning; the extracted sources do not.
  const std::vector<FeatureSetting> no_kerning{{"kern", 0}};
  std::vector<double> out;
  for (const ShapedGlyph& g : shape_text(font, "Hamburgefonstiv 0123 ÀÉîõü", no_kerning, at)) {
    out.push_back(g.advance);
  }
  return out;
}

TEST(RealFamilies, KarlaInstancesCompileToAMatchingVariableFont) {
  ASSERT_TRUE(Families::made()) << Families::output();
  Result<Font> source = load_designspace(Families::path() / "Karla.designspace");
  ASSERT_TRUE(source.ok()) << source.message();
  EXPECT_TRUE(find_incompatible_glyphs(*source).empty());
  BuildResult bytes = compile_font(*source);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  BuildResult through_files = compile_font(*source, BuildRoute::Files);
  ASSERT_TRUE(through_files.ok()) << through_files.message();
  // The build time is taken out of both fonts, since two builds made at different moments would
  // otherwise differ in it.
  EXPECT_TRUE(test::without_build_time(*through_files) == test::without_build_time(*bytes));
  Result<CompiledFont> variable = load_compiled_font(bytes.value());
  ASSERT_TRUE(variable.ok()) << variable.message();
  ASSERT_EQ(variable->axes.size(), 1u);
  EXPECT_EQ(variable->axes[0].tag, "wght");
  EXPECT_EQ(variable->axes[0].min, 200);
  EXPECT_EQ(variable->axes[0].max, 800);

  const std::pair<const char*, float> instances[] = {{"Karla-ExtraLight.ttf", 200},
                                                     {"Karla-ExtraBold.ttf", 800}};
  for (auto [file, wght] : instances) {
    SCOPED_TRACE(file);
    Result<CompiledFont> instance = load_compiled_font(test::read_bytes(Families::path() / file));
    ASSERT_TRUE(instance.ok()) << instance.message();
    // Equal names in equal order mean that a glyph id stands for the same glyph in both fonts.
    EXPECT_EQ(variable->glyph_names, instance->glyph_names);
    std::vector<double> expected = advances(*instance, 0);
    // Without this, two empty lists would count as a match.
    ASSERT_FALSE(expected.empty());
    // Compared exactly, without a tolerance. 200 and 800 are the two ends of the axis, so no
    // weight in between is covered.
    EXPECT_EQ(advances(*variable, wght), expected);
  }
}

// The program's shortcuts through the compiler leave its fonts as the
// compiler alone makes them, on a variable family and on a static font of
// 6,000 glyphs with components and many code pages (one weight is enough:
// the other costs seconds and shows nothing new).
TEST(RealFamilies, BuildTheFontsTheCompilerAloneBuilds) {
  ASSERT_TRUE(Families::made()) << Families::output();
  Result<Font> karla = load_designspace(Families::path() / "Karla.designspace");
  ASSERT_TRUE(karla.ok()) << karla.message();
  Result<Font> dejavu = load_designspace(Families::path() / "DejaVu.designspace");
  ASSERT_TRUE(dejavu.ok()) << dejavu.message();
  // DejaVu goes in with its first master alone, because its weights cannot be built as one
  // variable font, as the last test shows.
  std::vector<Font> fonts{*karla, single_master_font(*dejavu, dejavu->masters.front().id)};
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  // The results are matched to the fonts by index, so the counts must agree before the loop reads
  // them.
  ASSERT_EQ(reference.size(), fonts.size()) << log;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(i);
    BuildResult ours = compile_font(fonts[i]);
    ASSERT_TRUE(ours.ok()) << ours.message();
    ASSERT_TRUE(reference[i].ok()) << reference[i].message();
    // Rules out two equal but nearly empty results.
    EXPECT_GT(reference[i]->size(), 10000u);
    // Comparing inside EXPECT_TRUE and printing the sizes keeps a failure from dumping the bytes
    // of both fonts into the log.
    EXPECT_TRUE(test::without_build_time(*ours) == test::without_build_time(*reference[i]))
        << ours->size() << " bytes from the program, " << reference[i]->size() << " from the compiler alone";
  }
}

TEST(RealFamilies, DejaVuWeightsAreRefusedAsOneVariableFont) {
  ASSERT_TRUE(Families::made()) << Families::output();
  Result<Font> source = load_designspace(Families::path() / "DejaVu.designspace");
  ASSERT_TRUE(source.ok()) << source.message();
  std::vector<Incompatibility> list = find_incompatible_glyphs(*source);
  // More than eight are needed: the message names the first eight glyphs and ends in "…", and the
  // loop below reads list[0] to list[7] unchecked.
  ASSERT_GT(list.size(), 8u);
  std::uint32_t before = build_counter.load();
  BuildResult r = compile_font(*source);
  ASSERT_FALSE(r.ok());
  // An unchanged counter shows that the refusal comes before a build is counted.
  EXPECT_EQ(build_counter.load(), before);
  const std::string outline = message_outline(r.message());
  // The message opens with the full number of glyphs, not the eight it names; for 12 glyphs it
  // would start "build_not_interpolable(12, ".
  const std::string head = "build_not_interpolable(" + std::to_string(list.size()) + ", ";
  // Searching backwards from position 0 can match at the very start alone, so this tests for a
  // prefix.
  EXPECT_EQ(outline.rfind(head, 0), 0u) << outline;
  std::string listed;
  for (std::size_t i = 0; i < 8; ++i) {
    listed += (i ? ", " : "") + list[i].name + " (" + message_outline(list[i].reason) + ")";
  }
  EXPECT_EQ(outline, head + listed + "…)");
  EXPECT_NE(list[0].reason.find("Bold : "), std::string::npos) << list[0].reason;

  // Each weight on its own compiles, with the names of its source.
  for (const Master& m : source->masters) {
    SCOPED_TRACE(m.name);
    Font one = single_master_font(*source, m.id);
    BuildResult bytes = build_font_binary(one);
    ASSERT_TRUE(bytes.ok()) << bytes.message();
    Result<CompiledFont> font = load_compiled_font(bytes.value());
    ASSERT_TRUE(font.ok()) << font.message();
    EXPECT_TRUE(font->axes.empty());
    std::size_t with_layer = 0;
    // Glyphs without a layer do not reach the compiled font. A ".notdef" is added when the source
    // has none, so 100 glyphs with layers and no ".notdef" among them give 101 names.
    for (const Glyph& g : one.glyphs) with_layer += !g.layers.empty();
    EXPECT_EQ(font->glyph_names.size(), with_layer + (one.glyph_index.count(".notdef") ? 0 : 1));
  }
}

}  // namespace
}  // namespace real_families_test
}  // namespace tv
