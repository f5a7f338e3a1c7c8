/*
 * Loads small Glyphs sources and compares the resulting Font with values worked out by hand. Many
 * tests write their source as text, wrapped by v3 and read through load_ok from a TempFolder local
 * to the test; the BothGenerations suite instead runs one set of checks on two fixture files.
 * Failed loads are compared through message_outline. Order matters in the comparisons: the default
 * master goes to the front, and glyphs made from alternate layers go after the source's own.
 */
#include "core/glyphs/glyphs_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/geom/path.h"
#include "core/model/layer_outline.h"
#include "tests/core/glyphs/temp_folder.h"
#include "core/base/message.h"

namespace tv {
namespace glyphs_import_test {
namespace {

using testing::TempFolder;

// The two literals are joined at compile time, so TV_FIXTURES has to be a string literal. The
// closing slash lets a file name be appended directly.
const std::string fixtures = TV_FIXTURES "/glyphs/";

// A Glyphs 3 font made of `body`; a key that `body` gives wins over the
// defaults after it, since the first entry of a key is the one read.
std::string v3(const std::string& body) {
  // An empty body gives a font with one master, no axes and an em of 1000. Each entry in the body
  // has to end with its own semicolon, because the defaults follow straight after it.
  return "{\n.formatVersion = 3;\n" + body + "unitsPerEm = 1000;\nfontMaster = ({id = A;});\n}\n";
}

// The file name is part of the input: a source without a family name takes the stem of its file as
// the family.
Result<Font> load_text(const TempFolder& tmp, const std::string& text, const std::string& name = "Test.glyphs") {
  return load_glyphs_file(tmp.write(name, text));
}

// A failed load is reported but does not stop the test, which goes on with an empty Font. Callers
// therefore check sizes with ASSERT or use at(), which throws instead of reading past the end.
Font load_ok(const TempFolder& tmp, const std::string& text, const std::string& name = "Test.glyphs") {
  Result<Font> r = load_text(tmp, text, name);
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? r.value() : Font{};
}

// The ids come in font order, default master first, and not in the order of their numbers.
std::vector<std::string> master_ids(const Font& f) {
  std::vector<std::string> out;
  for (const Master& m : f.masters) out.push_back(m.id);
  return out;
}

// Fields not set here keep their defaults, so comparing whole nodes also catches a field the
// importer sets by surprise.
Node node(double x, double y, NodeKind kind, bool smooth = false) {
  Node n;
  n.x = x;
  n.y = y;
  n.kind = kind;
  n.smooth = smooth;
  return n;
}

// The layer expected where a glyph has nothing drawn for a master: a width and no shapes or
// anchors.
Layer empty_layer(double width) {
  Layer l;
  l.width = width;
  return l;
}

// The lists compared with this are in string order, where "{" sorts after "m", so intermediate
// layers follow the masters.
std::vector<std::string> layer_keys(const Glyph& g) {
  std::vector<std::string> out;
  for (const auto& [key, layer] : g.layers) out.push_back(key);
  return out;
}

// The same small font written by each generation of the format.
class BothGenerations : public ::testing::TestWithParam<const char*> {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can index
  // into font without checking the load again.
  void SetUp() override {
    Result<Font> r = load_glyphs_file(fixtures + GetParam());
    ASSERT_TRUE(r.ok()) << r.message();
    font = r.value();
  }
  // ASSERT cannot be used in a function that returns a value, so a missing name is reported with
  // EXPECT and the first glyph stands in. The reference points into the fixture's font and is good
  // for the length of the test.
  const Glyph& glyph(const char* name) const {
    std::optional<std::size_t> i = glyph_index_by_name(font, name);
    EXPECT_TRUE(i.has_value()) << name;
    return font.glyphs.at(i.value_or(0));
  }
  Font font;
};

TEST_P(BothGenerations, InfoFromPropertiesAndParameters) {
  EXPECT_EQ(font.info.family, "Pair Sans");
  EXPECT_EQ(font.info.designer, "Ann Designer");
  EXPECT_EQ(font.info.manufacturer, "Maker");
  EXPECT_EQ(font.info.copyright, "(c) Test");
  EXPECT_EQ(font.info.license, "OFL");
  EXPECT_EQ(font.info.vendor_id, "ABCD");
  EXPECT_EQ(font.info.upm, 1000);
  EXPECT_EQ(font.info.version_major, 2);
  EXPECT_EQ(font.info.version_minor, 5);
  EXPECT_EQ(font.info.designer_url, "");  // not imported: keeps the default
  // The format number of the Glyphs source does not carry over; the font keeps the one a new font
  // has.
  EXPECT_EQ(font.format, default_font().format);
}

TEST_P(BothGenerations, DefaultMasterFirstAndOnlyTheAxisTheMastersSpan) {
  // The width axis has 100 in every master and is dropped.
  ASSERT_EQ(font.axes.size(), 1u);
  // The default of 400 is the position of the first master in the list, while 100 and 700 are the
  // lowest and highest master positions.
  EXPECT_EQ(font.axes[0], (Axis{"wght", "Weight", 100, 400, 700, {}}));
  // Ids number the masters in file order. The default is then moved to the front and the others
  // keep their order, so m02 precedes m01.
  EXPECT_EQ(master_ids(font), (std::vector<std::string>{"m02", "m01", "m03"}));
  EXPECT_EQ(font.masters[0].name, "Regular");
  EXPECT_EQ(font.masters[1].name, "Light");
  EXPECT_EQ(font.masters[2].name, "Bold");
  EXPECT_EQ(font.masters[0].location, (Location{{"wght", 400}}));
  EXPECT_EQ(font.masters[1].location, (Location{{"wght", 100}}));
  EXPECT_EQ(font.masters[2].location, (Location{{"wght", 700}}));
}

TEST_P(BothGenerations, MetricsGivenOrDefaulted) {
  const Master& regular = font.masters[0];
  const Master& light = font.masters[1];
  const Master& bold = font.masters[2];
  EXPECT_EQ(light.ascender, 750);
  EXPECT_EQ(light.x_height, 480);
  EXPECT_EQ(bold.cap_height, 720);
  // The regular's figures equal the defaults for an em of 1000, which are 0.8, -0.2, 0.5 and 0.7
  // of it.
  EXPECT_EQ(regular.ascender, 800);
  EXPECT_EQ(regular.descender, -200);
  EXPECT_EQ(regular.x_height, 500);
  EXPECT_EQ(regular.cap_height, 700);
  EXPECT_EQ(regular.italic_angle, 0);
  EXPECT_EQ(regular.line_gap, 0);
  EXPECT_TRUE(regular.guides.empty());
}

TEST_P(BothGenerations, KerningSidesAndGroupsRenamed) {
  // A's alternate ("Alt [600]") kerns as A does.
  Kerning expected{{"public.kern1.A", {{"public.kern2.A", -30}, {"B", -10}}},
                   {"B", {{"A", 5}, {"A.BRACKET.600", 5}}}};
  // The alternate joins A's groups, so the group pair needs no second entry. The pair of B with
  // plain A names a glyph, not a group, and so has to be copied for A.BRACKET.600 with the same
  // value of 5.
  EXPECT_EQ(font.masters[0].kerning, expected);
  EXPECT_TRUE(font.masters[1].kerning.empty());
  EXPECT_EQ(font.groups, (std::map<std::string, std::vector<std::string>>{
                             {"public.kern1.A", {"A", "A.BRACKET.600"}}, {"public.kern2.A", {"A", "A.BRACKET.600"}}}));
}

TEST_P(BothGenerations, MasterAndBraceLayersOnly) {
  const Glyph& a = glyph("A");
  EXPECT_EQ(a.unicodes, (std::vector<std::uint32_t>{65, 192}));
  EXPECT_TRUE(a.export_);
  // The bracket layer is a glyph of its own; the backup layers are left out.
  EXPECT_EQ(layer_keys(a), (std::vector<std::string>{"m01", "m02", "m03", "{wght=550}"}));
  EXPECT_EQ(a.layers.at("{wght=550}").width, 530);
  const Layer& light = a.layers.at("m01");
  EXPECT_EQ(light.width, 500);
  ASSERT_EQ(light.anchors.size(), 1u);
  EXPECT_EQ(light.anchors[0], (Anchor{"top", 250, 700}));
  ASSERT_EQ(light.contours.size(), 1u);
  const Contour& c = light.contours[0];
  EXPECT_TRUE(c.closed);
  EXPECT_FALSE(c.ink);
  ASSERT_EQ(c.nodes.size(), 3u);
  // The smooth flag is kept on a line node too, not just where curves meet.
  EXPECT_EQ(c.nodes[2], node(250, 700, NodeKind::Line, true));
}

TEST_P(BothGenerations, ComponentsAndContoursOfB) {
  const Glyph& b = glyph("B");
  EXPECT_EQ(b.unicodes, (std::vector<std::uint32_t>{66}));
  // Drawn in the regular master only: the others get empty layers of
  // 0.6 em.
  EXPECT_EQ(layer_keys(b), (std::vector<std::string>{"m01", "m02", "m03"}));
  EXPECT_EQ(b.layers.at("m01"), empty_layer(600));
  EXPECT_EQ(b.layers.at("m03"), empty_layer(600));
  const Layer& l = b.layers.at("m02");
  EXPECT_EQ(l.width, 610);
  ASSERT_EQ(l.components.size(), 2u);
  EXPECT_EQ(l.components[0], (Component{"A", {0, 2, -1, 0, 10, 20}}));
  EXPECT_EQ(l.components[1], (Component{"A", identity_xform}));
  ASSERT_EQ(l.contours.size(), 2u);
  const Contour& open = l.contours[0];
  EXPECT_FALSE(open.closed);
  std::vector<NodeKind> kinds;
  for (const Node& n : open.nodes) kinds.push_back(n.kind);
  // An open path starts with a Move node. The segment's kind sits on its end node, after its two
  // controls.
  EXPECT_EQ(kinds, (std::vector<NodeKind>{NodeKind::Move, NodeKind::Off, NodeKind::Off, NodeKind::Curve}));
  // A closed path starts at its first on-curve node.
  const Contour& closed = l.contours[1];
  ASSERT_EQ(closed.nodes.size(), 6u);
  // The start node is itself a Curve: the segment ending there wraps round the list, and its two
  // controls are the last nodes, 4 and 5.
  EXPECT_EQ(closed.nodes[0], node(200, 100, NodeKind::Curve, true));
  EXPECT_EQ(closed.nodes[3], node(100, 100, NodeKind::Curve));
  EXPECT_EQ(closed.nodes[4], node(100, 0, NodeKind::Off));
  EXPECT_EQ(closed.nodes[5], node(200, 0, NodeKind::Off));
}

TEST_P(BothGenerations, QuadraticPathRaisedToCubicAndExportFlagKept) {
  const Glyph& q = glyph("q");
  EXPECT_FALSE(q.export_);
  EXPECT_TRUE(q.unicodes.empty());
  const Layer& l = q.layers.at("m02");
  ASSERT_EQ(l.contours.size(), 2u);
  // (0,0) line, (50,100) off, (100,0) quadratic: the cubic's controls lie
  // two thirds of the way to the quadratic's.
  constexpr double two_thirds = 2.0 / 3.0;
  EXPECT_TRUE(l.contours[0].closed);
  // The controls are (33.3, 66.7) and (66.7, 66.7). The raised curve has exactly the same shape as
  // the quadratic, so nothing is lost by storing cubics.
  EXPECT_EQ(l.contours[0].nodes,
            (std::vector<Node>{node(0, 0, NodeKind::Line), node(50 * two_thirds, 100 * two_thirds, NodeKind::Off),
                               node(100 - 50 * two_thirds, 100 * two_thirds, NodeKind::Off),
                               node(100, 0, NodeKind::Curve)}));
  EXPECT_EQ(l.contours[1].nodes.size(), 3u);
  EXPECT_EQ(l.contours[1].nodes[1], node(10, 0, NodeKind::Line));
}

TEST_P(BothGenerations, ActiveStaticInstancesAndEnabledFeatures) {
  EXPECT_EQ(font.instances, (std::vector<Instance>{{"Light", {{"wght", 100}}}, {"Regular", {{"wght", 100}}}}));
  EXPECT_EQ(font.features,
            "@Upper = [A B];\n"  // classes first: a prefix may use them
            "languagesystem DFLT dflt;\n"
            "\n"
            "feature ss01 {\n"
            "sub A by B;\n"
            "} ss01;");
  EXPECT_EQ(glyph_index_by_name(font, "q"), 2u);
  // Pair has three glyphs of its own, with q at index 2, and the alternate made from A's bracket
  // layer makes four. Adding it at the end leaves the indices of the others as they were.
  EXPECT_EQ(font.glyph_index.size(), 4u);  // A.BRACKET.600 last
  // Each enabled snippet is placed where it landed in the text, so that a
  // compiler fault there is told by the file, the snippet and its own line.
  auto line_of = [&](std::string_view needle) {
    const std::size_t at = font.features.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<std::size_t>(std::count(font.features.begin(),
                                                   font.features.begin() + static_cast<std::ptrdiff_t>(std::min(at, font.features.size())), '\n'));
  };
  // The pieces hold an absolute path without dot segments, so the expected path is brought to the
  // same form whatever folder the tests run from.
  const std::filesystem::path file = std::filesystem::absolute(fixtures + GetParam()).lexically_normal();
  using Kind = FeaturePiece::Kind;
  EXPECT_EQ(font.feature_pieces,
            (std::vector<FeaturePiece>{
                {Kind::Class, line_of("@Upper"), line_of("@Upper"), file, "Upper"},
                {Kind::Prefix, line_of("languagesystem"), line_of("languagesystem"), file, "Languagesystems"},
                {Kind::Feature, line_of("feature ss01"), line_of("sub A by B;"), file, "ss01"},
            }));
}

INSTANTIATE_TEST_SUITE_P(Glyphs, BothGenerations, ::testing::Values("Pair2.glyphs", "Pair3.glyphs"));

// Whole parts are compared here, so a field that the checks above do not mention still has to
// agree. The feature pieces are left out because they name their file, which differs.
TEST(GlyphsImport, BothGenerationsGiveTheSameFont) {
  Result<Font> two = load_glyphs_file(fixtures + "Pair2.glyphs");
  Result<Font> three = load_glyphs_file(fixtures + "Pair3.glyphs");
  // Both results must be good before the arrows below reach into them.
  ASSERT_TRUE(two.ok() && three.ok());
  EXPECT_EQ(two->info, three->info);
  EXPECT_EQ(two->axes, three->axes);
  EXPECT_EQ(two->masters, three->masters);
  EXPECT_EQ(two->instances, three->instances);
  EXPECT_EQ(two->glyphs, three->glyphs);
  EXPECT_EQ(two->groups, three->groups);
  EXPECT_EQ(two->features, three->features);
}

TEST(GlyphsImport, TextGivesTheFontOfItsFile) {
  for (const char* name : {"Pair2.glyphs", "Pair3.glyphs"}) {
    SCOPED_TRACE(name);
    Result<Font> file = load_glyphs_file(fixtures + name);
    // Binary mode hands over the file's bytes unchanged, so the text loader sees what the file
    // loader reads.
    std::ifstream in(fixtures + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<Font> bytes = load_glyphs_text(text, fixtures + name);
    ASSERT_TRUE(file.ok() && bytes.ok());
    EXPECT_EQ(bytes->info, file->info);
    EXPECT_EQ(bytes->masters, file->masters);
    EXPECT_EQ(bytes->glyphs, file->glyphs);
  }
  // The family falls back to the stem of the name given; faults are the file's.
  Result<Font> unnamed = load_glyphs_text(v3(""), "dir/Stem Name.glyphs");
  ASSERT_TRUE(unnamed.ok()) << unnamed.message();
  EXPECT_EQ(unnamed->info.family, "Stem Name");
  TempFolder tmp;
  // The two sources have different names but must give one message, so this fault cannot depend on
  // the name or on the route taken.
  EXPECT_EQ(load_glyphs_text("{\n.formatVersion = 3;\n}", "x.glyphs").message(),
            load_text(tmp, "{\n.formatVersion = 3;\n}").message());
  EXPECT_FALSE(load_glyphs_text("{ (", "x.glyphs").ok());
}

// A lone master spans no range, so the axis is dropped even though the source gives it a position
// of 400. The instance loses its location with it, since a location may name kept axes only.
TEST(GlyphsImport, OneMasterGivesNoAxisAndEmptyLocations) {
  TempFolder tmp;
  Font f = load_ok(tmp, v3("axes = ({name = Weight; tag = wght;});\n"
                           "fontMaster = ({id = X; name = Solo; axesValues = (400);});\n"
                           "instances = ({name = Solo; axesValues = (400);});\n"));
  EXPECT_TRUE(f.axes.empty());
  ASSERT_EQ(f.masters.size(), 1u);
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.masters[0].name, "Solo");
  EXPECT_TRUE(f.masters[0].location.empty());
  ASSERT_EQ(f.instances.size(), 1u);
  EXPECT_TRUE(f.instances[0].location.empty());
}

TEST(GlyphsImport, SharedWeightDifferentWidthKeepsOnlyWidth) {
  TempFolder tmp;
  Font f = load_ok(tmp, v3("axes = ({name = Weight; tag = wght;}, {name = Width; tag = wdth;});\n"
                           "fontMaster = ({id = N; axesValues = (400, 100);}, {id = C; axesValues = (400, 75);});\n"));
  ASSERT_EQ(f.axes.size(), 1u);
  // The default comes from the first master, N, and so sits at the upper end of 75 to 100. A
  // default need not lie between two masters.
  EXPECT_EQ(f.axes[0], (Axis{"wdth", "Width", 75, 100, 100, {}}));
  EXPECT_EQ(f.masters[0].location, (Location{{"wdth", 100}}));
  EXPECT_EQ(f.masters[1].location, (Location{{"wdth", 75}}));
}

TEST(GlyphsImport, BraceLayerOnADroppedAxisIsIgnored) {
  TempFolder tmp;
  // Both masters have width 100, so that axis goes. Layer x gives a width alone and w gives
  // nothing, so neither has a place left. Layers y and z lose their widths of 80 and 90 and both
  // land on weight 500.
  Font f = load_ok(tmp, v3("axes = ({name = Width; tag = wdth;}, {name = Weight; tag = wght;});\n"
                           "fontMaster = ({id = L; axesValues = (100, 300);}, {id = B; axesValues = (100, 700);});\n"
                           "glyphs = ({glyphname = a; layers = (\n"
                           "  {layerId = L; width = 1;},\n"
                           "  {associatedMasterId = L; layerId = x; attr = {coordinates = (80);}; width = 2;},\n"
                           "  {associatedMasterId = L; layerId = y; attr = {coordinates = (80, 500);}; width = 3;},\n"
                           "  {associatedMasterId = L; layerId = z; attr = {coordinates = (90, 500);}; width = 4;},\n"
                           "  {associatedMasterId = L; layerId = w; attr = {coordinates = ();}; width = 5;}\n"
                           ");});\n"));
  ASSERT_EQ(f.glyphs.size(), 1u);
  // Two layers at the same kept location: the later one wins.
  EXPECT_EQ(layer_keys(f.glyphs[0]), (std::vector<std::string>{"m01", "m02", "{wght=500}"}));
  EXPECT_EQ(f.glyphs[0].layers.at("{wght=500}").width, 4);
  // B has no layer in the source, so it gets an empty one at 0.6 of the em.
  EXPECT_EQ(f.glyphs[0].layers.at("m02").width, 600);
}

TEST(GlyphsImport, DefaultMasterByOriginParameterAmongManyMasters) {
  // Eleven masters take the numbering to two digits. The weights run from 100 to 1100, so the
  // default value alone tells which master was picked.
  std::string masters;
  for (int i = 1; i <= 11; ++i) {
    masters += "{id = F" + std::to_string(i) + "; name = N" + std::to_string(i) + "; axesValues = (" +
               std::to_string(100 * i) + ");},";
  }
  // Drops the comma after the last master.
  masters.pop_back();
  TempFolder tmp;
  for (const char* origin : {"F10", "N10"}) {  // by id, or by name as older files do
    SCOPED_TRACE(origin);
    Font f = load_ok(tmp, v3("axes = ({name = Weight; tag = wght;});\n"
                             "customParameters = ({name = \"Variable Font Origin\"; value = " +
                             std::string(origin) + ";});\nfontMaster = (" + masters + ");\n"));
    ASSERT_EQ(f.masters.size(), 11u);
    // The tenth master moves to the front and the first nine shift down by one. The eleventh stays
    // where it was, and the ids still tell the file order.
    EXPECT_EQ(f.masters[0].id, "m10");
    EXPECT_EQ(f.masters[1].id, "m01");
    EXPECT_EQ(f.masters[10].id, "m11");
    EXPECT_EQ(f.axes.at(0).default_value, 1000);
  }
  // An origin that names no master leaves the first in front.
  Font f = load_ok(tmp, v3("axes = ({name = Weight; tag = wght;});\n"
                           "customParameters = ({name = \"Variable Font Origin\"; value = nope;});\n"
                           "fontMaster = (" + masters + ");\n"));
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.axes.at(0).default_value, 100);
}

TEST(GlyphsImport, MetricDefaultsFollowTheEmSize) {
  TempFolder tmp;
  Font f = load_ok(tmp, v3("unitsPerEm = 2048;\nglyphs = ({glyphname = a; layers = ();});\n"));
  // The body's 2048 comes before the wrapper's 1000 and is the one read. The defaults are not
  // rounded: the ascender is 1638.4 and the width of the empty layer 1228.8.
  const Master& m = f.masters.at(0);
  EXPECT_DOUBLE_EQ(m.ascender, 0.8 * 2048);
  EXPECT_DOUBLE_EQ(m.descender, -0.2 * 2048);
  EXPECT_DOUBLE_EQ(m.x_height, 0.5 * 2048);
  EXPECT_DOUBLE_EQ(m.cap_height, 0.7 * 2048);
  EXPECT_DOUBLE_EQ(f.glyphs.at(0).layers.at("m01").width, 0.6 * 2048);
}

TEST(GlyphsImport, FilteredMetricCountsOnlyWithoutAPlainOne) {
  TempFolder tmp;
  // Values match metrics by position. The filtered x-height of 400 comes first but gives way to
  // the plain 510, while the cap height has just a filtered entry, so its 690 is used. The
  // descender is not listed at all and keeps the default for its em.
  Font f = load_ok(
      tmp, v3("metrics = ({type = \"x-height\"; filter = \"case == 3\";}, {type = \"x-height\";},\n"
              "  {type = \"cap height\"; filter = \"category == letter\";}, {type = \"italic angle\";},\n"
              "  {type = ascender;});\n"
              "fontMaster = ({id = A; metricValues = ({pos = 400;}, {pos = 510;}, {pos = 690;}, {pos = 12;}, {});});\n"));
  const Master& m = f.masters.at(0);
  EXPECT_EQ(m.x_height, 510);
  EXPECT_EQ(m.cap_height, 690);
  EXPECT_EQ(m.italic_angle, 12);
  EXPECT_EQ(m.ascender, 0);  // a value without a position sits on the baseline
  EXPECT_EQ(m.descender, -200);
}

TEST(GlyphsImport, VendorIdTrimmedToFourCharacters) {
  struct Case {
    const char* value;
    const char* vendor;
  };
  // Spaces are trimmed before the cut, so " ABCDE " gives ABCD and not ABC with a space in front.
  // Nothing left means NONE. The expected "\xC3\x84" stands in a literal of its own because the B
  // after it would otherwise be read as another hexadecimal digit.
  const Case cases[] = {
      {"\" ABCDE \"", "ABCD"}, {"\"   \"", "NONE"}, {"XY", "XY"},
      {"\"\\U00C4BCDE\"", "\xC3\x84" "BCD"},  // four characters, five bytes
      {"\"\"", "NONE"},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Font f = load_ok(tmp, v3("customParameters = ({name = vendorID; value = " + std::string(c.value) + ";});\n"));
    EXPECT_EQ(f.info.vendor_id, c.vendor);
  }
}

TEST(GlyphsImport, FamilyFromTheFileOrFolderNameWhenMissing) {
  TempFolder tmp;
  // Just the last extension is removed, so the ".v1" stays in the family name.
  EXPECT_EQ(load_ok(tmp, v3(""), "My Font.v1.glyphs").info.family, "My Font.v1");
  EXPECT_EQ(load_ok(tmp, v3("familyName = \"\";\n"), "Other.glyphs").info.family, "Other");
  // The value listed first is the one expected, even with an entry for the default language after
  // it.
  EXPECT_EQ(load_ok(tmp, v3("properties = ({key = familyNames; values = ({language = DEU; value = Deutsch;}, "
                            "{language = dflt; value = Default;});});\n"))
                .info.family,
            "Deutsch");
  tmp.write("Pkg.glyphspackage/fontinfo.plist", v3(""));
  // A path ending in a slash has an empty file name in std::filesystem, so the folder's name has
  // to be found without relying on that.
  for (std::string path : {"Pkg.glyphspackage", "Pkg.glyphspackage/"}) {
    SCOPED_TRACE(path);
    Result<Font> r = load_glyphs_file(tmp.path() / path);
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(r->info.family, "Pkg");
  }
  // A file name may hold any bytes, but the family must be valid UTF-8. The lone 0xFF becomes the
  // replacement character U+FFFD, which takes three bytes.
  EXPECT_EQ(load_ok(tmp, v3(""), "\xFF" "x.glyphs").info.family, "\xEF\xBF\xBD" "x");
}

TEST(GlyphsImport, VersionNumbersKeptIn16Bits) {
  struct Case {
    const char* major;
    const char* minor;
    std::uint16_t want_major;
    std::uint16_t want_minor;
  };
  // The two halves treat overflow differently. The major number is held to the range, so -3 gives
  // 0 and 70000 gives 65535; the minor wraps modulo 65536, so 65537 gives 1 and -1 gives 65535.
  const Case cases[] = {
      {"3", "12", 3, 12}, {"-3", "0", 0, 0}, {"70000", "65537", 65535, 1}, {"1", "-1", 1, 65535},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.major) + "." + c.minor);
    Font f = load_ok(tmp, v3("versionMajor = " + std::string(c.major) + ";\nversionMinor = " + c.minor + ";\n"));
    EXPECT_EQ(f.info.version_major, c.want_major);
    EXPECT_EQ(f.info.version_minor, c.want_minor);
  }
}

