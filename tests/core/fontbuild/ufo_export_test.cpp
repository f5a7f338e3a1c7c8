/*
 * Checks how a font model becomes UFO sources and a designspace, from the small naming helpers up
 * to whole exported families. Many of the tests take a small_font, bend one part of the model and
 * export it into a TempDir. They then judge the result by loading it back through load_ufo or
 * load_designspace, by running the Python checker on it, or by both. Others call master_to_ufo or
 * export_family and look at the UFO values directly, without reading files back. Code that inserts
 * glyphs calls rebuild_glyph_index before exporting, since lookups by name go through that index.
 */
#include "core/fontbuild/ufo_export.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "core/geom/path.h"
#include "core/model/contour_path.h"
#include "core/model/design_space.h"
#include "core/ufo/designspace_import.h"
#include "core/ufo/ufo_font.h"
#include "core/ufo/ufo_import.h"
#include "core/ufo/ufo_writer.h"
#include "support.h"

namespace tv {

using ufo::PlistArray;
using ufo::PlistValue;
namespace ufo_export_test {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The script reads an exported UFO or designspace and prints what it finds, one fact to a line.
// Tests search that output for expected text, so a change to the script's wording must be made
// here too.
const std::string checker = std::string(TV_FIXTURES) + "/../core/fontbuild/check_export.py";

TEST(WeightClassForMaster, FromTheLocationThenTheName) {
  struct Case {
    // With no value the master's location gets no "wght" entry, and the weight has to come from
    // the name.
    std::optional<double> wght;
    const char* name;
    std::uint32_t expected;
  };
  // A location wins over the name even when it is out of range: 0 with "Bold" gives 1, not 700.
  // Values are rounded and held within 1 to 1000, so 350.4 gives 350 and 1200 gives 1000. Among
  // names the longer weight must win, "Extra Light" being 200 and not the 300 of "Light"; case
  // does not matter, other words are passed over, and "Book" gives 400.
  const Case cases[] = {
      {350.4, "Regular", 350}, {0, "Bold", 1},         {1200, "Thin", 1000},
      {-3, "Regular", 1},      {std::nullopt, "SemiBold Italic", 600},
      {std::nullopt, "Extra Light", 200}, {std::nullopt, "Light Condensed", 300},
      {std::nullopt, "Bold", 700}, {std::nullopt, "Black", 900}, {std::nullopt, "Book", 400},
      {std::nullopt, "Ultrabold", 800}, {std::nullopt, "ÉPAIS HEAVY", 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Master m;
    m.name = c.name;
    if (c.wght) m.location["wght"] = *c.wght;
    EXPECT_EQ(weight_class_for_master(m), c.expected);
  }
}

// Spaces are dropped and accents reduced to their base letters. An empty family is replaced by
// "Fonte", while a style with no usable character goes together with its hyphen.
TEST(PostscriptName, IsAsciiAndAtMost63Bytes) {
  EXPECT_EQ(postscript_name("Ma Fonte", "Semi Bold"), "MaFonte-SemiBold");
  EXPECT_EQ(postscript_name("", "Bold"), "Fonte-Bold");
  EXPECT_EQ(postscript_name("Été", "!?"), "Ete");
  // 70 letters, a hyphen and "Bold" make 75 characters, so the name has to be cut to 63. Only the
  // length is checked, not which part is cut.
  EXPECT_EQ(postscript_name(std::string(70, 'x'), "Bold").size(), 63u);
}

TEST(FileNamePart, TransliteratesAndNeverLeavesTheFolder) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each refused character becomes one underscore, with no merging: three spaces give three
  // underscores, and the ten characters of "/../../../" give ten. Dots are replaced as well as
  // slashes, so no ".." is left to climb with. Hyphens stay, and empty text stays empty.
  const Case cases[] = {
      {"Ma Fonte!", "Ma_Fonte_"}, {"Semi Bold", "Semi_Bold"}, {"Été", "Ete"},
      {"   ", "___"},             {"a-b", "a-b"},             {"", ""},
      {"x/../../../elsewhere", "x__________elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(file_name_part(c.text), c.expected);
  }
}

TEST(ExportDesignspace, OneMasterWritesOneUfoWithoutDocument) {
  TempDir dir;
  Font f = test::small_font(1);
  // The "out" folder does not exist yet, so the export has to create it. With one master the
  // returned path is the UFO itself rather than a document.
  Result<fs::path> r = export_designspace(f, dir.path() / "out", true);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->filename(), "Essai-Regular.ufo");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "Essai.designspace"));
  Result<Font> back = load_ufo(*r);
  ASSERT_TRUE(back.ok()) << back.message();
  ASSERT_EQ(back->glyphs.size(), f.glyphs.size());
  // Glyphs are compared by position, so their order must survive as well. The lookups of "m01"
  // also need the importer to give a lone UFO's master that id; at() throws otherwise.
  for (std::size_t i = 0; i < f.glyphs.size(); ++i) {
    EXPECT_EQ(back->glyphs[i].name, f.glyphs[i].name);
    EXPECT_EQ(back->glyphs[i].unicodes, f.glyphs[i].unicodes);
    EXPECT_EQ(back->glyphs[i].layers.at("m01").contours, f.glyphs[i].layers.at("m01").contours);
    EXPECT_EQ(back->glyphs[i].layers.at("m01").width, f.glyphs[i].layers.at("m01").width);
  }
  EXPECT_EQ(back->features, f.features);
  EXPECT_EQ(back->info.family, "Essai");
}

