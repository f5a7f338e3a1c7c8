/*
 * Parses short hand-written sources with parse_glyphs_text and compares the GlyphsSource that
 * comes back with values worked out by hand. A test sets its fragment into a glyph, master or
 * parameter entry, v2 or v3 wraps that body into a whole file of the wanted format, and parse_ok
 * parses it. Where the two formats spell the same thing differently, one test feeds both spellings
 * and expects the same fields. The tests share these three helpers but no state, so each can run
 * alone and in any order.
 */
#include "core/glyphs/glyphs_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace tv {
namespace glyphs_source_test {
namespace {

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. After a
// failed parse the caller goes on with an empty GlyphsSource, so callers check a size or use at(),
// which throws, before they index.
GlyphsSource parse_ok(const std::string& text) {
  Result<GlyphsSource> r = parse_glyphs_text(text);
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? r.value() : GlyphsSource{};
}

// The body must consist of complete "key = value;" entries, since unitsPerEm follows it directly.
// The text states no format version, and such a file is read as format 2.
std::string v2(const std::string& body) { return "{\n" + body + "unitsPerEm = 1000;\n}\n"; }
// The same frame with the version stated ahead of the body, so that every key after it is read as
// format 3.
std::string v3(const std::string& body) { return "{\n.formatVersion = 3;\n" + body + "unitsPerEm = 1000;\n}\n"; }

// The six numbers {a, b, c, d, e, f} take a point (x, y) to (ax + cy + e, bx + dy + f). Scale
// comes first, then slant, then angle, and pos is added unchanged at the end. With scale (2,0.5)
// and angle 30: a = 2 cos 30 = sqrt(3), b = 2 sin 30 = 1, c = -0.5 sin 30 = -0.25, d = 0.5 cos 30
// = sqrt(3)/4.
TEST(GlyphsSource, ComponentTransformOfGlyphs3) {
  struct Case {
    const char* shape;
    std::array<double, 6> transform;
  };
  // The sources state angles in degrees, the standard functions take radians.
  const double c20 = std::cos(20 * std::numbers::pi / 180);
  const double s20 = std::sin(20 * std::numbers::pi / 180);
  const double t10 = std::tan(10 * std::numbers::pi / 180);
  const Case cases[] = {
      {"ref = A;", {1, 0, 0, 1, 0, 0}},
      {"ref = A; pos = (30,-40);", {1, 0, 0, 1, 30, -40}},
      // Scaled, then turned: as glyphsLib computes it (0.75175, 0.27362, ...).
      {"ref = A; angle = 20; scale = (0.8,0.8);", {0.8 * c20, 0.8 * s20, -0.8 * s20, 0.8 * c20, 0, 0}},
      {"ref = A; angle = 30; scale = (2,0.5); pos = (5,6);",
       {std::sqrt(3.0), 1, -0.25, std::sqrt(3.0) / 4, 5, 6}},
      {"ref = A; scale = (-1,1);", {-1, 0, 0, 1, 0, 0}},
      // Quarter turns are exact, whatever their sign.
      {"ref = A; angle = 90;", {0, 1, -1, 0, 0, 0}},
      {"ref = A; angle = -270;", {0, 1, -1, 0, 0, 0}},
      {"ref = A; angle = 180; pos = (600,0);", {-1, 0, 0, -1, 600, 0}},
      // A horizontal slant leans the scaled shape before it turns.
      {"ref = A; slant = (10,0);", {1, 0, t10, 1, 0, 0}},
      {"ref = A; slant = (10,0); scale = (2,3);", {2, 0, 3 * t10, 3, 0, 0}},
      {"ref = A; slant = (10,0); angle = 90;", {0, 1, -1, t10, 0, 0}},
  };
  for (const Case& c : cases) {
    // Adds the case's own text to every failure in this round of the loop.
    SCOPED_TRACE(c.shape);
    GlyphsSource s = parse_ok(v3(std::string("glyphs = ({glyphname = B; layers = ({layerId = m; shapes = ({") +
                                 c.shape + "});});});\n"));
    ASSERT_EQ(s.glyphs.size(), 1u);
    // at(0) throws when the layer is missing, and the size check covers the plain [0] indexing
    // that follows.
    ASSERT_EQ(s.glyphs[0].layers.at(0).shapes.size(), 1u);
    // A shape may hold something other than a component. get_if then gives null, which the
    // assertion catches before the pointer is used.
    const auto* comp = std::get_if<GlyphsComponent>(&s.glyphs[0].layers[0].shapes[0]);
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->name, "A");
    // The tolerance leaves room for rounding in the sines and cosines. The index printed with a
    // failure tells which of the six numbers is off.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(comp->transform[i], c.transform[i], 1e-12) << i;
  }
  // Compares exactly, which the table's tolerance cannot do: the cosine of 90 degrees computed in
  // doubles is about 6e-17, which passes as near zero there but is not equal to 0 here.
  GlyphsSource turned = parse_ok(v3("glyphs = ({glyphname = B; layers = ({layerId = m; shapes = ({ref = A; angle = 90;});});});\n"));
  EXPECT_EQ(std::get<GlyphsComponent>(turned.glyphs[0].layers[0].shapes[0]).transform,
            (std::array<double, 6>{0, 1, -1, 0, 0, 0}));
}

TEST(GlyphsSource, Glyphs2DefaultsAndFixedValueSlots) {
  // Without the "Axes" parameter: the classic three axes. Values sit in fixed
  // slots (weight, width, custom) whatever the axes are called.
  GlyphsSource s = parse_ok(v2(
      "fontMaster = ({id = a; weightValue = 300; customValue = 5;}, {id = b;});\n"
      "instances = ({name = I; interpolationWidth = 80;});\n"));
  // Asserted first, because the default axes and values below are those of format 2.
  ASSERT_EQ(s.format_version, 2);
  ASSERT_EQ(s.axes.size(), 3u);
  EXPECT_EQ(s.axes[0].tag, "wght");
  EXPECT_EQ(s.axes[1].tag, "wdth");
  EXPECT_EQ(s.axes[2].tag, "XXXX");
  // Weight and custom are stated; the missing width becomes 100.
  EXPECT_EQ(s.masters[0].axis_values, (std::vector<double>{300, 100, 5}));
  // A master that states nothing gets 100, 100 and 0, so the custom slot has another default than
  // the first two.
  EXPECT_EQ(s.masters[1].axis_values, (std::vector<double>{100, 100, 0}));
  EXPECT_EQ(s.masters[1].metrics, (std::map<std::string, double>{
                                      {"ascender", 800}, {"cap height", 700}, {"x-height", 500}, {"descender", -200}}));
  // Instances fill the same slots with the same defaults: only the width is given, hence 100, 80,
  // 0.
  EXPECT_EQ(s.instances.at(0).axis_values, (std::vector<double>{100, 80, 0}));

  // Names Width before Weight on purpose. The first axis is wdth and still takes weightValue, 75,
  // while wght, the second, takes widthValue, 600. With two axes the third slot is not used.
  GlyphsSource named = parse_ok(v2(
      "customParameters = ({name = Axes; value = ({Name = Width; Tag = wdth;}, {Name = Weight; Tag = wght;});});\n"
      "fontMaster = ({id = a; weightValue = 75; widthValue = 600;});\n"));
  ASSERT_EQ(named.axes.size(), 2u);
  EXPECT_EQ(named.axes[0].tag, "wdth");
  EXPECT_EQ(named.masters[0].axis_values, (std::vector<double>{75, 600}));
}

// An enabled "Master Name" parameter beats the name built from the parts, and a disabled one is
// passed over. Among the parts width stands before weight, a "Regular" weight is not repeated
// beside a custom name, and a master with no parts at all is "Regular".
TEST(GlyphsSource, Glyphs2MasterNames) {
  struct Case {
    const char* master;
    const char* name;
  };
  const Case cases[] = {
      {"", "Regular"},
      {"weight = Bold;", "Bold"},
      {"weight = Light; width = Condensed;", "Condensed Light"},
      {"weight = Regular; custom = \"Regular Text\";", "Regular Text"},
      {"weight = Bold; customParameters = ({name = \"Master Name\"; value = Heavy;});", "Heavy"},
      {"weight = Bold; customParameters = ({disabled = 1; name = \"Master Name\"; value = Heavy;});", "Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.master);
    GlyphsSource s = parse_ok(v2(std::string("fontMaster = ({id = a; ") + c.master + "});\n"));
    EXPECT_EQ(s.masters.at(0).name, c.name);
  }
}

// Format 2 writes hexadecimal, several values in one quoted string; format 3 writes decimal,
// several values in an array. So "0041" and "65" are the same code point. 110000 is skipped
// because the last code point is 10FFFF, and the repeated 65 counts once.
TEST(GlyphsSource, CodePointsOfBothGenerations) {
  struct Case {
    // Chooses the format, and with it the wrapper, for the row.
    bool three;
    const char* value;
    std::set<std::uint32_t> code_points;
  };
  const Case cases[] = {
      {false, "0041", {0x41}},
      {false, "\"0041,00C0\"", {0x41, 0xC0}},
      {false, "1F600", {0x1F600}},
      {false, "\"0041,ZZZZ,110000\"", {0x41}},  // not code points: skipped
      {true, "65", {65}},
      {true, "(65,192,65)", {65, 192}},
      {true, "(65,x)", {65}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string glyph = std::string("glyphs = ({glyphname = a; unicode = ") + c.value + ";});\n";
    GlyphsSource s = parse_ok(c.three ? v3(glyph) : v2(glyph));
    EXPECT_EQ(s.glyphs.at(0).code_points, c.code_points);
  }
}

// One node that cannot be read drops its whole path, not just the node. The parse still succeeds,
// and the glyph and its layer stay, with no shape in them.
TEST(GlyphsSource, UnreadablePathsAreLeftOut) {
  struct Case {
    bool three;
    const char* nodes;
    std::size_t paths;
  };
  const Case cases[] = {
      {false, "\"0 0 LINE\", \"10 0 LINE SMOOTH\", \"5 5 CURVE\"", 1},
      {false, "\"0 0 LINE\", \"10 x LINE\"", 0},
      {false, "\"0 0 LINE\", \"10 0 SPLINE\"", 0},
      {false, "\"0 0 LINE ROUGH\"", 0},
      {false, "\"0 0\"", 0},
      {true, "(0,0,l), (10,0,ls), (5,5,c)", 1},
      {true, "(0,0,l), (10,0,x)", 0},
      {true, "(0,0,l), (10,0)", 0},
      {true, "(0,0,l), oops", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes);
    std::string path = std::string("{closed = 1; nodes = (") + c.nodes + ");}";
    // Format 2 lists the outlines of a layer under "paths", format 3 under "shapes"; both end up
    // in the layer's shapes, so one count serves for both.
    GlyphsSource s = parse_ok(c.three ? v3("glyphs = ({glyphname = a; layers = ({layerId = m; shapes = (" + path +
                                           ");});});\n")
                                      : v2("glyphs = ({glyphname = a; layers = ({layerId = m; paths = (" + path +
                                           ");});});\n"));
    EXPECT_EQ(s.glyphs.at(0).layers.at(0).shapes.size(), c.paths);
  }
}

// Braces are found anywhere in a format 2 layer name, square brackets are not taken for
// coordinates, and one bad number empties the whole list: "{75, x}" gives nothing, not 75. Format
// 3 takes them from attr and ignores the name.
TEST(GlyphsSource, BraceCoordinatesFromTheNameInGlyphs2Only) {
  struct Case {
    bool three;
    const char* layer;
    std::vector<double> coordinates;
  };
  const Case cases[] = {
      {false, "name = \"{75}\";", {75}},
      {false, "name = \"Mid {90.5, 600} copy\";", {90.5, 600}},
      {false, "name = \"[300]\";", {}},
      {false, "name = \"{75, x}\";", {}},
      {false, "name = \"{}\";", {}},
      {true, "name = \"{75}\";", {}},
      {true, "attr = {coordinates = (75, 600);};", {75, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    // The layerId differs from the associatedMasterId, so this is an extra layer of the master and
    // not the master's own.
    std::string glyph =
        std::string("glyphs = ({glyphname = a; layers = ({associatedMasterId = m; layerId = x; ") + c.layer + "});});\n";
    GlyphsSource s = parse_ok(c.three ? v3(glyph) : v2(glyph));
    EXPECT_EQ(s.glyphs.at(0).layers.at(0).coordinates, c.coordinates);
  }
}

TEST(GlyphsSource, PropertiesKeepTheFontsMainValueFirst) {
  GlyphsSource s = parse_ok(v3(
      "familyName = Main;\n"
      "properties = ({key = familyNames; values = ({language = DEU; value = Haupt;});},\n"
      "  {key = vendorID; value = ABCD;}, {key = designerURL; value = \"https://x\";});\n"));
  // The top-level familyName joins the localized names under "dflt", ahead of the German one.
  EXPECT_EQ(s.properties.at("familyNames"), (GlyphsLocalized{{"dflt", "Main"}, {"DEU", "Haupt"}}));
  // A property with one plain value becomes a list with a single "dflt" entry.
  EXPECT_EQ(s.properties.at("designerURL"), (GlyphsLocalized{{"dflt", "https://x"}}));
  // Listed among the properties in the file, but read back from the custom parameters.
  EXPECT_EQ(s.custom_parameters.at("vendorID"), "ABCD");
}


// The default master named by Glyphs 2's "Variation Font Origin" (a
// master's name) as by Glyphs 3's "Variable Font Origin".
TEST(GlyphsSource, EitherOriginParameterNamesTheDefaultMaster) {
  // Bold is the second master, so an index of 1 shows that the name was matched; taking the first
  // master would give 0.
  for (const char* parameter : {"Variable Font Origin", "Variation Font Origin"}) {
    SCOPED_TRACE(parameter);
    GlyphsSource s = parse_ok(v2(std::string("customParameters = ({name = \"") + parameter +
                                 "\"; value = Bold;});\nfontMaster = ({id = L; weight = Light; weightValue = 300;}, "
                                 "{id = B; weight = Bold; weightValue = 700;});\n"));
    ASSERT_EQ(s.masters.size(), 2u);
    EXPECT_EQ(s.default_master, 1u);
  }
}

// A prefix may use a class: the classes come first, as the designer's build
// writes them.
TEST(GlyphsSource, ClassesComeBeforePrefixes) {
  for (bool glyphs3 : {false, true}) {
    // The body lists the class, the prefix and the feature in that order. Only the key that names
    // the feature depends on the format: "tag" in format 3, "name" in format 2.
    const std::string body =
        "classes = ({code = \"A B\"; name = Caps;});\n"
        "featurePrefixes = ({code = \"lookup K { pos @Caps @Caps 50; } K;\"; name = kern;});\n"
        "features = ({code = \"lookup K;\"; " + std::string(glyphs3 ? "tag" : "name") + " = kern;});\n";
    GlyphsSource s = parse_ok(glyphs3 ? v3(body) : v2(body));
    ASSERT_EQ(s.features.size(), 3u);
    // The class and the feature get their feature-file syntax around the stored code, while the
    // prefix is passed on as it is.
    EXPECT_EQ(s.features[0].text, "@Caps = [A B];");
    EXPECT_EQ(s.features[1].text, "lookup K { pos @Caps @Caps 50; } K;");
    EXPECT_EQ(s.features[2].text, "feature kern {\nlookup K;\n} kern;");
  }
}

// The anchor a mark component is attached to, in both generations.
TEST(GlyphsSource, ComponentAnchorOfBothGenerations) {
  const GlyphsSource s2 = parse_ok(v2(
      "glyphs = ({glyphname = x; layers = ({layerId = M; components = ({anchor = topleft; name = psili; "
      "transform = \"{1, 0, 0, 1, 10, 0}\";}, {name = E;});});});\n"));
  const GlyphsSource s3 = parse_ok(v3(
      "glyphs = ({glyphname = x; layers = ({layerId = M; shapes = ({anchor = top_2; pos = (10,0); ref = acute;}, "
      "{ref = E;});});});\n"));
  // Holds pointers so that the sources are not copied. Both literals decay to const char*, which
  // gives the two pairs one type, as the braced list needs.
  for (const auto& [source, anchor] : {std::pair{&s2, "topleft"}, std::pair{&s3, "top_2"}}) {
    ASSERT_EQ(source->glyphs.size(), 1u);
    const std::vector<GlyphsShape>& shapes = source->glyphs[0].layers.at(0).shapes;
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(std::get<GlyphsComponent>(shapes[0]).anchor, anchor);
    // The offset is the fifth number of the transform: format 2 writes it in the matrix string,
    // format 3 as pos.
    EXPECT_EQ(std::get<GlyphsComponent>(shapes[0]).transform[4], 10);
    // A component without an anchor key has an empty name, not an error.
    EXPECT_EQ(std::get<GlyphsComponent>(shapes[1]).anchor, "");
  }
}

// Of a name given twice the exported glyph is kept, wherever it stands.
TEST(GlyphsSource, ARepeatedNameKeepsTheExportedGlyph) {
  struct Case {
    const char* glyphs;
    // The two entries of a case differ in width, so the width tells which of them was kept.
    double width;
    bool exported;
  };
  // Only the first row keeps the second entry, as its first is not exported. When both are
  // exported, or neither is, the earlier one stays.
  const Case cases[] = {
      {"{glyphname = c; export = 0; layers = ({layerId = M; width = 1;});},"
       "{glyphname = c; layers = ({layerId = M; width = 2;});}", 2, true},
      {"{glyphname = c; layers = ({layerId = M; width = 1;});},"
       "{glyphname = c; layers = ({layerId = M; width = 2;});}", 1, true},
      {"{glyphname = c; export = 0; layers = ({layerId = M; width = 1;});},"
       "{glyphname = c; export = 0; layers = ({layerId = M; width = 2;});}", 1, false},
      {"{glyphname = c; layers = ({layerId = M; width = 1;});},"
       "{glyphname = c; export = 0; layers = ({layerId = M; width = 2;});}", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyphs);
    GlyphsSource s = parse_ok(v3(std::string("glyphs = (") + c.glyphs + ");\n"));
    ASSERT_EQ(s.glyphs.size(), 1u);
    // The field ends in an underscore because "export" is a C++ keyword.
    EXPECT_EQ(s.glyphs[0].export_, c.exported);
    EXPECT_EQ(s.glyphs[0].layers.at(0).width, c.width);
  }
}

}  // namespace
}  // namespace glyphs_source_test
}  // namespace tv
