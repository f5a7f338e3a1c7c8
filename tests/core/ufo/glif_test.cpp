#include "core/ufo/glif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "tests/core/ufo/support.h"
#include "core/base/message.h"

namespace tv {
namespace glif_test {
namespace {

using testing::glif;

TEST(ParseGlif, ReadsAFormat2Glyph) {
  Result<UfoGlyph> r = parse_glif(glif("A", R"(
  <advance width="612.5" height="900"/>
  <unicode hex="0041"/>
  <unicode hex="1f600"/>
  <note>
    Première ligne
      seconde
  </note>
  <guideline y="720" name="top"/>
  <anchor x="300" y="-10" name="bottom"/>
  <anchor x="5" y="6"/>
  <outline>
    <contour identifier="c1">
      <point x="0" y="0" type="line" smooth="yes"/>
      <point x="+10.5" y="-2e1"/>
      <point x="20" y="0" type="curve"/>
    </contour>
    <component base="B" xOffset="100"/>
    <component base="C" xScale="2" xyScale="0.5" yxScale="-0.5" yScale="3" xOffset="4" yOffset="5"/>
  </outline>
  <lib><dict><key>k</key><string>v</string></dict></lib>)"));
  ASSERT_TRUE(r.ok()) << r.message();
  const UfoGlyph& g = *r;
  EXPECT_EQ(g.name, "A");
  EXPECT_EQ(g.width, 612.5);
  EXPECT_EQ(g.unicodes, (std::vector<std::uint32_t>{0x41, 0x1F600}));
  EXPECT_EQ(g.note, "Première ligne\nseconde");
  ASSERT_EQ(g.anchors.size(), 2u);
  EXPECT_EQ(g.anchors[0], (UfoAnchor{"bottom", 300, -10}));
  EXPECT_EQ(g.anchors[1].name, std::nullopt);
  ASSERT_EQ(g.contours.size(), 1u);
  const std::vector<UfoPoint>& p = g.contours[0].points;
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].type, UfoPointType::Line);
  EXPECT_TRUE(p[0].smooth);
  EXPECT_EQ(p[1].type, UfoPointType::OffCurve);
  EXPECT_EQ(p[1].x, 10.5);
  EXPECT_EQ(p[1].y, -20.0);
  ASSERT_EQ(g.components.size(), 2u);
  EXPECT_EQ(g.components[0].xform, (Xform{1, 0, 0, 1, 100, 0}));
  EXPECT_EQ(g.components[1].xform, (Xform{2, 0.5, -0.5, 3, 4, 5}));
  EXPECT_EQ(*g.lib.find("k")->string(), "v");
}

TEST(ParseGlif, TurnsFormat1NamedMovePointsIntoAnchors) {
  const char* body = R"(
  <outline>
    <contour><point x="100" y="200" type="move" name="top"/></contour>
    <contour><point x="1" y="2" type="move"/></contour>
    <contour><point x="0" y="0" type="move"/><point x="5" y="5" type="line"/></contour>
  </outline>)";
  Result<UfoGlyph> v1 = parse_glif(glif("a", body, 1));
  ASSERT_TRUE(v1.ok()) << v1.message();
  ASSERT_EQ(v1->anchors.size(), 1u);
  EXPECT_EQ(v1->anchors[0], (UfoAnchor{"top", 100, 200}));
  EXPECT_EQ(v1->contours.size(), 2u);  // an unnamed point stays a contour
  Result<UfoGlyph> v2 = parse_glif(glif("a", body, 2));
  ASSERT_TRUE(v2.ok()) << v2.message();
  EXPECT_TRUE(v2->anchors.empty());
  EXPECT_EQ(v2->contours.size(), 3u);
}

TEST(ParseGlif, RefusesMalformedGlyphsWithTheirPlace) {
  struct Case {
    std::string text;
    const char* message;
  };
  auto point = [](const char* attrs) {
    return glif("a", std::string("<outline><contour>\n<point ") + attrs + "/></contour></outline>");
  };
  const Case cases[] = {
      {point(R"(x="nan" y="0")"), "xml_position(4, 1) : xml_not_finite(x, nan)"},
      {point(R"(x="0" y="inf")"), "xml_not_finite(y, inf)"},
      {point(R"(x="1e999" y="0")"), "xml_not_finite(x"},
      {point(R"(x="12px" y="0")"), "xml_not_finite(x, 12px)"},
      {point(R"(y="0")"), "xml_position(4, 1) : xml_missing_attribute(point, x)"},
      {point(R"(x="0" y="0" type="spline")"), "glif_point_type(spline)"},
      {glif("a", R"(<advance width="NaN"/>)"), "xml_not_finite(width"},
      {glif("a", R"(<anchor x="1" y="-nan"/>)"), "xml_not_finite(y"},
      {glif("a", R"(<outline><component base="b" xScale="inf"/></outline>)"), "xml_not_finite(xScale"},
      {glif("a", R"(<outline><component xOffset="1"/></outline>)"), "xml_missing_attribute(component, base)"},
      {glif("a", R"(<unicode hex="00G1"/>)"), "glif_bad_hex(00G1)"},
      {glif("a", R"(<unicode hex="123456789"/>)"), "glif_bad_hex("},
      {glif("a", "<advance width=\"1\"/>\n<advance width=\"2\"/>"), "xml_position(4, 1) : glif_repeated(advance)"},
      {glif("a", R"(<lib><array/></lib>)"), "glif_lib_not_dict"},
      {glif("a", R"(<lib><dict><key>k</key></dict></lib>)"), "xml_plist_key_without_value(k)"},
      {glif("a", "", 3), "glif_format(3)"},
      {"<glyph format=\"2\"/>", "glif_no_name"},
      {"<plist/>", "xml_wrong_root(glyph, plist)"},
      {glif("a", "<outline>\n<contour>"), "xml_malformed("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<UfoGlyph> r = parse_glif(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(message_outline(r.message()).find(c.message), std::string::npos) << r.message();
  }
}

TEST(ReadGlifFile, FaultsKeepTheirPositionAndNameTheFile) {
  // The file is parsed where it was read, which cuts its text up: the
  // position of a fault must still be the one the text itself gives.
  const std::string texts[] = {
      glif("a", "<advance width=\"x\"/>"),
      glif("a", "<outline>\n  <contour>\n    <point x=\"1\"\n      y=\"inf\"/>\n  </contour>\n</outline>"),
      glif("a", "<outline>\n<contour>"),
      glif("a", "<unicode hex=\"zz\"/>"),
  };
  testing::TempDir dir;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    testing::write_file(dir.path() / "a.glif", text);
    Result<UfoGlyph> r = read_glif_file(dir.path() / "a.glif");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()),
              (dir.path() / "a.glif").string() + " : " + message_outline(parse_glif(text).message()));
    EXPECT_NE(message_outline(r.message()).find("xml_position("), std::string::npos);
  }
}