// Everything the export writes comes back through our importer.
TEST(ExportDesignspace, RoundTripsThroughTheImporter) {
  TempDir dir;
  Font f = test::small_font(2);
  // The map pairs 400 with 40 and 700 with 70, so a location converted in one direction only would
  // come back far off, the instance's 550 as 55 for example. Export and import have to undo each
  // other.
  f.axes[0].map = {{400, 40}, {700, 70}};
  f.instances.push_back(Instance{"Medium", {{"wght", 550}}});
  f.rules.push_back(Rule{"alt", "wght", 600, 700, {{"a", "b"}}});
  f.rules.push_back(Rule{"by name", "Weight", 600, 700, {{"a", "b"}}});  // names no tag
  // "missing" is no glyph of the font, so the group must come back holding "a" alone.
  f.groups["public.kern1.A"] = {"a", "missing"};
  f.masters[0].kerning["public.kern1.A"]["b"] = -12.5;
  f.masters[0].kerning["a"]["public.kern2.O"] = -30;  // no such group
  f.masters[1].ascender = 900;
  f.masters[1].italic_angle = -8.5;
  // This reference stays valid to the end of the test because no glyph is added to the vector
  // after it is taken.
  Glyph& a = f.glyphs[0];
  a.note = "à revoir";
  // The second 0x61 is a duplicate, 0xD800 is a surrogate and 0x110000 lies just past the last
  // Unicode code point. Only 0x61 and 0x251 may come back, in that order.
  a.unicodes = {0x61, 0x61, 0xD800, 0x110000, 0x251};
  a.layers["m01"].anchors.push_back(Anchor{"top", 250, 700});
  a.layers["m02"].anchors.push_back(Anchor{"top", 250, 800});
  a.layers["m01"].lsb_key = "=n";
  a.layers["m02"].lsb_key = "=n";
  // Copied only after the anchors and the spacing key are set, so the intermediate layer carries
  // both and the comparison at the end covers them.
  Layer mid = a.layers["m02"];
  a.layers["{wght=650}"] = mid;
  // A glyph that is not exported is still written, so the glyph counts match below, and its flag
  // has to come back as false.
  f.glyphs[1].export_ = false;
  rebuild_glyph_index(f);

  Result<fs::path> r = export_designspace(f, dir.path(), false);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->filename(), "Essai.designspace");
  Result<Font> back = load_designspace(*r);
  ASSERT_TRUE(back.ok()) << back.message();

  ASSERT_EQ(back->axes.size(), 1u);
  EXPECT_EQ(back->axes[0].tag, "wght");
  EXPECT_EQ(back->axes[0].map, f.axes[0].map);
  ASSERT_EQ(back->masters.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(back->masters[m].name, f.masters[m].name);
    EXPECT_EQ(back->masters[m].location, f.masters[m].location);
    EXPECT_EQ(back->masters[m].ascender, f.masters[m].ascender);
    EXPECT_EQ(back->masters[m].italic_angle, f.masters[m].italic_angle);
  }
  // Only the pair whose two sides exist survives. The pair against "public.kern2.O" is dropped,
  // because the font has no such group.
  Kerning expected_kerning;
  expected_kerning["public.kern1.A"]["b"] = -12.5;
  EXPECT_EQ(back->masters[0].kerning, expected_kerning);
  EXPECT_EQ(back->groups.at("public.kern1.A"), std::vector<std::string>{"a"});
  // The rule that gives the axis by its name instead of its tag is left out, and the one on "wght"
  // remains.
  ASSERT_EQ(back->rules.size(), 1u);
  EXPECT_EQ(back->rules[0].name, "alt");
  EXPECT_EQ(back->rules[0].subs, f.rules[0].subs);
  ASSERT_EQ(back->instances.size(), 1u);
  EXPECT_EQ(back->instances[0].location, f.instances[0].location);

  ASSERT_EQ(back->glyphs.size(), f.glyphs.size());
  const Glyph& ba = back->glyphs[0];
  EXPECT_EQ(ba.unicodes, (std::vector<std::uint32_t>{0x61, 0x251}));
  EXPECT_EQ(ba.note, "à revoir");
  EXPECT_FALSE(back->glyphs[1].export_);
  for (const char* key : {"m01", "m02", "{wght=650}"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(ba.layers.count(key));
    EXPECT_EQ(ba.layers.at(key).contours, a.layers.at(key).contours);
    EXPECT_EQ(ba.layers.at(key).anchors, a.layers.at(key).anchors);
    EXPECT_EQ(ba.layers.at(key).width, a.layers.at(key).width);
    EXPECT_EQ(ba.layers.at(key).lsb_key, a.layers.at(key).lsb_key);
  }
  EXPECT_EQ(back->features, f.features);

  // fontTools' strict readers take every file.
  std::string out;
  EXPECT_EQ(test::run_python(checker, r->string(), &out), 0) << out;
  // The intermediate layer is listed as a source of its own that points into the bold master's
  // UFO, not as a separate file.
  EXPECT_NE(out.find("source Essai-Bold.ufo {wght=650}"), std::string::npos) << out;
  EXPECT_NE(out.find("ufo " + (dir.path() / "Essai-Bold.ufo").string() + " Essai Bold 700"),
            std::string::npos)
      << out;
}

