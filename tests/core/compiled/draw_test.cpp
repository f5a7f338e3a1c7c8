/*
 * Checks the outlines that draw_compiled_glyph() gives for installed fonts, at default and at
 * varied axis locations. For the comparison with fontTools, both the drawn path and the oracle's
 * text become Token lists through tokens_of(), pass through canonical(), and are compared by
 * same_outline() with a small tolerance. The other tests compare drawn paths with each other
 * exactly, so they need no outside reference. Fonts come from font(), which loads each path once,
 * or are rebuilt in memory with one table changed.
 */
#include "core/compiled/compiled_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/compiled/font_files.h"

namespace tv {
namespace draw_test {
namespace {

using namespace tv::testing;

struct Token {
  char verb;
  std::vector<double> coords;
};

// Contours as verbs with their points; a closing line back to the start
// point is dropped, since closing draws it anyway.
std::vector<Token> canonical(std::vector<Token> tokens) {
  // M 0 0, L 10 0, L 0 0, Z becomes M 0 0, L 10 0, Z. The match with the start point is exact, and
  // a curve that ends at the start stays, since closing would not draw it.
  std::vector<Token> out;
  Point start;
  for (const Token& t : tokens) {
    if (t.verb == 'M') start = {t.coords[0], t.coords[1]};
    if (t.verb == 'Z' && !out.empty() && out.back().verb == 'L' &&
        out.back().coords[0] == start.x && out.back().coords[1] == start.y) {
      out.pop_back();
    }
    out.push_back(t);
  }
  return out;
}

// Points keep the order of the element, control points first and the end point last, which is the
// order the oracle's tokens must have too.
std::vector<Token> tokens_of(const OutlinePath& path) {
  std::vector<Token> out;
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move: out.push_back({'M', {e.pts[0].x, e.pts[0].y}}); break;
      case PathVerb::Line: out.push_back({'L', {e.pts[0].x, e.pts[0].y}}); break;
      case PathVerb::Quad:
        out.push_back({'Q', {e.pts[0].x, e.pts[0].y, e.pts[1].x, e.pts[1].y}});
        break;
      case PathVerb::Cubic:
        out.push_back({'C', {e.pts[0].x, e.pts[0].y, e.pts[1].x, e.pts[1].y, e.pts[2].x,
                             e.pts[2].y}});
        break;
      case PathVerb::Close: out.push_back({'Z', {}}); break;
    }
  }
  return canonical(out);
}

std::vector<Token> tokens_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<Token> out;
  for (std::string word; in >> word;) {
    // A word that starts with a letter opens a new token, and the numbers after it belong to that
    // token. The text must therefore begin with a verb, since out.back() needs an element.
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      out.push_back({word[0], {}});
    } else {
      out.back().coords.push_back(std::stod(word));
    }
  }
  return canonical(out);
}