TEST(GlyphsImport, LaterKerningPairOfTheSameNamesWins) {
  TempFolder tmp;
  // "@MMK_L_x" is renamed to the "public.kern1.x" that follows it, so the two entries collide and
  // the later value of 2 stays. The prefix is chosen by the letter L or R alone, which is why
  // "@MMK_L_w" becomes a kern1 group even on the second side. Right-to-left kerning is not taken
  // over.
  Font f = load_ok(tmp, v3("kerningLTR = {A = {\"@MMK_L_x\" = {y = 1;}; \"public.kern1.x\" = {y = 2;};\n"
                           "  z = {\"@MMK_R_w\" = 3; \"@MMK_L_w\" = 4;};};};\n"
                           "kerningRTL = {A = {q = {r = 9;};};};\n"));
  Kerning expected{{"public.kern1.x", {{"y", 2}}}, {"z", {{"public.kern2.w", 3}, {"public.kern1.w", 4}}}};
  EXPECT_EQ(f.masters.at(0).kerning, expected);
}

GlyphsNode gnode(double x, double y, GlyphsNodeType t) { return GlyphsNode{x, y, t}; }

// Dropping the controls leaves the points a contour passes through, including those the conversion
// had to add between two quadratic controls.
std::vector<Point> on_curve_points(const Contour& c) {
  std::vector<Point> out;
  for (const Node& n : c.nodes) {
    if (n.kind != NodeKind::Off) out.push_back({n.x, n.y});
  }
  return out;
}