// A designspace's rules and lib go to the build's designspace as the
// document states them; its feature writers and filters stand in every
// source's lib for the sources' own, as fontmake hands them to the compiler.
TEST(ExportDesignspace, WritesTheDesignspaceRulesAndLibAsRead) {
  // The two UFOs and the document are written by hand rather than by the exporter, so the test
  // starts from input the exporter had no part in.
  TempDir dir;
  for (const char* style : {"Regular", "Bold"}) {
    const std::string ufo = std::string(style) + ".ufo";
    fs::create_directories(dir.path() / ufo / "glyphs");
    std::ofstream(dir.path() / ufo / "metainfo.plist")
        << "<plist version=\"1.0\"><dict><key>formatVersion</key><integer>3</integer></dict></plist>";
    std::ofstream(dir.path() / ufo / "fontinfo.plist")
        << "<plist version=\"1.0\"><dict><key>familyName</key><string>Essai</string><key>styleName</key><string>" << style
        << "</string></dict></plist>";
    // Both sources ask for decomposeComponents. The document's lib asks for propagateAnchors,
    // which must replace this entry in the exported UFOs and not be added to it.
    std::ofstream(dir.path() / ufo / "lib.plist")
        << "<plist version=\"1.0\"><dict><key>com.github.googlei18n.ufo2ft.filters</key><array><dict>"
           "<key>name</key><string>decomposeComponents</string></dict></array></dict></plist>";
    std::ofstream(dir.path() / ufo / "glyphs" / "contents.plist")
        << "<plist version=\"1.0\"><dict><key>a</key><string>a.glif</string><key>a.alt</key>"
           "<string>a.alt.glif</string></dict></plist>";
    // Both glyphs are needed: the rule swaps "a" for "a.alt", and the document's skip list names
    // "a.alt".
    for (const char* g : {"a", "a.alt"}) {
      std::ofstream(dir.path() / ufo / "glyphs" / (std::string(g) + ".glif"))
          << "<glyph name=\"" << g << "\" format=\"2\"><advance width=\"500\"/></glyph>";
    }
  }
  // The weight map sends 100, 400 and 900 to 20, 90 and 220, and the sources sit at 90 and 220 on
  // that mapped scale. The rule has two condition sets, some with only one bound, and its 150 must
  // come out as 150, neither converted through the map nor filled in with the axis limits.
  std::ofstream(dir.path() / "d.designspace") << R"(<?xml version='1.0' encoding='UTF-8'?>
<designspace format="4.1">
  <axes>
    <axis tag="wght" name="Weight" minimum="100" default="400" maximum="900">
      <map input="100" output="20"/><map input="400" output="90"/><map input="900" output="220"/>
    </axis>
    <axis tag="wdth" name="Width" minimum="75" default="100" maximum="125"/>
  </axes>
  <rules processing="last">
    <rule name="both">
      <conditionset><condition name="Weight" minimum="150"/><condition name="Width" maximum="90"/></conditionset>
      <conditionset><condition name="Width" minimum="110" maximum="120"/></conditionset>
      <sub name="a" with="a.alt"/>
    </rule>
  </rules>
  <sources>
    <source filename="Regular.ufo"><location><dimension name="Weight" xvalue="90"/><dimension name="Width" xvalue="100"/></location></source>
    <source filename="Bold.ufo"><location><dimension name="Weight" xvalue="220"/><dimension name="Width" xvalue="100"/></location></source>
  </sources>
  <lib><dict>
    <key>com.github.googlei18n.ufo2ft.featureWriters</key>
    <array><dict><key>class</key><string>KernFeatureWriter</string><key>options</key>
      <dict><key>mode</key><string>append</string></dict></dict></array>
    <key>com.github.googlei18n.ufo2ft.filters</key>
    <array><dict><key>name</key><string>propagateAnchors</string><key>include</key><array><string>a</string></array></dict></array>
    <key>com.github.fonttools.varLib.featureVarsFeatureTag</key><string>calt</string>
    <key>public.skipExportGlyphs</key><array><string>a.alt</string></array>
  </dict></lib>
</designspace>
)";
  Result<Font> f = load_designspace(dir.path() / "d.designspace");
  ASSERT_TRUE(f.ok()) << f.message();
  EXPECT_FALSE(f->glyphs[1].export_);  // the document's list of glyphs left out
  Result<fs::path> r = export_designspace(*f, dir.path() / "out", true);
  ASSERT_TRUE(r.ok()) << r.message();
  std::string out;
  ASSERT_EQ(test::run_python(checker, r->string(), &out), 0) << out;
  // A bound the document leaves out is printed as null. The dslib line holds three keys and no
  // list of skipped glyphs. The filters are checked in one UFO and the feature writers in the
  // other, although both belong to every source.
  const char* expected[] = {
      "rule both [[{\"maximum\": null, \"minimum\": 150.0, \"name\": \"Weight\"}, "
      "{\"maximum\": 90.0, \"minimum\": null, \"name\": \"Width\"}], "
      "[{\"maximum\": 120.0, \"minimum\": 110.0, \"name\": \"Width\"}]] [('a', 'a.alt')]",
      "processing last",
      "dslib {\"com.github.fonttools.varLib.featureVarsFeatureTag\": \"calt\", "
      "\"com.github.googlei18n.ufo2ft.featureWriters\": [{\"class\": \"KernFeatureWriter\", "
      "\"options\": {\"mode\": \"append\"}}], \"com.github.googlei18n.ufo2ft.filters\": "
      "[{\"include\": [\"a\"], \"name\": \"propagateAnchors\"}]}",
      "ufolib Essai-Regular.ufo com.github.googlei18n.ufo2ft.filters [{\"include\": [\"a\"], "
      "\"name\": \"propagateAnchors\"}]",
      "ufolib Essai-Bold.ufo com.github.googlei18n.ufo2ft.featureWriters [{\"class\": \"KernFeatureWriter\", "
      "\"options\": {\"mode\": \"append\"}}]",
  };
  // The added newline makes the match run to the end of the printed line, so an extra key or
  // condition at the end would fail.
  for (const char* line : expected) EXPECT_NE(out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << out;
}