// Finite numbers past what the later steps can bear are refused by the
// reader, naming the glyph; the bound itself still reads.
TEST(ParseGlif, RefusesHostileNumbersNamingTheGlyph) {
  struct Case {
    std::string text;
    const char* message;  // null: the glyph reads
  };
  auto point = [](const char* attrs) {
    return glif("a", std::string("<outline><contour>\n<point ") + attrs + "/></contour></outline>");
  };
  const Case cases[] = {
      {point(R"(x="1e308" y="0")"), "xml_position(4, 1) : bound_glyph(a, bound_exceeded(bound_attribute(x), 1e+308, 1000000))"},
      {point(R"(x="0" y="-1e308")"), "bound_glyph(a, bound_exceeded(bound_attribute(y), -1e+308, 1000000))"},
      {point(R"(x="1000000.5" y="0")"), "bound_exceeded(bound_attribute(x), 1000000.5, 1000000)"},
      {point(R"(x="-1000000" y="1000000")"), nullptr},
      {glif("a", R"(<advance width="1e9"/>)"), "bound_glyph(a, bound_exceeded(bound_attribute(width), 1e+09, "},
      {glif("a", R"(<anchor x="1" y="-1e300"/>)"), "bound_glyph(a, bound_exceeded(bound_attribute(y), "},
      {glif("a", R"(<outline><component base="b" xScale="1e300"/></outline>)"), "bound_exceeded(bound_attribute(xScale), 1e+300, 1000)"},
      {glif("a", R"(<outline><component base="b" yxScale="-1001"/></outline>)"), "bound_exceeded(bound_attribute(yxScale), "},
      {glif("a", R"(<outline><component base="b" yOffset="3e6"/></outline>)"), "bound_exceeded(bound_attribute(yOffset), 3e+06, 1000000)"},
      {glif("a", R"(<outline><component base="b" xScale="1000" yOffset="1e6"/></outline>)"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<UfoGlyph> r = parse_glif(c.text);
    if (!c.message) {
      EXPECT_TRUE(r.ok()) << r.message();
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_NE(message_outline(r.message()).find(c.message), std::string::npos)
        << message_outline(r.message());
  }
}

// Short integers take a quicker path than other numbers; both must read
// what the text says, and refuse the same texts.
TEST(ParseGlif, ReadsCoordinatesAsWritten) {
  struct Case {
    const char* x;
    std::optional<double> value;  // none: refused
  };
  const Case cases[] = {
      {"0", 0.0}, {"702", 702.0}, {"-29", -29.0}, {"007", 7.0}, {"+12", 12.0}, {" 5 ", 5.0},
      {"999999", 999999.0}, {"-1000000", -1000000.0}, {"000000000000000000001", 1.0},
      {"12.5", 12.5}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"1E-1", 0.1}, {".5", 0.5},
      {"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt}, {"+-3", std::nullopt},
      {"--3", std::nullopt}, {"3-", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt},
      {"12a", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Result<UfoGlyph> r = parse_glif(glif("a", std::string(R"(<outline><contour><point x=")") + c.x +
                                                  R"(" y="-0" type="line"/></contour></outline>)"));
    if (!c.value) {
      ASSERT_FALSE(r.ok());
      EXPECT_NE(message_outline(r.message()).find("xml_not_finite(x, "), std::string::npos)
          << message_outline(r.message());
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.message();
    const UfoPoint& p = r->contours.at(0).points.at(0);
    EXPECT_EQ(p.x, *c.value);
    EXPECT_EQ(std::signbit(p.x), std::signbit(*c.value));
    EXPECT_EQ(p.y, 0.0);
    EXPECT_TRUE(std::signbit(p.y));  // "-0" keeps its sign, as a general read does
  }
}

// A FIFO in place of a glif would hold the open until a writer comes, and
// a file past the bound would be parsed for seconds: both are refused at once.
TEST(ReadGlifFile, RefusesFifosDevicesAndHugeFiles) {
  testing::TempDir dir;
  const std::filesystem::path fifo = dir.path() / "fifo.glif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Result<UfoGlyph> r = read_glif_file(fifo);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_outline(r.message()), fifo.string() + " : not_a_regular_file");

  Result<UfoGlyph> zero = read_glif_file("/dev/zero");
  ASSERT_FALSE(zero.ok());
  EXPECT_NE(message_outline(zero.message()).find("not_a_regular_file"), std::string::npos);

  // Sparse: the size alone refuses it, nothing is read.
  const std::filesystem::path huge = dir.path() / "huge.glif";
  testing::write_file(huge, glif("a", ""));
  std::filesystem::resize_file(huge, (std::uintmax_t{16} << 20) + 1);
  Result<UfoGlyph> big = read_glif_file(huge);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(message_outline(big.message()), huge.string() + " : file_too_large(16777216)");
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadGlifFile, GivesWhatTheTextGives) {
  // Every glyph file of the repo's UFOs, read from disk and parsed in place,
  // against the same bytes parsed from a copy.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(TV_FIXTURES "/ufo")) {
    if (e.path().extension() != ".glif") continue;
    SCOPED_TRACE(e.path().string());
    Result<UfoGlyph> from_file = read_glif_file(e.path());
    Result<UfoGlyph> from_text = parse_glif(file_text(e.path()));
    ASSERT_EQ(from_file.ok(), from_text.ok());
    if (from_file.ok()) {
      EXPECT_EQ(*from_file, *from_text);
    }
    ++files;
  }
  EXPECT_GE(files, 5u);
}

UfoContour contour(std::initializer_list<UfoPoint> points) { return UfoContour{points}; }
UfoPoint on(double x, double y, UfoPointType t) { return UfoPoint{x, y, t, false, std::nullopt}; }
UfoPoint off(double x, double y) { return UfoPoint{x, y, UfoPointType::OffCurve, false, std::nullopt}; }

constexpr UfoPointType Q = UfoPointType::QCurve;
constexpr UfoPointType L = UfoPointType::Line;
constexpr UfoPointType C = UfoPointType::Curve;
constexpr UfoPointType M = UfoPointType::Move;

TEST(UfoContourPath, PutsImpliedOnCurvePointsBetweenQuadraticControls) {
  // A closed TrueType run that starts on its off-curve points.
  Result<OutlinePath> r = ufo_contour_path(contour({off(0, 100), off(100, 100), on(100, 0, Q), on(0, 0, L)}));
  ASSERT_TRUE(r.ok()) << r.message();
  OutlinePath want;
  want.move_to({100, 0});
  want.line_to({0, 0});
  want.quad_to({0, 100}, {50, 100});
  want.quad_to({100, 100}, {100, 0});
  want.close();
  EXPECT_EQ(*r, want);
}

TEST(UfoContourPath, ClosedContourOfControlPointsOnlyHasEveryOnCurvePointImplied) {
  // The TrueType way of writing a circle-like shape: four controls at the
  // corners of a square, the on-curve points at the middles of its sides.
  Result<OutlinePath> r =
      ufo_contour_path(contour({off(0, 0), off(0, 100), off(100, 100), off(100, 0)}));
  ASSERT_TRUE(r.ok()) << r.message();
  OutlinePath want;
  want.move_to({50, 0});
  want.quad_to({0, 0}, {0, 50});
  want.quad_to({0, 100}, {50, 100});
  want.quad_to({100, 100}, {100, 50});
  want.quad_to({100, 0}, {50, 0});
  want.close();
  EXPECT_EQ(*r, want);
}

TEST(UfoContourPath, ReadsOpenContoursAndMixedSegments) {
  Result<OutlinePath> r = ufo_contour_path(contour({on(0, 0, M), off(10, 10), on(20, 0, Q), off(1, 1),
                                                   off(2, 2), off(3, 3), on(4, 4, C), on(5, 5, Q)}));
  ASSERT_TRUE(r.ok()) << r.message();
  OutlinePath want;
  want.move_to({0, 0});
  want.quad_to({10, 10}, {20, 0});
  want.cubic_to({1, 1}, {3, 3}, {4, 4});  // the first and last of three controls
  want.line_to({5, 5});                    // a qcurve without controls is a line
  EXPECT_EQ(*r, want);
}

TEST(UfoContourPath, RefusesSequencesTheFormatForbids) {
  struct Case {
    UfoContour contour;
    const char* message;
  };
  const Case cases[] = {
      {contour({on(0, 0, M), on(1, 1, Q), off(2, 2)}), "glif_open_offcurve"},
      {contour({on(0, 0, Q), off(1, 1), on(2, 2, L)}), "glif_line_after_offcurve"},
      {contour({on(0, 0, Q), on(1, 1, M)}), "glif_move_inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result<OutlinePath> r = ufo_contour_path(c.contour);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_outline(r.message()), c.message);
  }
}

}  // namespace
}  // namespace glif_test
}  // namespace tv
