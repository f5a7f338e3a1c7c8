#include "core/ufo/designspace_import.h"

#include <gtest/gtest.h>

#include "tests/core/ufo/support.h"
#include "core/base/message.h"

namespace tv {
namespace designspace_test {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_ufo;

const std::filesystem::path sparse = std::filesystem::path(TV_FIXTURES) / "ufo" / "sparse";

TEST(LoadDesignspace, BuildsMastersLayersRulesAndInstances) {
  Result<Font> r = load_designspace(sparse / "Sparse.designspace");
  ASSERT_TRUE(r.ok()) << r.message();
  const Font& f = *r;

  ASSERT_EQ(f.axes.size(), 2u);
  EXPECT_EQ(f.axes[0].tag, "wght");
  EXPECT_EQ(f.axes[0].name, "Weight");
  EXPECT_EQ(f.axes[0].min, 100.0);
  EXPECT_EQ(f.axes[0].default_value, 400.0);
  EXPECT_EQ(f.axes[0].max, 900.0);
  EXPECT_EQ(f.axes[0].map, (std::vector<std::pair<double, double>>{{100, 20}, {900, 180}}));
  EXPECT_EQ(f.axes[1].min, 100.0);  // no minimum nor maximum: the default
  EXPECT_EQ(f.axes[1].max, 100.0);

  // The layer source in second place takes the number 2.
  ASSERT_EQ(f.masters.size(), 2u);
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.masters[0].name, "Light");  // from the UFO
  EXPECT_EQ(f.masters[0].location, (Location{{"wght", 100}}));
  EXPECT_EQ(f.masters[1].id, "m03");
  EXPECT_EQ(f.masters[1].name, "Bold");  // from the document
  EXPECT_EQ(f.masters[1].ascender, 1500.0);
  // A dimension named by the axis tag is not the axis.
  EXPECT_EQ(f.masters[1].location, (Location{{"wght", 900}}));

  // The first master source gives the font-wide data.
  EXPECT_EQ(f.info.family, "Sparse");
  EXPECT_EQ(f.info.upm, 1000);
  EXPECT_EQ(f.features, "feature kern { pos a b -10; } kern;\n");
  EXPECT_EQ(f.groups.at("g"), (std::vector<std::string>{"a"}));

  ASSERT_EQ(f.glyphs.size(), 3u);
  const Glyph& a = f.glyphs[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{0x61}));
  ASSERT_EQ(a.layers.size(), 3u);
  EXPECT_EQ(a.layers.at("m01").width, 500.0);
  EXPECT_EQ(a.layers.at("m03").width, 700.0);
  // The layer source: uservalue before xvalue; read from the UFO of m01.
  const Layer& mid = a.layers.at("{wdth=75.5,wght=500}");
  EXPECT_EQ(mid.width, 550.0);
  EXPECT_EQ(mid.anchors, (std::vector<Anchor>{{"top", 1, 2}}));
  EXPECT_EQ(f.glyphs[1].name, "b");
  EXPECT_EQ(f.glyphs[1].layers.at("m03").width, 600.0);  // filled in
  // A glyph only the second master has comes last, with that master's data.
  const Glyph& c = f.glyphs[2];
  EXPECT_EQ(c.name, "c");
  EXPECT_EQ(c.unicodes, (std::vector<std::uint32_t>{0x63}));
  EXPECT_FALSE(c.export_);
  EXPECT_EQ(c.layers.at("m01").width, 600.0);
  EXPECT_EQ(c.layers.at("m03").width, 720.0);
  EXPECT_FALSE(glyph_index_by_name(f, "ghost"));  // layer sources make no glyph
  EXPECT_EQ(glyph_index_by_name(f, "c"), 2u);

  // Every set and condition as written, in design coordinates, the bounds
  // the document leaves out open; a condition on an unknown axis drops its
  // rule, and a rule without a set holds nowhere.
  const std::optional<double> open;
  ASSERT_EQ(f.rules.size(), 3u);
  EXPECT_EQ(f.rules[0], (Rule{"heavy dollar", "", 0, 0, {{"dollar", "dollar.bold"}, {"cent", "cent.bold"}},
                              {{RuleCondition{"wght", 600, open}}}}));
  EXPECT_EQ(f.rules[1], (Rule{"", "", 0, 0, {}, {{RuleCondition{"wght", open, 300}}, {RuleCondition{"wdth", 1, open}}}}));
  EXPECT_EQ(f.rules[2], (Rule{"narrow", "", 0, 0, {}, {{RuleCondition{"wdth", 50, open}}}}));
  EXPECT_TRUE(f.rules_processing_last);
  // The document's lib, for the compiler.
  EXPECT_NE(f.designspace_lib.find("<key>x</key>"), std::string::npos) << f.designspace_lib;