TEST(LayerFromGlyphs, QuadraticPathsBecomeCubicExactly) {
  constexpr GlyphsNodeType O = GlyphsNodeType::OffCurve;
  constexpr GlyphsNodeType Q = GlyphsNodeType::QCurve;
  constexpr GlyphsNodeType L = GlyphsNodeType::Line;
  constexpr GlyphsNodeType C = GlyphsNodeType::Curve;
  // Parabolic corners cut a third of each corner triangle's 1,250 units off
  // the square of 100: 10,000 − 4 × 1,250 / 3.
  constexpr double rounded_square = 10000.0 - 4 * 1250.0 / 3;
  struct Case {
    const char* what;
    GlyphsPath path;
    double area;
    std::vector<Point> on_curve;
  };
  // Two controls in a row imply an on-curve point midway: (0, 0) and (0, 100) give (0, 50). In the
  // first case the contour starts at (50, 0), the midpoint of the last and first controls. In the
  // second the corner triangles have 2,500 units each, so two thirds of 2,500 are cut off in all.
  // The areas are negative because the points run clockwise.
  const Case cases[] = {
      {"closed, off-curve nodes only: every on-curve point implied",
       {true, {gnode(0, 0, O), gnode(0, 100, O), gnode(100, 100, O), gnode(100, 0, O)}},
       -rounded_square,
       {{50, 0}, {0, 50}, {50, 100}, {100, 50}}},
      {"a run of two controls, the first on-curve node stored last",
       {true, {gnode(0, 100, O), gnode(100, 100, O), gnode(100, 0, Q), gnode(0, 0, L)}},
       -(10000.0 - 2 * 2500.0 / 3),
       {{100, 0}, {0, 0}, {50, 100}}},
      {"cubic and quadratic segments in one path",
       {true, {gnode(0, 50, O), gnode(50, 100, O), gnode(100, 100, C), gnode(100, 0, O), gnode(0, 0, Q)}},
       0.0,  // checked against the cubic's own area below
       {{100, 100}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlyphsLayer gl;
    gl.shapes.emplace_back(c.path);
    Layer l = layer_from_glyphs(gl);
    ASSERT_EQ(l.contours.size(), 1u);
    EXPECT_TRUE(l.contours[0].closed);
    // A closed contour has no Move node; its first node carries the kind of the segment that
    // closes it.
    for (const Node& n : l.contours[0].nodes) EXPECT_FALSE(n.kind == NodeKind::Move);
    EXPECT_EQ(on_curve_points(l.contours[0]), c.on_curve);
    double area = path_signed_area(layer_path(l));
    if (c.area != 0.0) {
      EXPECT_NEAR(area, c.area, 1e-9);
    } else {
      // The same outline drawn from (0, 0) instead of (100, 100). Where a closed outline starts
      // does not affect its area, so the two can be compared.
      OutlinePath want;
      want.move_to({0, 0});
      want.cubic_to({0, 50}, {50, 100}, {100, 100});
      want.quad_to({100, 0}, {0, 0});
      want.close();
      EXPECT_NEAR(area, path_signed_area(want), 1e-9);
    }
  }
  // An open path keeps its ends; one that starts off-curve draws nothing.
  GlyphsLayer open;
  open.shapes.emplace_back(GlyphsPath{false, {gnode(0, 0, L), gnode(0, 100, O), gnode(100, 100, O), gnode(100, 0, Q)}});
  open.shapes.emplace_back(GlyphsPath{false, {gnode(0, 100, O), gnode(100, 0, Q)}});
  Layer l = layer_from_glyphs(open);
  // One contour from two shapes: the second has no on-curve point to start from and, being open,
  // cannot borrow one from its end.
  ASSERT_EQ(l.contours.size(), 1u);
  EXPECT_FALSE(l.contours[0].closed);
  EXPECT_EQ(l.contours[0].nodes.front(), node(0, 0, NodeKind::Move));
  EXPECT_EQ(on_curve_points(l.contours[0]), (std::vector<Point>{{0, 0}, {50, 100}, {100, 0}}));
}

TEST(GlyphsImport, GlyphOrderParameterLeadsThenFileOrder) {
  TempFolder tmp;
  // The name "gone" has no glyph and is passed over, and the second c changes nothing. So c and a
  // lead, and b and d follow in file order.
  const std::string parameter = "customParameters = ({name = glyphOrder; value = (c, gone, a, c);});\n";
  const std::string glyphs = "glyphs = ({glyphname = b;}, {glyphname = a;}, {glyphname = c;}, {glyphname = d;});\n";
  std::vector<std::string> want{"c", "a", "b", "d"};
  auto names_of = [](const Font& f) {
    std::vector<std::string> names;
    for (const Glyph& g : f.glyphs) names.push_back(g.name);
    return names;
  };
  EXPECT_EQ(names_of(load_ok(tmp, v3(parameter + glyphs))), want);
  // The same content without a format version goes through the reader for the older generation,
  // which must honour the parameter too.
  EXPECT_EQ(names_of(load_ok(tmp, "{\n" + parameter + glyphs + "unitsPerEm = 1000;\nfontMaster = ({id = A;});\n}\n",
                             "Two.glyphs")),
            want);
  // In a package the parameter leads order.plist.
  tmp.write("P.glyphspackage/fontinfo.plist", v3("customParameters = ({name = glyphOrder; value = (b);});\n"));
  for (const char* g : {"a", "b", "z"}) {
    tmp.write(std::string("P.glyphspackage/glyphs/") + g + ".glyph", std::string("{glyphname = ") + g + ";}");
  }
  tmp.write("P.glyphspackage/order.plist", "(z, b)");
  Result<Font> r = load_glyphs_file(tmp.path() / "P.glyphspackage");
  ASSERT_TRUE(r.ok()) << r.message();
  // The parameter puts b first, order.plist then adds z, and a, named in neither, comes last.
  EXPECT_EQ(names_of(*r), (std::vector<std::string>{"b", "z", "a"}));
  // A disabled parameter counts for nothing.
  const std::string disabled = "customParameters = ({disabled = 1; name = glyphOrder; value = (c);});\n";
  EXPECT_EQ(names_of(load_ok(tmp, v3(disabled + glyphs))), (std::vector<std::string>{"b", "a", "c", "d"}));
}

TEST(GlyphsImport, GlyphOrderAndRepeatedGlyphs) {
  TempFolder tmp;
  // The first b is kept with its code point 98, and the later one is dropped whole instead of
  // being merged. The entry without a name gives no glyph.
  Font f = load_ok(tmp, v3("glyphs = ({glyphname = b; unicode = 98;}, {glyphname = a;},\n"
                           "  {glyphname = b; unicode = 99;}, {unicode = 100;});\n"));
  ASSERT_EQ(f.glyphs.size(), 2u);
  EXPECT_EQ(f.glyphs[0].name, "b");
  EXPECT_EQ(f.glyphs[0].unicodes, (std::vector<std::uint32_t>{98}));
  EXPECT_EQ(f.glyphs[1].name, "a");
}

TEST(GlyphsImport, FailuresGiveOneMessage) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"{\n.formatVersion = 3;\nunitsPerEm = 1000;\nfontMaster = ();\n}", "glyphs_no_master"},
      {"{\nunitsPerEm = 1000;\n}", "glyphs_no_master"},
      {"{\nfontMaster = ({id = A;});\n}", "glyphs_no_upem"},
      {"{\nunitsPerEm = 0;\nfontMaster = ({id = A;});\n}", "glyphs_invalid_upem"},
      {"{\nunitsPerEm = 65536;\nfontMaster = ({id = A;});\n}", "glyphs_invalid_upem"},
      {"{\nunitsPerEm = 999.5;\nfontMaster = ({id = A;});\n}", "glyphs_invalid_upem"},
      {"{\nunitsPerEm = (1000);\nfontMaster = ({id = A;});\n}", "glyphs_invalid_upem"},
      {"(a, b)", "glyphs_top_not_dict"},
      {"{\nunitsPerEm = 1000;\nglyphs = (\n{glyphname = a\n}\n);\n}",
       "plist_fault(plist_unexpected('}', plist_semicolon_after_value), 5, 1)"},
  };
  TempFolder tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Font> r = load_text(tmp, c.text);
    ASSERT_FALSE(r.ok());
    // The outline spells a message as its identifier and arguments, so these checks do not depend
    // on its wording.
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
  // A file that cannot be read says why, as the other formats do: a missing
  // file, a pipe (refused at once, never waited for), a device, a path
  // that names a file as a folder.
  std::filesystem::path missing = tmp.path() / "missing.glyphs";
  std::filesystem::path fifo = tmp.path() / "pipe.glyphs";
  // Opening a pipe to read normally waits for a writer, and none ever comes here. A loader that
  // did not look at the kind of file first would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::path file = tmp.path() / "file.glyphs";
  std::ofstream(file) << "{\nunitsPerEm = 1000;\n}";
  // The device /dev/zero never ends, so reading it to the end would not return. The last path has
  // a slash after a regular file, which the system refuses because that asks for a folder.
  const std::pair<std::string, std::string> unreadable[] = {
      {missing.string(), "system_missing"},
      {fifo.string(), "not_a_regular_file"},
      {"/dev/zero", "not_a_regular_file"},
      {file.string() + "/", "system_not_a_folder"},
  };
  for (const auto& [path, why] : unreadable) {
    SCOPED_TRACE(path);
    Result<Font> r = load_glyphs_file(path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), why);
  }
}