// Of a name given twice, the copy the master writes (the exported one)
// gives the intermediate layer too, whichever comes first.
TEST(ExportDesignspace, IntermediateLayersOfARepeatedNameAreTheWrittenCopys) {
  for (bool exported_first : {true, false}) {
    SCOPED_TRACE(exported_first);
    TempDir dir;
    Font f = test::small_font(2);
    // Copied before "a" gets its intermediate layer, so the two copies can be given different
    // ones.
    Glyph copy = f.glyphs[0];
    copy.export_ = false;
    // Width 111 marks the hidden copy in every layer. If 111 came back in place of 600 or 650, the
    // wrong copy was written.
    for (auto& [key, layer] : copy.layers) layer.width = 111;
    copy.layers["{wght=650}"] = copy.layers["m02"];
    Glyph& a = f.glyphs[0];
    a.layers["{wght=650}"] = a.layers["m02"];
    a.layers["{wght=650}"].width = 650;
    // Position 1 puts the hidden copy after the exported "a", position 0 before it. The insertion
    // may move the glyphs in memory, so the reference `a` must not be used from here on.
    f.glyphs.insert(f.glyphs.begin() + (exported_first ? 1 : 0), copy);
    rebuild_glyph_index(f);
    Result<fs::path> r = export_designspace(f, dir.path(), true);
    ASSERT_TRUE(r.ok()) << r.message();
    Result<Font> back = load_designspace(*r);
    ASSERT_TRUE(back.ok()) << back.message();
    const std::optional<std::size_t> at = glyph_index_by_name(*back, "a");
    ASSERT_TRUE(at);
    EXPECT_TRUE(back->glyphs[*at].export_);
    // 600 is the width small_font gives "a" at the second master. The master's layer and the
    // intermediate one must both come from the exported copy.
    EXPECT_EQ(back->glyphs[*at].layers.at("m02").width, 600);
    ASSERT_TRUE(back->glyphs[*at].layers.count("{wght=650}"));
    EXPECT_EQ(back->glyphs[*at].layers.at("{wght=650}").width, 650);
  }
}

TEST(ExportDesignspace, RepeatedNamesTakeTheMasterIdSafely) {
  TempDir dir;
  Font f = test::small_font(2);
  f.info.family = "F";
  // The two names differ, but as file name parts both become "Bold_Italic". The second UFO
  // therefore needs its master's id added to keep it from overwriting the first.
  f.masters[0].name = "Bold Italic";
  f.masters[1].name = "Bold_Italic";
  // Used as it stands in a path, this id would climb out of the output folder. Its slashes and
  // dots have to become underscores, just as in a name.
  f.masters[1].id = "x/../../../elsewhere";
  // Layers are keyed by master id, so changing the id means moving every glyph's layer to the new
  // key. The layer is copied before the old key is erased.
  for (Glyph& g : f.glyphs) {
    Layer l = g.layers["m02"];
    g.layers.erase("m02");
    g.layers[f.masters[1].id] = l;
  }
  Result<fs::path> r = export_designspace(f, dir.path() / "in", true);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_TRUE(fs::is_directory(dir.path() / "in" / "F-Bold_Italic.ufo"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "in" / "F-Bold_Italic-x__________elsewhere.ufo"));
  EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);  // only "in"
}