  ASSERT_EQ(f.instances.size(), 4u);
  EXPECT_EQ(f.instances[0], (Instance{"Medium", {{"wght", 500}}}));
  EXPECT_EQ(f.instances[1], (Instance{"Only Name", {}}));
  EXPECT_EQ(f.instances[2], (Instance{"", {}}));
  EXPECT_EQ(f.instances[3], (Instance{"", {}}));
}

TEST(LocationFromDimensions, ReadsDesignValuesBackThroughTheMap) {
  DsAxis weight;
  weight.name = "Weight";
  weight.tag = "wght";
  weight.map = {{900, 180}, {100, 20}};  // any order
  DsAxis one = weight;
  one.map = {{100, 20}};
  DsAxis flat = weight;
  flat.map = {{100, 20}, {200, 20}, {900, 180}};
  struct Case {
    const DsAxis* axis;
    std::optional<float> user, design;
    std::optional<double> want;
  };
  const Case cases[] = {
      {&weight, std::nullopt, 100.0f, 500.0},
      {&weight, std::nullopt, 10.0f, 100.0},   // below every output
      {&weight, std::nullopt, 300.0f, 900.0},  // above every output
      {&weight, std::nullopt, 20.0f, 100.0},
      {&weight, 700.0f, 150.0f, 700.0},        // the user value wins
      {&one, std::nullopt, 100.0f, 100.0},     // a single entry maps nothing
      {&flat, std::nullopt, 20.0f, 100.0},     // the first of equal outputs
      {&flat, std::nullopt, 100.0f, 200.0 + 700.0 * (80.0f / 160.0f)},
      {&weight, std::nullopt, std::nullopt, std::nullopt},  // neither value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design ? *c.design : -1);
    DsDimension d{"Weight", c.user, c.design};
    Location loc = location_from_dimensions(std::span(c.axis, 1), std::span(&d, 1));
    if (!c.want) {
      EXPECT_TRUE(loc.empty());
      continue;
    }
    ASSERT_EQ(loc.count("wght"), 1u);
    EXPECT_DOUBLE_EQ(loc.at("wght"), *c.want);
  }
  // Values are single precision, widened.
  DsDimension tenth{"Weight", 0.1f, std::nullopt};
  EXPECT_EQ(location_from_dimensions(std::span(&weight, 1), std::span(&tenth, 1)).at("wght"),
            static_cast<double>(0.1f));
  // Only the axis name matches, never its tag.
  DsDimension by_tag{"wght", 700.0f, std::nullopt};
  EXPECT_TRUE(location_from_dimensions(std::span(&weight, 1), std::span(&by_tag, 1)).empty());
}

std::string document(std::string_view sources) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n"
         "<axes><axis tag=\"wght\" name=\"Weight\" default=\"400\"/></axes>\n<sources>\n" +
         std::string(sources) + "\n</sources>\n</designspace>\n";
}

TEST(LoadDesignspace, NumbersMastersByTheirSourcePosition) {
  TempDir dir;
  write_ufo(dir.path() / "A.ufo", {{"a", ""}});
  write_file(dir.path() / "d.designspace",
             document("<source filename=\"A.ufo\" layer=\"public.default\"/>"
                      "<source filename=\"A.ufo\"/>"));
  Result<Font> r = load_designspace(dir.path() / "d.designspace");
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->masters.size(), 1u);
  EXPECT_EQ(r->masters[0].id, "m02");
  EXPECT_EQ(r->masters[0].name, "Regular");
  EXPECT_EQ(r->glyphs[0].layers.count("{}"), 1u);  // the layer source, at no location
}