TEST(GlyphsImport, PackageFaultsNameTheMember) {
  TempFolder tmp;
  std::filesystem::path empty = tmp.path() / "Empty.glyphspackage";
  std::filesystem::create_directories(empty);
  Result<Font> r = load_glyphs_file(empty);
  ASSERT_FALSE(r.ok());
  // With no fontinfo.plist there is no member to blame, so the message names the package itself.
  EXPECT_EQ(message_outline(r.message()), "glyphs_not_package(" + empty.string() + ")");

  struct Case {
    const char* member;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"glyphs/a.glyph", "{\nglyphname = a;\nlayers = (\n",
       "glyphs/a.glyph : plist_fault(plist_end_expected(')'), 4, 1)"},
      {"glyphs/b.glyph", "(b)", "glyphs/b.glyph : glyphs_top_not_dict"},
      {"order.plist", "(a,", "order.plist : plist_fault(plist_end_expected(')'), 1, 4)"},
      {"fontinfo.plist", "{\nfontMaster = ({id = A;});\n}", "fontinfo.plist : glyphs_no_upem"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    // Each case gets a folder of its own, so a broken member from one case cannot spoil the next.
    std::string name = "P" + std::to_string(n++) + ".glyphspackage";
    // Written first so that the package is complete apart from the member under test. In the last
    // case that member is fontinfo.plist itself, and the next write has to replace this one.
    tmp.write(name + "/fontinfo.plist", v3(""));
    tmp.write(name + "/" + c.member, c.text);
    Result<Font> bad = load_glyphs_file(tmp.path() / name);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(message_outline(bad.message()), c.message);
  }
  // A member that cannot be read is named with the reason.
  tmp.write("Piped.glyphspackage/fontinfo.plist", v3(""));
  const std::filesystem::path order = tmp.path() / "Piped.glyphspackage" / "order.plist";
  ASSERT_EQ(::mkfifo(order.c_str(), 0600), 0);
  Result<Font> piped = load_glyphs_file(tmp.path() / "Piped.glyphspackage");
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(message_outline(piped.message()), "glyphs_read_failed(" + order.string() + ", not_a_regular_file)");
}