TEST(ExportDesignspace, ReplacesLeftoversAndRemovesLinksNotTheirTargets) {
  TempDir dir;
  fs::path out = dir.path() / "out";
  // A leftover folder stands where the regular master's UFO goes. It must be replaced whole, since
  // merging into it would keep "stale".
  fs::create_directories(out / "Essai-Regular.ufo" / "stale");
  fs::create_directories(dir.path() / "precious");
  std::ofstream(dir.path() / "precious" / "keep.txt") << "x";
  // The bold UFO's place is taken by a link to a folder outside the export. Deleting through the
  // link would lose keep.txt, and writing through it would put fontinfo.plist into "precious"; the
  // checks below look for both.
  fs::create_directory_symlink(dir.path() / "precious", out / "Essai-Bold.ufo");

  Result<fs::path> r = export_designspace(test::small_font(2), out, true);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_FALSE(fs::exists(out / "Essai-Regular.ufo" / "stale"));
  EXPECT_FALSE(fs::is_symlink(out / "Essai-Bold.ufo"));
  EXPECT_TRUE(fs::exists(out / "Essai-Bold.ufo" / "fontinfo.plist"));
  EXPECT_TRUE(fs::exists(dir.path() / "precious" / "keep.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "precious" / "fontinfo.plist"));
}

TEST(ExportDesignspace, FailsWithTheSystemTextWhenTheFolderCannotBeMade) {
  TempDir dir;
  // A plain file stands where a parent folder is needed, so making "sub" fails whatever rights the
  // user running the test has.
  std::ofstream(dir.path() / "file") << "x";
  Result<fs::path> r = export_designspace(test::small_font(1), dir.path() / "file" / "sub", true);
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.message().empty());
}

// What the model draws for a layer's contours, in the checker's form.
std::string drawn_segments(const Layer& layer) {
  std::string out;
  char buf[64];
  for (const Contour& c : layer.contours) {
    OutlinePath path;
    append_contour_path(c, path);
    for (BezierSegment seg : path_segments(path)) {
      // A quadratic is written as the same curve raised to cubic.
      if (seg.kind == SegmentKind::Quad) {
        // Each cubic handle lies two thirds of the way from an end to the quadratic's control
        // point. For (0, 0), (50, 100), (100, 0) the handles are (33.33, 66.67) and (66.67,
        // 66.67).
        const Point a = seg.pts[0], q = seg.pts[1], b = seg.pts[2];
        seg = BezierSegment::cubic(a, a + (q - a) * (2.0 / 3.0), b + (q - b) * (2.0 / 3.0), b);
      }
      if (!out.empty()) out += ' ';
      out += seg.kind == SegmentKind::Line ? "L" : "C";
      // A segment has one point more than its order: two for a line, four for a cubic.
      for (std::size_t i = 0; i <= seg.order(); ++i) {
        // Nine significant digits hide the rounding noise of the two-thirds arithmetic. The
        // checker's text is compared character by character, so both sides must print numbers
        // alike.
        std::snprintf(buf, sizeof buf, " %.9g %.9g", seg.pts[i].x, seg.pts[i].y);
        out += buf;
      }
      out += ';';
    }
  }
  return out;
}

// Every contour shape the model can hold is written so that fontTools'
// strict reader takes it and draws what the model draws (a quadratic raised
// to the same cubic); our reader gets the same drawing back.
TEST(ExportDesignspace, EveryContourShapeReadsStrictlyAndDrawsTheSame) {
  using K = NodeKind;
  auto contour = [](bool closed, std::initializer_list<std::tuple<double, double, K>> nodes) {
    Contour c;
    c.closed = closed;
    for (auto [x, y, k] : nodes) c.nodes.push_back(make_node({x, y}, k));
    return c;
  };
  struct Case {
    const char* name;
    Contour contour;
  };
  // In a glif file a line point may not follow off-curve points, a curve point takes at most two
  // of them, and a move point may only come first. The model can hold shapes that break each of
  // these, and the exporter has to rewrite them without changing the drawing.
  const Case cases[] = {
      {"offs_first", contour(true, {{0, 100, K::Off}, {100, 100, K::Off}, {100, 0, K::Curve}, {0, 0, K::Line}})},
      {"offs_before_line", contour(true, {{0, 0, K::Line}, {0, 100, K::Off}, {100, 100, K::Off}, {100, 0, K::Line}})},
      {"one_off_before_line", contour(true, {{0, 0, K::Line}, {50, 100, K::Off}, {100, 0, K::Line}})},
      {"three_offs", contour(true, {{0, 0, K::Curve}, {0, 50, K::Off}, {20, 90, K::Off}, {50, 100, K::Off},
                                    {100, 100, K::Curve}, {100, 0, K::Line}})},
      {"offs_before_move", contour(true, {{0, 0, K::Move}, {100, 0, K::Line}, {100, 100, K::Off}, {0, 100, K::Off}})},
      {"one_on_curve", contour(true, {{0, 0, K::Curve}, {100, 100, K::Off}, {-100, 100, K::Off}})},
      {"lone_point", contour(true, {{7, 7, K::Line}})},
      {"lone_offs", contour(true, {{0, 0, K::Off}, {10, 10, K::Off}})},
      {"open", contour(false, {{0, 0, K::Move}, {0, 50, K::Off}, {50, 100, K::Off}, {100, 100, K::Line},
                               {150, 50, K::Move}})},
      {"open_trailing_offs", contour(false, {{0, 0, K::Move}, {100, 0, K::Line}, {100, 100, K::Off}})},
      {"open_from_off", contour(false, {{0, 100, K::Off}, {0, 0, K::Line}, {100, 0, K::Line}})},
      {"open_lone_move", contour(false, {{5, 5, K::Move}})},
  };
  TempDir dir;
  Font f = test::small_font(1);
  for (const Case& c : cases) {
    Glyph g = new_glyph(c.name);
    Layer l;
    l.width = 500;
    // The rectangle after each shape leaves something on the line even when the shape draws
    // nothing, and shows that an odd contour does not disturb the next one.
    l.contours = {c.contour, test::rectangle(200, 0, 300, 50)};
    g.layers["m01"] = l;
    f.glyphs.push_back(std::move(g));
  }
  rebuild_glyph_index(f);
  Result<fs::path> r = export_designspace(f, dir.path(), false);
  ASSERT_TRUE(r.ok()) << r.message();
  std::string out;
  ASSERT_EQ(test::run_python(checker, "--segments '" + r->string() + "'", &out), 0) << out;
  Result<Font> back = load_ufo(*r);
  ASSERT_TRUE(back.ok()) << back.message();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Layer& l = f.glyphs[*glyph_index_by_name(f, c.name)].layers.at("m01");
    const std::string want = drawn_segments(l);
    // The glyph's name starts the match and a newline ends it, so a missing segment and an extra
    // one both fail.
    EXPECT_NE(out.find("segments public.default " + std::string(c.name) + ": " + want + "\n"), std::string::npos)
        << want << "\n" << out;
    const Layer& b = back->glyphs[*glyph_index_by_name(*back, c.name)].layers.at("m01");
    EXPECT_EQ(drawn_segments(b), want);
  }
}