TEST(LoadDesignspace, FailsWithItsFixedMessages) {
  TempDir dir;
  write_ufo(dir.path() / "A.ufo", {});
  struct Case {
    std::string text;
    std::string message;  // after the document's own failures, exact
  };
  const std::string absent = (dir.path() / "Absent.ufo").string();
  const Case cases[] = {
      {document(""), "designspace_no_source"},
      {document("<source filename=\"A.ufo\" layer=\"x\"/>"), "designspace_no_source"},
      {document("<source filename=\"Absent.ufo\"/>"), "Absent.ufo : " + absent + " : folder_missing"},
      {document("<source filename=\"A.ufo\"/><source filename=\"Absent.ufo\" layer=\"x\"/>"),
       "Absent.ufo : " + absent + " : folder_missing"},
      {"<designspace>\n<axes><axis tag=\"wght\" default=\"1\"/></axes></designspace>",
       "designspace_invalid(xml_position(2, 7) : xml_missing_attribute(axis, name)"},
      {"<designspace><axes>\n<axis tag=\"wght\" name=\"W\" default=\"nan\"/></axes></designspace>",
       "designspace_invalid(xml_position(2, 1) : xml_not_finite(default, nan)"},
      {document("<source filename=\"A.ufo\"><location><dimension name=\"Weight\" xvalue=\"1e40\"/>"
                "</location></source>"),
       "designspace_invalid(xml_position(5, 36) : xml_not_finite(xvalue, 1e40)"},
      {document("<source/>"),
       "designspace_invalid(xml_position(5, 1) : xml_missing_attribute(source, filename)"},
      {"<designspace><sources>", "designspace_invalid(xml_position(1, 22) : xml_malformed("},
      {"<font/>", "designspace_invalid(xml_position(1, 1) : xml_wrong_root(designspace, font)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(dir.path() / "d.designspace", c.text);
    Result<Font> r = load_designspace(dir.path() / "d.designspace");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()).substr(0, c.message.size()), c.message);
  }
  Result<Font> missing = load_designspace(dir.path() / "absent.designspace");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(message_outline(missing.message()), "designspace_unreadable(system_missing)");
}

// Each source is a whole UFO read from disk: past the bound the document is
// refused before any is read.
TEST(LoadDesignspace, RefusesTooManySources) {
  TempDir dir;
  write_ufo(dir.path() / "A.ufo", {{"a", ""}});
  std::string sources;
  for (int i = 0; i < 257; ++i) sources += "<source filename=\"A.ufo\"/>";
  write_file(dir.path() / "d.designspace", document(sources));
  Result<Font> r = load_designspace(dir.path() / "d.designspace");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), "designspace_too_many_sources(257, 256)");

  // A source's glyph past the coordinate bound refuses the whole document.
  write_ufo(dir.path() / "B.ufo", {{"far", "<advance width=\"2e6\"/>"}});
  write_file(dir.path() / "d.designspace", document("<source filename=\"B.ufo\"/>"));
  Result<Font> far = load_designspace(dir.path() / "d.designspace");
  ASSERT_FALSE(far.ok());
  EXPECT_NE(message_outline(far.message()).find("bound_glyph(far, bound_exceeded(bound_attribute(width), 2e+06, 1000000))"),
            std::string::npos)
      << message_outline(far.message());
}


// The features, and the folder their includes are read from, are the
// default source's (every axis at its default, however the map reads it
// back); with no source there, the first source's.
TEST(LoadDesignspace, FeaturesComeFromTheDefaultSource) {
  TempDir dir;
  for (const char* name : {"A", "B", "C"}) {
    write_ufo(dir.path() / name / (std::string(name) + ".ufo"), {{"a", ""}},
              {{"features.fea", std::string("# ") + name + "\n"}});
  }
  auto source = [](const char* name, const char* weight) {
    return std::string("<source filename=\"") + name + "/" + name + ".ufo\"><location><dimension name=\"Weight\" "
           "xvalue=\"" + weight + "\"/></location></source>";
  };
  struct Case {
    std::string sources;
    const char* features;
    const char* folder;
  };
  const Case cases[] = {
      {source("A", "100") + source("B", "40") + source("C", "40"), "# B\n", "B"},
      {source("A", "40") + source("B", "100"), "# A\n", "A"},
      {source("A", "100") + source("C", "70"), "# A\n", "A"},  // none at the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sources);
    write_file(dir.path() / "d.designspace",
               "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n"
               "<axes><axis tag=\"wght\" name=\"Weight\" minimum=\"100\" default=\"400\" maximum=\"900\">"
               "<map input=\"100\" output=\"10\"/><map input=\"400\" output=\"40\"/>"
               "<map input=\"900\" output=\"100\"/></axis></axes>\n<sources>\n" + c.sources +
               "\n</sources>\n</designspace>\n");
    Result<Font> r = load_designspace(dir.path() / "d.designspace");
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->features, c.features);
    EXPECT_EQ(r->feature_include_folder, std::filesystem::absolute(dir.path() / c.folder).lexically_normal());
    // A fault in them is named in the source's own file.
    const std::filesystem::path ufo = std::filesystem::path(c.folder) / (std::string(c.folder) + ".ufo");
    ASSERT_EQ(r->feature_pieces.size(), 1u);
    EXPECT_EQ(r->feature_pieces[0].file,
              std::filesystem::absolute(dir.path() / ufo / "features.fea").lexically_normal());
  }
}

}  // namespace
}  // namespace designspace_test
}  // namespace tv
