/*
 * Checks what a font session reports as the outline and the advance of a glyph, for sessions
 * opened from a source and from a compiled font, and how characters lead to glyph rows. Both
 * figures are asked for by glyph name and master index, and a missing answer is kept apart from a
 * present but empty outline. Expected values come from literal tables, from the ink and
 * compiled-glyph routines called directly, or from a fontTools run in Python. The character
 * lookups need no font file: their rows are built in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "control/source/outlines.h"
#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/model/contour_path.h"
#include "support.h"

namespace tv {
namespace session_outlines_test {
namespace {

namespace fs = std::filesystem;

using test::open_ok;

// Opened at the first call and kept for the rest of the run. It is handed out const, so a test
// that changes its session has to open its own.
const FontSession& native() {
  static const FontSession s = open_ok({fs::path(TV_FIXTURES) / "source/two_masters.tarvenel"});
  return s;
}

// Each contour starts with one Move, so a contour counts whether or not it is closed.
std::size_t contours(const OutlinePath& p) {
  return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(),
                                                [](const PathElement& e) { return e.verb == PathVerb::Move; }));
}

TEST(GlyphOutline, SourceGlyphsAtEachMaster) {
  const FontSession& s = native();
  struct Case {
    const char* name;
    std::size_t master;
    bool present;
    std::size_t contours;
    // Compared only where contours is above zero; the other rows leave it at {}.
    Box box;
    std::optional<double> advance;
  };
  const Case cases[] = {
      {"A", 0, true, 1, {0, 0, 100, 100}, 600},
      {"A", 1, true, 1, {0, 0, 140, 140}, 700},
      {"a.sc", 0, true, 1, {10, 0, 60, 50}, 450},   // its component, transformed
      {"a.sc", 1, true, 0, {}, 460},                // a layer without drawing
      {"between", 0, false, 0, {}, std::nullopt},   // only an intermediate layer
      {"lost", 0, true, 0, {}, 300},                // components that draw nothing
      {"lost", 1, false, 0, {}, std::nullopt},
      {"nest0", 0, true, 9, {20, 0, 190, 10}, 10},  // the tenth level is not drawn
      {"A", 2, false, 0, {}, std::nullopt},         // master out of range
      {"nothing", 0, false, 0, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.master));
    const std::optional<OutlinePath> o = glyph_outline(s, c.name, c.master);
    // A failed ASSERT ends the whole test, so the cases after it do not run.
    ASSERT_EQ(o.has_value(), c.present);
    EXPECT_EQ(glyph_advance(s, c.name, c.master), c.advance);
    // An absent outline has nothing more to compare, and the checks below would dereference an
    // empty optional.
    if (!o) continue;
    EXPECT_EQ(contours(*o), c.contours);
    if (c.contours) EXPECT_EQ(path_bounds(*o), c.box);
    else EXPECT_TRUE(o->empty());
  }
}

TEST(GlyphOutline, InkedGlyphsAreDrawnInInk) {
  // The sample's "n" is two brush strokes in each master: its outline is
  // closed ink, not the centre lines, and the very contours the built font
  // holds (for two masters, the sections cut at the shared corners).
  const FontSession s = open_ok({fs::path(TV_FIXTURES) / "../../examples/Specimen.tarvenel"});
  const Glyph& n = s.model->glyphs[*glyph_index_by_name(*s.model, "n")];
  for (std::size_t master : {0u, 1u}) {
    SCOPED_TRACE(master);
    const std::optional<OutlinePath> o = glyph_outline(s, "n", master);
    ASSERT_TRUE(o);
    // The layer is found through the id of the master, not through its index; at() throws if the
    // glyph has no layer under that id.
    const Layer built = ink_layer_for_font(n, n.layers.at(s.masters[master].id), s.model->masters.size());
    EXPECT_GE(built.contours.size(), 2u);
    EXPECT_EQ(contours(*o), built.contours.size());
    OutlinePath built_path;
    for (const Contour& c : built.contours) append_contour_path(c, built_path);
    // Exact equality: the same contours in another order, or begun at another point, would fail
    // here.
    EXPECT_EQ(*o, built_path);
    const auto closes = std::count_if(o->elements.begin(), o->elements.end(),
                                      [](const PathElement& e) { return e.verb == PathVerb::Close; });
    EXPECT_EQ(static_cast<std::size_t>(closes), contours(*o));
    // The area is signed, so the right shape drawn in the wrong direction fails too.
    EXPECT_GT(path_signed_area(*o), master == 0 ? 30000 : 80000);
    // Both masters must fill the same box within 3 units, although the floor for the area rises
    // from 30000 to 80000.
    const Box b = *path_bounds(*o);
    EXPECT_NEAR(b.x0, 70, 3);
    EXPECT_NEAR(b.y0, 0, 3);
    EXPECT_NEAR(b.x1, 490, 3);
    EXPECT_NEAR(b.y1, 500, 3);
  }
}

TEST(GlyphOutline, CompiledGlyphsAsTheFontDrawsThem) {
  const FontSession s = open_ok({test::DEJAVU_SANS});
  const SessionFont& font = s.fonts[0];
  const std::uint32_t a = font.gid_by_name.at("A");
  EXPECT_EQ(glyph_outline(s, "A", 0), draw_compiled_glyph(font.font, a, {}));
  // The outer shape of the A and its counter.
  EXPECT_EQ(contours(*glyph_outline(s, "A", 0)), 2u);
  EXPECT_EQ(glyph_advance(s, "A", 0), 1401.0);
  // A mapped glyph that draws nothing is empty, not absent.
  ASSERT_TRUE(glyph_outline(s, "space", 0));
  EXPECT_TRUE(glyph_outline(s, "space", 0)->empty());
  EXPECT_EQ(glyph_outline(s, "no-such-glyph", 0), std::nullopt);
  EXPECT_EQ(glyph_advance(s, "no-such-glyph", 0), std::nullopt);
  EXPECT_EQ(glyph_outline(s, "A", 1), std::nullopt);
  EXPECT_EQ(glyph_advance(s, "A", 1), std::nullopt);
}

// Advances at each named instance against fontTools' instancer.
TEST(GlyphAdvance, VariableFontAtEachMaster) {
  const FontSession s = open_ok({test::KARLA_VARIABLE});
  // Prints one line per weight, and the loop below reads one line per master, so the weights must
  // stand in the order of the session's masters.
  const std::string out = test::run_python(
      "from fontTools.ttLib import TTFont\n"
      "from fontTools.varLib import instancer\n"
      "for w in (200, 300, 400, 500, 700, 800):\n"
      "    f = instancer.instantiateVariableFont(TTFont('" + std::string(test::KARLA_VARIABLE) +
      "'), {'wght': w})\n"
      "    print(f['hmtx']['a'][0], f['hmtx']['W'][0])\n");
  std::istringstream in(out);
  for (std::size_t m = 0; m < s.masters.size(); ++m) {
    SCOPED_TRACE(s.masters[m].name);
    double a = 0, w = 0;
    // Extraction fails if the session has more masters than the script printed lines.
    ASSERT_TRUE(in >> a >> w);
    // The hmtx table holds whole numbers while an interpolated advance may have a fraction, hence
    // the tolerance of one unit.
    EXPECT_NEAR(*glyph_advance(s, "a", m), a, 1.0);
    EXPECT_NEAR(*glyph_advance(s, "W", m), w, 1.0);
  }
  EXPECT_NE(glyph_outline(s, "a", 0), glyph_outline(s, "a", 5));
  EXPECT_NE(glyph_advance(s, "a", 0), glyph_advance(s, "a", 5));
}

// A session whose rows map only the given characters.
FontSession session_with(const GlyphList& glyphs) {
  FontSession s;
  rebuild_glyph_rows(s, glyphs);
  return s;
}

TEST(KeepFontChars, DropsWhatTheFontLacks) {
  const FontSession s = session_with({{"a", {'a'}}, {"a.sc", {}}, {"nbsp", {0xA0}}});
  // Both b's go, as no row maps them. The x stays without a row because it is the character passed
  // in, and the plain space stays as well.
  EXPECT_EQ(keep_font_chars("ab xab", U'x', s), "a xa");
  // Unlike the plain space, the tab and U+202F are dropped, while U+00A0 stays through its row.
  // The literal is split before the "a" because a hex escape would otherwise swallow that letter
  // as another digit.
  EXPECT_EQ(keep_font_chars("a\tb\xC2\xA0" "a\xE2\x80\xAF", U'z', s), "a\xC2\xA0" "a");
  EXPECT_EQ(keep_font_chars("\xC3\xA9t\xC3\xA9", U'é', s), "\xC3\xA9\xC3\xA9");
  EXPECT_EQ(sample_text_for_char(s, "banana", U'n'), "anana");
  EXPECT_EQ(keep_font_chars("", U'a', s), "");
}

TEST(RowLookups, CharactersFindGlyphRowsInBothModes) {
  // U+0391 is claimed by two rows; the lookup must answer with the earlier one, "A".
  FontSession s = session_with({{"A", {'A', 0x391}}, {"Alpha", {0x391}}, {"a.sc", {}}, {"a", {'a'}}});
  EXPECT_TRUE(has_char(s, 0x391));
  EXPECT_EQ(glyph_name_for_char(s, 0x391), "A");
  EXPECT_FALSE(has_char(s, 'b'));
  EXPECT_EQ(glyph_name_for_char(s, 'b'), std::nullopt);
  // Joins mode: rows are pairs, the glyph rows are set aside.
  JoinPairData pairs;
  pairs.pairs = {{GROUP_JOINS_LOWERCASE, U'a', U'a'}};
  // The glyph rows have to be moved out before s.rows is given the pair row, or they would be
  // lost.
  pairs.glyph_rows = std::move(s.rows);
  pairs.glyph_row_by_name = std::move(s.row_by_name);
  SessionItem row;
  row.name = "a\xE2\x86\x92" "a";
  row.code_points = {'a', 'a'};
  row.pair = std::pair{U'a', U'a'};
  row.group = GROUP_JOINS_LOWERCASE;
  s.rows = {row};
  s.row_by_name = {{row.name, 0}};
  s.pairs = std::move(pairs);
  // The only row left in s.rows is the pair's, and it carries 'a' as well, so the name "a" shows
  // that the lookup reads the rows set aside.
  EXPECT_EQ(glyph_name_for_char(s, 'a'), "a");
  EXPECT_EQ(glyph_name_for_char(s, 'A'), "A");
  EXPECT_TRUE(has_char(s, 'a'));
}

}  // namespace
}  // namespace session_outlines_test
}  // namespace tv