TEST(MasterToUfo, WinMetricsSkipListAndCompilationContours) {
  Font f = test::small_font(1);
  Master& m = f.masters[0];
  m.ascender = 800;
  Layer& a = f.glyphs[0].layers["m01"];
  // The top of 850.2 lies above the ascender of 800 and is rounded up, giving a win ascent of 851.
  // The bottom of -10 is too shallow to decide the win descent, which stays at 200.
  a.contours = {test::rectangle(0, -10, 100, 850.2)};
  Contour open = test::rectangle(0, 0, 10, 10);
  open.closed = false;
  open.nodes[0].kind = NodeKind::Move;
  Contour lonely;
  lonely.closed = true;
  // A closed contour of a single node, left out for the compiler but kept in the form for editing.
  lonely.nodes.push_back(Node{});
  a.contours.push_back(open);
  a.contours.push_back(lonely);
  // A component without a base name is dropped, while the anchor without a name is kept and
  // written with no name at all.
  a.components.push_back(Component{"", identity_xform});
  a.anchors.push_back(Anchor{"", 1, 2});
  a.background.push_back(test::rectangle(0, 0, 5, 5));
  // Not exported: reaches 2000 but does not count for the win metrics.
  f.glyphs[1].export_ = false;
  f.glyphs[1].layers["m01"].contours = {test::rectangle(0, -900, 10, 2000)};
  // This is "f". Without a layer for the master it is left out of the UFO's glyphs and out of the
  // glyph order, whereas "b", which is only not exported, stays in both and joins the skip list.
  f.glyphs[2].layers.clear();  // no layer for the master

  UfoFont compiled = master_to_ufo(f, m, true);
  EXPECT_EQ(compiled.info.find("openTypeOS2WinAscent")->number(), 851);
  EXPECT_EQ(compiled.info.find("openTypeOS2WinDescent")->number(), 200);
  ASSERT_EQ(compiled.layers.size(), 1u);  // no background layer for the compiler
  const UfoGlyph* ga = compiled.layers[0].find("a");
  ASSERT_NE(ga, nullptr);
  // The open contour is closed by a straight line, as the canvas fills it;
  // the lone point draws nothing and is left out.
  ASSERT_EQ(ga->contours.size(), 2u);
  // The opening move node has become a line point, which is what makes the contour closed.
  ASSERT_EQ(ga->contours[1].points.size(), 4u);
  for (const UfoPoint& p : ga->contours[1].points) EXPECT_EQ(p.type, UfoPointType::Line);
  EXPECT_TRUE(ga->components.empty());
  ASSERT_EQ(ga->anchors.size(), 1u);
  EXPECT_FALSE(ga->anchors[0].name.has_value());
  EXPECT_EQ(compiled.layers[0].find("f"), nullptr);
  PlistArray order{PlistValue{std::string("a")}, PlistValue{std::string("b")},
                   PlistValue{std::string("f_b")}};
  EXPECT_EQ(*compiled.lib.find("public.glyphOrder")->array(), order);
  EXPECT_EQ(*compiled.lib.find("public.skipExportGlyphs")->array(),
            PlistArray{PlistValue{std::string("b")}});

  // The form for editing keeps all three contours, the open and the lone one included, and brings
  // the background back as a layer of its own.
  UfoFont editing = master_to_ufo(f, m, false);
  EXPECT_EQ(editing.layers[0].find("a")->contours.size(), 3u);
  ASSERT_EQ(editing.layers.size(), 2u);
  EXPECT_EQ(editing.layers[1].name, "public.background");
}