TEST(GlyphsImport, PackageGlyphsFollowTheOrderThenTheirFileNames) {
  TempFolder tmp;
  tmp.write("P.glyphspackage/fontinfo.plist", v3(""));
  tmp.write("P.glyphspackage/glyphs/z.glyph", "{glyphname = z;}");
  tmp.write("P.glyphspackage/glyphs/b.glyph", "{glyphname = b;}");
  tmp.write("P.glyphspackage/glyphs/a.glyph", "{glyphname = a;}");
  tmp.write("P.glyphspackage/glyphs/notes.txt", "not a glyph");
  // The repeated z counts once and "gone" is skipped. The rest follow by file name, so a comes
  // before b although b was written first, and notes.txt is left out for its extension.
  tmp.write("P.glyphspackage/order.plist", "(z, gone, z)");
  tmp.write("P.glyphspackage/UIState.plist", "this is never read");
  Result<Font> r = load_glyphs_file(tmp.path() / "P.glyphspackage");
  ASSERT_TRUE(r.ok()) << r.message();
  std::vector<std::string> names;
  for (const Glyph& g : r->glyphs) names.push_back(g.name);
  EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "b"}));
}

// Numbers past what the later steps can bear refuse the whole file,
// naming the glyph, as the other readers do.
TEST(LoadGlyphsText, RefusesHostileNumbersNamingTheGlyph) {
  // The layer text has to end its own entries with semicolons, as the closing braces come right
  // after it.
  auto with_layer = [](const std::string& layer) {
    return v3("glyphs = ({glyphname = a; layers = ({layerId = A; " + layer + "});});\n");
  };
  struct Case {
    std::string text;
    std::string fault;  // empty: read
  };
  // The limit is inclusive: 1000000 and -1000000 are read, while 1e308, still a finite double, is
  // refused. Coordinates and advance widths are checked separately, and the message says which one
  // went over.
  const Case cases[] = {
      {with_layer("width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(1e308,0,l),(0,9,l));});"),
       "bound_glyph(a, bound_exceeded(bound_coordinate, 1e+308, 1000000))"},
      {with_layer("width = 1e300;"), "bound_glyph(a, bound_exceeded(bound_advance, 1e+300, 1000000))"},
      {with_layer("width = 500; shapes = ({closed = 1; nodes = ((0,0,l),(1000000,0,l),(0,-1000000,l));});"), ""},
  };
  for (const Case& c : cases) {
    Result<Font> r = load_glyphs_text(c.text, "x.glyphs");
    if (c.fault.empty()) {
      EXPECT_TRUE(r.ok()) << r.message();
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(message_outline(r.message()), c.fault);
    }
  }
}

}  // namespace
}  // namespace glyphs_import_test
}  // namespace tv