// Same verbs; points within `tolerance` font units (the scaler works in
// single precision).
::testing::AssertionResult same_outline(const std::vector<Token>& got,
                                        const std::vector<Token>& want, double tolerance) {
  // Counts are compared first, so that the loop can index both lists with i. The coordinate counts
  // are checked for the same reason before k is used.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " elements, want " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].verb != want[i].verb || got[i].coords.size() != want[i].coords.size()) {
      return ::testing::AssertionFailure()
             << "element " << i << " is " << got[i].verb << ", want " << want[i].verb;
    }
    for (std::size_t k = 0; k < got[i].coords.size(); ++k) {
      if (std::abs(got[i].coords[k] - want[i].coords[k]) > tolerance) {
        return ::testing::AssertionFailure() << "element " << i << " coordinate " << k << " is "
                                             << got[i].coords[k] << ", want " << want[i].coords[k];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<AxisSetting> parse_location(const std::string& text) {
  std::vector<AxisSetting> location;
  // A lone dash means the default location, which is an empty list. Otherwise wght=700,slnt=-10
  // gives two settings in that order.
  if (text == "-") return location;
  std::istringstream in(text);
  for (std::string entry; std::getline(in, entry, ',');) {
    const std::size_t eq = entry.find('=');
    location.push_back({entry.substr(0, eq), std::stof(entry.substr(eq + 1))});
  }
  return location;
}

TEST(DrawCompiledGlyph, MatchesFontToolsAtEachLocation) {
  ASSERT_TRUE(oracle().ok) << "oracle.py failed";
  const std::map<std::string, fs::path> paths = {
      {"karla", kKarla}, {"inter", kInter}, {"comic", kComic}, {"dejavu", kDejaVu}};
  // Without this floor, an empty or cut oracle file would let the loop below pass after checking
  // little or nothing.
  ASSERT_GE(oracle().outlines.size(), 30u);
  for (const OracleOutline& o : oracle().outlines) {
    SCOPED_TRACE(o.font + " glyph " + std::to_string(o.gid) + " at " + o.location);
    const OutlinePath path = draw_compiled_glyph(font(paths.at(o.font)), o.gid,
                                                 parse_location(o.location));
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(same_outline(tokens_of(path), tokens_of(o.path), 0.05));
  }
}

TEST(DrawCompiledGlyph, UsesQuadraticsForTrueTypeAndCubicsForCff) {
  struct Case { fs::path path; std::uint32_t gid; PathVerb curve; PathVerb other; };
  const Case cases[] = {
      {kDejaVu, 68, PathVerb::Quad, PathVerb::Cubic},  // a
      {kComic, 68, PathVerb::Cubic, PathVerb::Quad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const OutlinePath path = draw_compiled_glyph(font(c.path), c.gid, {});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.elements.front().verb, PathVerb::Move);
    EXPECT_EQ(path.elements.back().verb, PathVerb::Close);
    int curves = 0, others = 0;
    for (const PathElement& e : path.elements) {
      // Each comparison adds 1 when true. The font must use its own kind of curve at least once
      // and the other kind not at all, so a converted outline fails.
      curves += e.verb == c.curve;
      others += e.verb == c.other;
    }
    EXPECT_GT(curves, 0);
    EXPECT_EQ(others, 0);
  }
}

TEST(DrawCompiledGlyph, MovesOnlyTheAxesALocationNames) {
  const CompiledFont& karla = font(kKarla);
  const std::uint32_t a = 13;
  const OutlinePath regular = draw_compiled_glyph(karla, a, {});
  const OutlinePath light = draw_compiled_glyph(karla, a, {{"wght", 200}});
  const OutlinePath bold = draw_compiled_glyph(karla, a, {{"wght", 800}});
  // The three drawings must differ from each other, or the equalities below could not tell which
  // weight was drawn.
  EXPECT_NE(regular, light);
  EXPECT_NE(light, bold);
  EXPECT_NE(regular, bold);

  struct Case { const char* what; std::vector<AxisSetting> location; const OutlinePath& want; };
  const Case cases[] = {
      {"default value", {{"wght", 400}}, regular},
      {"clamped above", {{"wght", 5000}}, bold},
      {"clamped below", {{"wght", -1}}, light},
      {"later setting wins", {{"wght", 800}, {"wght", 200}}, light},
      {"other axis", {{"wdth", 50}}, regular},
      {"empty tag", {{"", 800}}, regular},
      {"five bytes", {{"wghtt", 800}}, regular},
      {"leading space", {{" wgh", 800}}, regular},
      {"letter after space", {{"w ht", 800}}, regular},
      {"bad tag then good", {{"wght ", 200}, {"wght", 800}}, bold},
  };
  // A setting with a malformed tag must be ignored, not repaired: if wghtt were shortened to wght,
  // the result would be bold instead of regular. It must not stop the settings after it either, as
  // the last case shows. Values outside the axis range of 200 to 800 draw as the nearest end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(draw_compiled_glyph(karla, a, c.location), c.want);
  }
}

// avar version 2 over an identity segment map: its variation store moves
// the normalised weight by −0.5 at the maximum, so 800 draws as 600 would
// without avar.
Bytes avar2_table() {
  Bytes t;
  put_u16(t, 2);  // majorVersion
  put_u16(t, 0);
  put_u16(t, 0);
  put_u16(t, 1);  // axisCount
  put_u16(t, 3);  // positionMapCount: −1→−1, 0→0, 1→1
  // The values are signed with 14 fraction bits: 0xC000 is −1, 0x4000 is 1, and each pair maps a
  // coordinate to itself.
  for (std::uint16_t v : {0xC000, 0xC000, 0x0000, 0x0000, 0x4000, 0x4000}) put_u16(t, v);
  put_u32(t, 0);                           // axisIndexMapOffset: none, axes map in order
  // The argument is worked out before its four bytes are added. The table is 26 bytes long here,
  // so the store starts at byte 30, right after this field.
  put_u32(t, static_cast<std::uint32_t>(t.size() + 4));  // varStoreOffset
  put_u16(t, 1);       // ItemVariationStore format
  put_u32(t, 12);      // variationRegionListOffset
  put_u16(t, 1);       // itemVariationDataCount
  // Offsets inside the store count from its own start: 12 bytes of store header, then 10 bytes of
  // region list.
  put_u32(t, 12 + 10); // itemVariationDataOffsets[0]
  put_u16(t, 1);       // region list: axisCount
  put_u16(t, 1);       // regionCount
  // The region begins at the default and peaks at the maximum, so the delta applies in full at
  // weight 800 and in proportion between 400 and 800.
  for (std::uint16_t v : {0x0000, 0x4000, 0x4000}) put_u16(t, v);  // start, peak, end
  put_u16(t, 1);       // itemCount
  put_u16(t, 1);       // wordDeltaCount
  put_u16(t, 1);       // regionIndexCount
  put_u16(t, 0);       // regionIndexes[0]
  put_u16(t, 0xE000);  // delta −0.5
  return t;
}

TEST(DrawCompiledGlyph, MapsTheLocationThroughAvarVersion2) {
  const Bytes karla = read_file(kKarla);
  Result<CompiledFont> v2 = load_compiled_font(with_table(karla, "avar", avar2_table()));
  // Empty data removes the avar table, which leaves plain normalisation as the yardstick. Weight
  // 800 normalises to 1 and the delta takes it to 0.5, halfway from 400 to 800, hence 600.
  Result<CompiledFont> none = load_compiled_font(with_table(karla, "avar", {}));
  ASSERT_TRUE(v2.ok()) << v2.message();
  ASSERT_TRUE(none.ok()) << none.message();
  const std::uint32_t a = 13;
  EXPECT_EQ(draw_compiled_glyph(*v2, a, {{"wght", 800}}),
            draw_compiled_glyph(*none, a, {{"wght", 600}}));
  // Guards against both fonts drawing the same at every weight, which would make the equality
  // above empty.
  EXPECT_NE(draw_compiled_glyph(*v2, a, {{"wght", 800}}),
            draw_compiled_glyph(*none, a, {{"wght", 800}}));
}

TEST(DrawCompiledGlyph, IgnoresTheLocationWithoutAxesAndGivesNothingOutOfRange) {
  const CompiledFont& dejavu = font(kDejaVu);
  const OutlinePath a = draw_compiled_glyph(dejavu, 68, {});
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(draw_compiled_glyph(dejavu, 68, {{"wght", 900}}), a);
  // Glyph ids run from 0 to 6252, so the count itself is the first id out of range.
  EXPECT_TRUE(draw_compiled_glyph(dejavu, 6253, {}).empty());  // the glyph count
  EXPECT_TRUE(draw_compiled_glyph(dejavu, 0xFFFFFFFFu, {}).empty());
  EXPECT_TRUE(draw_compiled_glyph(dejavu, 3, {}).empty());     // space has no outline
  EXPECT_TRUE(draw_compiled_glyph(CompiledFont{}, 0, {}).empty());
}

TEST(DrawCompiledGlyph, DrawsTheFirstFontOfACollection) {
  ASSERT_TRUE(oracle().ok) << "oracle.py failed";
  Result<CompiledFont> ttc = load_compiled_font(read_file(oracle().dir / "collection.ttc"));
  ASSERT_TRUE(ttc.ok()) << ttc.message();
  const OutlinePath a = draw_compiled_glyph(*ttc, 68, {{"wght", 800}});
  // DejaVu has no axes, so the weight must change nothing. It would matter if the second font,
  // Karla, had been opened.
  EXPECT_EQ(a, draw_compiled_glyph(font(kDejaVu), 68, {}));
}

}  // namespace
}  // namespace draw_test
}  // namespace tv