// The mark's "_top" at 600 attaches to the base's "top" at 700, which lifts the mark by 100. Its
// top of 780 then reaches 880, and the win ascent must allow for that so the placed mark is not
// clipped.
TEST(MasterToUfo, MarkAnchorsRaiseTheWinAscent) {
  Font f = test::small_font(1);
  f.glyphs[0].layers["m01"].contours = {test::rectangle(0, 0, 100, 500)};
  f.glyphs[0].layers["m01"].anchors = {Anchor{"top", 250, 700}};
  f.glyphs[1].layers["m01"].contours = {test::rectangle(0, 600, 100, 780)};
  f.glyphs[1].layers["m01"].anchors = {Anchor{"_top", 50, 600}};
  // Drops "f" and "f_b", so only the base and the mark can set the result.
  f.glyphs.resize(2);
  UfoFont ufo = master_to_ufo(f, f.masters[0], true);
  EXPECT_EQ(ufo.info.find("openTypeOS2WinAscent")->number(), 880);
}


PlistValue text(const char* t) { return PlistValue{std::string(t)}; }

// A UFO of one glyph "a" whose libs speak to the compiler.
UfoFont ufo_with_libs(const char* style, const char* filter) {
  UfoFont ufo;
  ufo.info.set("familyName", text("Libs"));
  ufo.info.set("styleName", text(style));
  UfoLayer layer;
  layer.name = "public.default";
  layer.directory = "glyphs";
  UfoGlyph a;
  a.name = "a";
  a.width = 500;
  a.unicodes = {0x61};
  a.lib.set("public.verticalOrigin", PlistValue{std::int64_t{880}});
  a.lib.set("com.github.googlei18n.ufo2ft.colorLayerMapping", PlistValue{PlistArray{}});
  a.lib.set("com.example.editorState", text("folded"));  // no compiler reads it
  // Another editor's key for the left spacing. The importer reads it into the model's lsb_key, and
  // the export writes it back under the program's own key.
  a.lib.set("com.schriftgestaltung.Glyphs.glyph.leftMetricsKey", text("=n"));
  layer.glyphs.push_back(a);
  ufo.layers.push_back(std::move(layer));
  ufo::PlistDict filter_entry;
  filter_entry.set("name", text(filter));
  filter_entry.set("pre", PlistValue{true});
  ufo.lib.set("com.github.googlei18n.ufo2ft.filters", PlistValue{PlistArray{PlistValue{filter_entry}}});
  ufo::PlistDict sequences, bases;
  bases.set("0061", text("a"));
  sequences.set("FE00", PlistValue{bases});
  ufo.lib.set("public.unicodeVariationSequences", PlistValue{sequences});
  // "gone" is no glyph of this font. The order and the skip list are rebuilt from the model, so
  // the first must come out as "a" alone and the second not at all.
  ufo.lib.set("public.glyphOrder", PlistValue{PlistArray{text("gone"), text("a")}});
  ufo.lib.set("public.skipExportGlyphs", PlistValue{PlistArray{text("gone")}});
  return ufo;
}