namespace tv {
namespace glyphs_import_test {
namespace {

std::vector<std::string> glyph_names(const Font& f) {
  std::vector<std::string> out;
  for (const Glyph& g : f.glyphs) out.push_back(g.name);
  return out;
}

// The reference points into f, so the font must be kept in a variable; one taken from a temporary
// would dangle. A missing name is reported, and the first glyph stands in for it.
const Glyph& named(const Font& f, const std::string& name) {
  std::optional<std::size_t> i = glyph_index_by_name(f, name);
  EXPECT_TRUE(i.has_value()) << name;
  return f.glyphs.at(i.value_or(0));
}

// Alternate layers become glyphs of their own, substituted by rules over
// the ranges between a glyph's crossovers, as the designer's build makes
// them; those no rule of the first axis can show are left out.
TEST(GlyphsImport, AlternateLayersBecomeGlyphsAndRules) {
  TempFolder tmp;
  // A contour to tell a drawn layer from an empty one; its shape plays no part in the checks.
  const std::string rect = "shapes = ({closed = 1; nodes = ((0,0,l),(10,0,l),(10,10,l));});";
  Font f = load_ok(
      tmp, v3("axes = ({name = Weight; tag = wght;});\n"
              "fontMaster = ({id = L; axesValues = (100);}, {id = B; axesValues = (900);});\n"
              "kerningLTR = {L = {a = {x = -30;}; \"@MMK_L_ex\" = {x = -5;};};};\n"
              "glyphs = (\n"
              "{glyphname = a; layers = ({layerId = L; width = 1;}, {layerId = B; width = 2;},\n"
              "  {associatedMasterId = L; layerId = a1; name = \"]500]\"; attr = {axisRules = ({max = 500;});};"
              " width = 11;});},\n"
              "{glyphname = x; kernRight = ex; layers = ({layerId = L; width = 3;}, {layerId = B; width = 4;},\n"
              "  {associatedMasterId = L; layerId = x1; name = \"[300]\"; attr = {axisRules = ({min = 300;});}; width = 13;"
              " " + rect + "},\n"
              "  {associatedMasterId = B; layerId = x2; name = \"[300]\"; attr = {axisRules = ({min = 300;});}; width = 14;"
              " " + rect + "},\n"
              // An empty rule on a later axis holds nothing there.
              "  {associatedMasterId = B; layerId = x3; name = \"[600]\"; attr = {axisRules = ({min = 600;}, {});}; width = 15;},\n"
              // Open on both sides, bounded on both, outside the axis, on a
              // later axis, unnamed, a background: left out.
              "  {associatedMasterId = B; layerId = x4; name = \"[100]\"; attr = {axisRules = ({min = 100;});};},\n"
              "  {associatedMasterId = B; layerId = x5; name = \"[2]\"; attr = {axisRules = ({min = 200; max = 400;});};},\n"
              "  {associatedMasterId = B; layerId = x6; name = \"[3]\"; attr = {axisRules = ({min = 950;});};},\n"
              "  {associatedMasterId = B; layerId = x7; name = \"[4]\"; attr = {axisRules = ({min = 400;}, {min = 5;});};},\n"
              "  {associatedMasterId = B; layerId = x8; attr = {axisRules = ({min = 700;});};},\n"
              "  {associatedMasterId = B; layerId = x9; name = \"[800].background\"; attr = {axisRules = ({min = 800;});};}\n"
              ");},\n"
              "{glyphname = y; layers = ({layerId = L; width = 5; shapes = ({ref = x;});}, {layerId = B; width = 6;},\n"
              "  {associatedMasterId = B; layerId = y1; name = \"[300]\"; attr = {axisRules = ({min = 300;});}; width = 16;"
              " shapes = ({ref = x;}, {ref = a;});});},\n"
              "{glyphname = n; export = 0; layers = ({layerId = L;}, {layerId = B;},\n"
              "  {associatedMasterId = B; layerId = n1; name = \"[300]\"; attr = {axisRules = ({min = 300;});};});}\n"
              ");\n"));
  // Alternates follow the source's glyphs, in the order of the glyphs they come from. A lower
  // bound gives BRACKET, and an upper bound, as in "]500]", gives REV_BRACKET. Glyph n is not
  // exported and gets no alternate.
  EXPECT_EQ(glyph_names(f), (std::vector<std::string>{"a", "x", "y", "n", "a.REV_BRACKET.500", "x.BRACKET.300",
                                                       "x.BRACKET.600", "y.BRACKET.300"}));
  // Crossovers cut the axis for one glyph at a time. x has two, so its first alternate holds from
  // 300 to 600 and its second from 600 to 900; y has just one, and its alternate runs to the end
  // of the axis. The rule for a starts at the axis minimum. Rules are ordered by range, not by
  // glyph.
  const std::vector<Rule> rules{
      {"BRACKET.100.500", "wght", 100, 500, {{"a", "a.REV_BRACKET.500"}}},
      {"BRACKET.300.600", "wght", 300, 600, {{"x", "x.BRACKET.300"}}},
      {"BRACKET.300.900", "wght", 300, 900, {{"y", "y.BRACKET.300"}}},
      {"BRACKET.600.900", "wght", 600, 900, {{"x", "x.BRACKET.600"}}},
  };
  EXPECT_EQ(f.rules, rules);
  // A master without an alternate layer lends its own.
  const Glyph& rev = named(f, "a.REV_BRACKET.500");
  EXPECT_TRUE(rev.export_);
  EXPECT_TRUE(rev.unicodes.empty());
  EXPECT_EQ(rev.layers.at("m01").width, 11);
  // The alternate was drawn for the light master alone, so the bold layer is a's own, with width
  // 2.
  EXPECT_EQ(rev.layers.at("m02").width, 2);
  EXPECT_EQ(named(f, "x.BRACKET.300").layers.at("m01").width, 13);
  EXPECT_EQ(named(f, "x.BRACKET.300").layers.at("m02").width, 14);
  EXPECT_EQ(named(f, "x.BRACKET.300").layers.at("m02").contours.size(), 1u);
  // The gap is filled from x itself, with width 3, and not from the alternate at 300, whose light
  // layer has width 13.
  EXPECT_EQ(named(f, "x.BRACKET.600").layers.at("m01").width, 3);
  EXPECT_EQ(named(f, "x.BRACKET.600").layers.at("m02").width, 15);
  // Components of an alternate of the same range are swapped for it.
  const Layer& y = named(f, "y.BRACKET.300").layers.at("m02");
  ASSERT_EQ(y.components.size(), 2u);
  EXPECT_EQ(y.components[0].base, "x.BRACKET.300");
  // The alternate of a belongs to another range, below 500, so this component keeps pointing at a.
  EXPECT_EQ(y.components[1].base, "a");
  // The light layer is borrowed from y, but its component is swapped all the same. Otherwise the
  // two masters would refer to different glyphs and could not be interpolated.
  EXPECT_EQ(named(f, "y.BRACKET.300").layers.at("m01").components.at(0).base, "x.BRACKET.300");
  // Alternates kern as their glyph does.
  EXPECT_EQ(f.masters[0].kerning.at("a").at("x.BRACKET.300"), -30);
  EXPECT_EQ(f.masters[0].kerning.at("a.REV_BRACKET.500").at("x"), -30);
  // The right side of a glyph is the first side of a pair, so kernRight puts x and both its
  // alternates into a kern1 group.
  EXPECT_EQ(f.groups.at("public.kern1.ex"),
            (std::vector<std::string>{"x", "x.BRACKET.300", "x.BRACKET.600"}));
}

// A mark made of marks takes the anchors of the one nearest the origin, even
// when it is not the first (glyphsLib gives "_bottom" and "bottom" here).
TEST(GlyphsImport, AMarkOfMarksTakesTheAnchorsOfTheNearestToTheOrigin) {
  TempFolder tmp;
  // Neither component is shifted, so it is the marks' own positions that decide. The acute sits at
  // 500 and above, the dot between -100 and -50. Taking the first component would give "_top" and
  // "top" instead.
  Font f = load_ok(
      tmp, v3("glyphs = (\n"
              "{glyphname = acutecomb; layers = ({layerId = A; width = 0; anchors = ({name = _top; pos = (100,500);},"
              " {name = top; pos = (100,700);}); shapes = ({closed = 1; nodes = ((80,500,l),(120,500,l),(120,600,l));});});},\n"
              "{glyphname = dotbelowcomb; layers = ({layerId = A; width = 0; anchors = ({name = _bottom; pos = (100,0);},"
              " {name = bottom; pos = (100,-200);}); shapes = ({closed = 1; nodes = ((80,-100,l),(120,-100,l),(120,-50,l));});});},\n"
              "{glyphname = acutecomb_dotbelowcomb; layers = ({layerId = A; width = 0;"
              " shapes = ({ref = acutecomb;}, {ref = dotbelowcomb;});});}\n"
              ");\n"));
  // Tuples reduce each anchor to its name and position, and comparing the whole list also shows
  // that no anchor of the acute came along.
  std::vector<std::tuple<std::string, double, double>> anchors;
  for (const Anchor& a : named(f, "acutecomb_dotbelowcomb").layers.at("m01").anchors) anchors.emplace_back(a.name, a.x, a.y);
  EXPECT_EQ(anchors, (std::vector<std::tuple<std::string, double, double>>{{"_bottom", 100, 0}, {"bottom", 100, -200}}));
}

// A crossover between whole units is kept in the alternate's name, as the
// designer's build names it, and the rule swaps in that glyph.
TEST(GlyphsImport, AlternateLayerAtAFractionalCrossover) {
  TempFolder tmp;
  Font f = load_ok(
      tmp, v3("axes = ({name = Weight; tag = wght;});\n"
              "fontMaster = ({id = L; axesValues = (100);}, {id = B; axesValues = (900);});\n"
              "glyphs = ({glyphname = x; layers = ({layerId = L; width = 3;}, {layerId = B; width = 4;},\n"
              "  {associatedMasterId = B; layerId = x1; name = \"[300.5]\"; attr = {axisRules = ({min = 300.5;});};"
              " width = 15;});});\n"));
  // Cutting the crossover to 300 would give this glyph the name of an alternate at exactly 300, so
  // two different layers could claim one name.
  EXPECT_EQ(glyph_names(f), (std::vector<std::string>{"x", "x.BRACKET.300.5"}));
  ASSERT_EQ(f.rules.size(), 1u);
  EXPECT_EQ(f.rules[0].subs, (std::vector<std::pair<std::string, std::string>>{{"x", "x.BRACKET.300.5"}}));
}

TEST(GlyphsImport, AlternateLayersOfGlyphs2ByTheirNames) {
  TempFolder tmp;
  // The older generation has no axis rules, so the crossover is read from the layer's name, with
  // text around it and spaces inside the brackets allowed. "[x]" holds no number, and braces mark
  // an intermediate layer, so neither makes an alternate.
  Font f = load_ok(tmp, "{\nunitsPerEm = 1000;\n"
                        "fontMaster = ({id = L; weightValue = 100;}, {id = B; weightValue = 900;});\n"
                        "glyphs = ({glyphname = x; layers = ({layerId = L; width = 3;}, {layerId = B; width = 4;},\n"
                        "  {associatedMasterId = L; layerId = x1; name = \"Light [ 300 ] alt\"; width = 13;},\n"
                        "  {associatedMasterId = B; layerId = x2; name = \"Bold ]700]\"; width = 14;},\n"
                        "  {associatedMasterId = B; layerId = x3; name = \"Bold [x]\"; width = 15;},\n"
                        "  {associatedMasterId = B; layerId = x4; name = \"Bold {500}\"; width = 16;}\n"
                        ");});\n}\n");
  EXPECT_EQ(glyph_names(f), (std::vector<std::string>{"x", "x.BRACKET.300", "x.REV_BRACKET.700"}));
  ASSERT_EQ(f.rules.size(), 2u);
  // An upper bound reaches down to the axis minimum of 100, a lower bound up to the maximum of
  // 900. The two ranges overlap between 300 and 700, and neither is shortened for the other.
  EXPECT_EQ(f.rules[0], (Rule{"BRACKET.100.700", "wght", 100, 700, {{"x", "x.REV_BRACKET.700"}}}));
  EXPECT_EQ(f.rules[1], (Rule{"BRACKET.300.900", "wght", 300, 900, {{"x", "x.BRACKET.300"}}}));
  EXPECT_EQ(named(f, "x.BRACKET.300").layers.at("m01").width, 13);
  EXPECT_EQ(named(f, "x.REV_BRACKET.700").layers.at("m02").width, 14);
}

// Number values reach each master; "Propagate Anchors" 0 keeps composites
// without their components' anchors.
TEST(GlyphsImport, NumberValuesAndAnchorPropagationSetting) {
  TempFolder tmp;
  const std::string glyphs =
      "glyphs = ({glyphname = a; layers = ({layerId = A; anchors = ({name = top; pos = (1,2);});});},\n"
      "          {glyphname = b; layers = ({layerId = A; shapes = ({ref = a;});});});\n";
  // The quoted "0.0" must count as zero just as a bare 0 does. The empty string stands for leaving
  // the parameter out, which keeps propagation on.
  for (const char* value : {"0", "1", "\"0.0\"", ""}) {
    SCOPED_TRACE(value);
    const std::string parameter =
        *value ? "customParameters = ({name = \"Propagate Anchors\"; value = " + std::string(value) + ";});\n" : "";
    // Values belong to names by position. "drop" is named twice, and its first value of 20 stays
    // while the 99 is ignored.
    Font f = load_ok(tmp, v3(parameter + glyphs + "numbers = ({name = drop;}, {name = rise;}, {name = drop;});\n"
                             "fontMaster = ({id = A; numberValues = (20, -5.5, 99);});\n"));
    const bool off = std::string(value) == "0" || std::string(value) == "\"0.0\"";
    // b has no anchors of its own, so its count is 1 when a's "top" is passed on through the
    // component and 0 when the setting holds it back.
    EXPECT_EQ(named(f, "b").layers.at("m01").anchors.size(), off ? 0u : 1u);
    EXPECT_EQ(f.masters[0].numbers, (std::map<std::string, double>{{"drop", 20}, {"rise", -5.5}}));
  }
}

}  // namespace
}  // namespace glyphs_import_test
}  // namespace tv