// What a source's libs tell the compiler reaches the UFO it is given, each
// designspace source its own; what the export writes from the model stays
// the model's.
TEST(ExportDesignspace, CarriesEachSourcesLibs) {
  TempDir dir;
  ASSERT_TRUE(write_ufo(ufo_with_libs("Light", "propagateAnchors"), dir.path() / "Light.ufo").ok());
  ASSERT_TRUE(write_ufo(ufo_with_libs("Bold", "decomposeTransformedComponents"), dir.path() / "Bold.ufo").ok());
  ASSERT_TRUE(write_text_file(dir.path() / "Libs.designspace",
                              "<?xml version='1.0' encoding='UTF-8'?>\n<designspace format=\"4.1\">\n"
                              "<axes><axis tag=\"wght\" name=\"Weight\" minimum=\"300\" maximum=\"700\" "
                              "default=\"300\"/></axes>\n<sources>\n"
                              "<source filename=\"Light.ufo\"><location><dimension name=\"Weight\" "
                              "xvalue=\"300\"/></location></source>\n"
                              "<source filename=\"Bold.ufo\"><location><dimension name=\"Weight\" "
                              "xvalue=\"700\"/></location></source>\n</sources>\n</designspace>\n")
                  .ok());
  Result<Font> font = load_designspace(dir.path() / "Libs.designspace");
  ASSERT_TRUE(font.ok()) << font.message();
  // The same Bold.ufo is loaded by itself too, so the libs are checked both for a designspace's
  // sources and for a lone UFO.
  Result<Font> single = load_ufo(dir.path() / "Bold.ufo");
  ASSERT_TRUE(single.ok()) << single.message();
  for (const auto& [source, filters] :
       {std::pair{&*font, std::vector<const char*>{"propagateAnchors", "decomposeTransformedComponents"}},
        std::pair{&*single, std::vector<const char*>{"decomposeTransformedComponents"}}}) {
    ExportedFamily family = export_family(*source, true);
    // One UFO per master, in the order of the sources; the loop pairs filters and UFOs by index.
    ASSERT_EQ(family.ufos.size(), filters.size());
    for (std::size_t i = 0; i < filters.size(); ++i) {
      SCOPED_TRACE(filters[i]);
      const ufo::PlistDict& lib = family.ufos[i].ufo.lib;
      const PlistValue* f = lib.find("com.github.googlei18n.ufo2ft.filters");
      // The designspace has no lib here, so each source keeps its own single filter.
      ASSERT_TRUE(f && f->array() && f->array()->size() == 1u);
      EXPECT_EQ(*f->array()->front().dict()->find("name")->string(), filters[i]);
      const PlistValue* uvs = lib.find("public.unicodeVariationSequences");
      ASSERT_TRUE(uvs && uvs->dict());
      EXPECT_EQ(*uvs->dict()->find("FE00")->dict()->find("0061")->string(), "a");
      EXPECT_EQ(*lib.find("public.glyphOrder"), (PlistValue{PlistArray{text("a")}}));
      EXPECT_EQ(lib.find("public.skipExportGlyphs"), nullptr);

      const UfoGlyph& a = family.ufos[i].ufo.layers.at(0).glyphs.at(0);
      EXPECT_EQ(*a.lib.find("public.verticalOrigin"), PlistValue{std::int64_t{880}});
      EXPECT_NE(a.lib.find("com.github.googlei18n.ufo2ft.colorLayerMapping"), nullptr);
      EXPECT_EQ(a.lib.find("com.example.editorState"), nullptr);
      EXPECT_EQ(*a.lib.find("com.zelkaroon.tarvenel.lsbKey"), text("=n"));
    }
  }
}

// Of two glyphs of one name, the exported one is written, whichever comes
// first; the name is left out only when no copy is exported.
TEST(MasterToUfo, ARepeatedNameWritesTheExportedCopy) {
  for (bool exported_first : {false, true}) {
    SCOPED_TRACE(exported_first);
    Font f = test::small_font(1);
    Glyph hidden = f.glyphs[1];  // "b"
    hidden.export_ = false;
    hidden.layers["m01"].width = 123;
    // "b" is at index 1, so the hidden copy goes to 2 to follow it or to 1 to come before it. The
    // exported copy then sits at 1 or 2, which is where the expected width is read.
    f.glyphs.insert(f.glyphs.begin() + (exported_first ? 2 : 1), hidden);
    rebuild_glyph_index(f);
    UfoFont ufo = master_to_ufo(f, f.masters[0], true);
    std::vector<double> widths;
    for (const UfoGlyph& g : ufo.layers[0].glyphs) {
      if (g.name == "b") widths.push_back(g.width);
    }
    // A list of exactly one width proves both that the name is written once and that the hidden
    // copy's 123 was not used.
    EXPECT_EQ(widths, std::vector<double>{f.glyphs[exported_first ? 1 : 2].layers.at("m01").width});
    EXPECT_EQ(ufo.lib.find("public.skipExportGlyphs"), nullptr);
  }
  Font f = test::small_font(1);
  f.glyphs[1].export_ = false;
  // The element inserted belongs to the same vector, which std::vector's insert allows. Both
  // copies of "b" are now hidden.
  f.glyphs.insert(f.glyphs.begin() + 2, f.glyphs[1]);
  rebuild_glyph_index(f);
  UfoFont ufo = master_to_ufo(f, f.masters[0], true);
  // Even with no exported copy the glyph is written once, and the skip list names it once instead
  // of once per copy.
  EXPECT_EQ(std::count_if(ufo.layers[0].glyphs.begin(), ufo.layers[0].glyphs.end(),
                          [](const UfoGlyph& g) { return g.name == "b"; }),
            1);
  EXPECT_EQ(*ufo.lib.find("public.skipExportGlyphs"), (PlistValue{PlistArray{text("b")}}));
}

}  // namespace
}  // namespace ufo_export_test
}  // namespace tv
