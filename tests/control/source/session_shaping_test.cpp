/*
 * Checks how text is shaped for a font session and how a pair of letters is laid out from the
 * shaped glyphs. A compiled font shapes with itself, while a source depends on a shared context
 * state, which the tests publish by hand as compiling, failed or ready. The step from shaped
 * glyphs to a pair layout is first tried on hand-made glyphs, then through compose_pair, whose
 * cached layout must agree with the outlines and advances reported for the pair's row. Tests of
 * pairs call enter_pairs first. Two tests throw while holding a lock and expect empty or failed
 * answers afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "control/source/outlines.h"
#include "control/source/shaping.h"
#include "core/geom/path.h"
#include "support.h"

namespace tv {
namespace session_shaping_test {
namespace {

namespace fs = std::filesystem;

using test::open_ok;

// A new session at each call, because the tests publish into its context and replace its rows.
FontSession fresh_native() { return open_ok({fs::path(TV_FIXTURES) / "source/two_masters.tarvenel"}); }

CompiledFont compiled(const char* path) {
  Result<CompiledFont> f = load_compiled_font(test::read_bytes(path));
  EXPECT_TRUE(f.ok()) << f.message();
  return std::move(f).value();
}

// Writes at most three bytes, which covers characters below 0x10000. U+0628 takes the middle
// branch: 0x628 >> 6 is 0x18, giving 0xD8, and the low six bits are 0x28, giving 0xA8.
std::string utf8(char32_t c) {
  std::string s;
  const auto cp = static_cast<std::uint32_t>(c);
  if (cp < 0x80) s += static_cast<char>(cp);
  else if (cp < 0x800) s += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
  else s += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
             static_cast<char>(0x80 | (cp & 0x3F))};
  return s;
}

// Joins mode as the pair rows are made: one row per pair, glyph rows aside.
void enter_pairs(FontSession& s, std::vector<JoinPair> list) {
  JoinPairData data;
  data.pairs = list;
  data.glyph_rows = std::move(s.rows);
  data.glyph_row_by_name = std::move(s.row_by_name);
  // A moved-from container is valid but its contents are unspecified, so both are cleared before
  // they are filled again.
  s.rows.clear();
  s.row_by_name.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    SessionItem row;
    row.name = utf8(list[i].first) + "\xE2\x86\x92" + utf8(list[i].second);
    row.code_points = {static_cast<std::uint32_t>(list[i].first), static_cast<std::uint32_t>(list[i].second)};
    row.pair = std::pair{list[i].first, list[i].second};
    row.group = list[i].group;
    // Row i belongs to pair i, which is why the tests can pass a position in their list to
    // compose_pair. The name is filed before the row is moved away, as the move may empty it.
    s.row_by_name[row.name] = i;
    s.rows.push_back(std::move(row));
  }
  s.pairs = std::move(data);
}

std::vector<std::string> names(const std::vector<PlacedGlyph>& glyphs) {
  std::vector<std::string> out;
  for (const PlacedGlyph& g : glyphs) out.push_back(g.name);
  return out;
}

// ---------------------------------------------------------------- context state

TEST(ContextState, PollingEachKind) {
  FontSession s = fresh_native();
  // Nothing has been published yet: a source session starts out as failed, with an empty message.
  EXPECT_EQ(poll_context_state(s), (ContextStatus{ContextStatus::Kind::Failed, ""}));
  publish_context_state(*s.context, ContextCompiling{});
  EXPECT_EQ(poll_context_state(s).kind, ContextStatus::Kind::Compiling);
  publish_context_state(*s.context, ContextFailed{"la fonte n'a pas pu être compilée pour le contexte"});
  EXPECT_EQ(poll_context_state(s), (ContextStatus{ContextStatus::Kind::Failed,
                                                  "la fonte n'a pas pu être compilée pour le contexte"}));
  // A compiled-font document is ready whatever its stored state says.
  const FontSession c = open_ok({test::DEJAVU_SANS});
  EXPECT_EQ(poll_context_state(c).kind, ContextStatus::Kind::Ready);
}

TEST(ContextState, PoisonedStateReadsAsFailedAndKeepsItsValue) {
  FontSession s = fresh_native();
  auto font = std::make_shared<const ContextFont>(VariableContextFont{compiled(test::KARLA_VARIABLE)});
  publish_context_state(*s.context, ContextReady{font});
  EXPECT_EQ(poll_context_state(s).kind, ContextStatus::Kind::Ready);
  try {
    auto guard = s.context->lock();
    // Unwinding destroys the guard while the exception is in flight, and this is what poisons the
    // state.
    throw std::runtime_error("a writer dies while holding the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(poll_context_state(s), (ContextStatus{ContextStatus::Kind::Failed, ""}));
  EXPECT_EQ(ready_context_font(*s.context), nullptr);
  EXPECT_EQ(shape_context_text(s, 0, "a", {}), std::nullopt);
  // Publishing to a poisoned state changes nothing: the line below still finds the earlier Ready
  // value, which only polling and shaping refuse to use.
  publish_context_state(*s.context, ContextFailed{"ignored"});
  EXPECT_TRUE(std::holds_alternative<ContextReady>(*s.context->lock()));
}

// ---------------------------------------------------------------- shaping

TEST(ShapeContextText, CompiledFontsShapeWithTheirOwnFont) {
  const FontSession s = open_ok({test::DEJAVU_SANS});
  const std::optional<std::vector<PlacedGlyph>> g = shape_context_text(s, 0, "nfin", {});
  ASSERT_TRUE(g);
  EXPECT_EQ(names(*g), (std::vector<std::string>{"n", "fi", "n"}));
  // The ligature takes the position of its f, so the clusters run 0, 1, 3: the last n keeps its
  // own place in the text and 2 is skipped.
  EXPECT_EQ((*g)[1].cluster, 1u);
  EXPECT_EQ((*g)[2].cluster, 3u);
  EXPECT_EQ((*g)[0].pen_x, 0.0);
  // Each pen is the sum of the advances before it: 1298 for the n, then 1290 more for the
  // ligature.
  EXPECT_EQ((*g)[1].pen_x, 1298.0);
  EXPECT_EQ((*g)[2].pen_x, 1298.0 + 1290.0);
  EXPECT_EQ((*g)[1].advance, 1290.0);
  // With liga set to 0 the f and the i stay apart, which shows that the feature settings reach the
  // shaper.
  const auto off = shape_context_text(s, 0, "nfin", {{"liga", 0}});
  EXPECT_EQ(names(*off), (std::vector<std::string>{"n", "f", "i", "n"}));
  EXPECT_EQ(shape_context_text(s, 1, "n", {}), std::nullopt);
  // Empty text is shaped successfully into no glyphs, unlike the missing master above, which gives
  // no answer at all.
  EXPECT_EQ(shape_context_text(s, 0, "", {}), std::vector<PlacedGlyph>{});
}

TEST(ShapeContextText, SourcesWaitForTheirContextFont) {
  FontSession s = fresh_native();
  EXPECT_EQ(shape_context_text(s, 0, "a", {}), std::nullopt);  // failed build
  publish_context_state(*s.context, ContextCompiling{});
  EXPECT_EQ(shape_context_text(s, 0, "a", {}), std::nullopt);

  // One variable font: each master at its own location.
  auto variable = std::make_shared<const ContextFont>(VariableContextFont{compiled(test::KARLA_VARIABLE)});
  publish_context_state(*s.context, ContextReady{variable});
  const auto light = shape_context_text(s, 0, "a", {});  // wght 100, clamped to 200
  const auto regular = shape_context_text(s, 1, "a", {});
  ASSERT_TRUE(light && regular);
  EXPECT_EQ(names(*light), std::vector<std::string>{"a"});
  // The same font serves both masters, so only their different locations can make the two advances
  // differ.
  EXPECT_LT((*light)[0].advance, (*regular)[0].advance);
  // The source has two masters, so index 2 is out of range although the font itself is ready.
  EXPECT_EQ(shape_context_text(s, 2, "a", {}), std::nullopt);

  // One font per master, the second missing.
  PerMasterContextFont per;
  per.fonts.push_back(compiled(test::DEJAVU_SANS));
  // The empty entry holds the place of the second master, since the fonts are found by master
  // index.
  per.fonts.push_back(std::nullopt);
  publish_context_state(*s.context, ContextReady{std::make_shared<const ContextFont>(std::move(per))});
  const auto first = shape_context_text(s, 0, "fi", {});
  ASSERT_TRUE(first);
  EXPECT_EQ(names(*first), std::vector<std::string>{"fi"});
  // A master without a font gives no answer, and leaves the shaping of the first one untouched.
  EXPECT_EQ(shape_context_text(s, 1, "fi", {}), std::nullopt);
}

// ---------------------------------------------------------------- pairs

TEST(LayoutFromShaped, KeepsThePairAndMeasuresFromItsLeftmostPen) {
  // The numbers mark where the first letter, the second letter and the text after the pair begin.
  // Clusters 1 and 2 therefore belong to the pair, while 0 and 3 are context.
  const PairSample sample{"mnom", 1, 2, 3};
  auto glyph = [](const char* n, double pen, double dx, double dy, double adv, std::uint32_t cl) {
    PlacedGlyph g;
    g.name = n, g.pen_x = pen, g.x_offset = dx, g.y_offset = dy, g.advance = adv, g.cluster = cl;
    return g;
  };
  {
    SCOPED_TRACE("left to right, context on both sides");
    const auto l = layout_from_shaped({glyph("m", 0, 0, 0, 50, 0), glyph("n", 50, 3, 4, 30, 1),
                                       glyph("o", 80, 0, 0, 20, 2), glyph("m", 100, 0, 0, 50, 3)},
                                      sample);
    ASSERT_TRUE(l);
    // The leftmost pen kept is 50, so n stands at 50 - 50 + 3 = 3 with its own y offset of 4, and
    // o at 80 - 50 = 30. The advance adds only the kept glyphs: 30 + 20 = 50.
    EXPECT_EQ(l->glyphs, (std::vector<PairGlyph>{{"n", 3, 4, false}, {"o", 30, 0, true}}));
    EXPECT_EQ(l->advance, 50.0);
    EXPECT_FALSE(l->ligature);
  }
  {
    SCOPED_TRACE("right to left: the second letter comes first");
    const auto l = layout_from_shaped({glyph("m", 0, 0, 0, 50, 3), glyph("o", 50, 0, 0, 20, 2),
                                       glyph("n", 70, 0, 0, 30, 1), glyph("m", 100, 0, 0, 50, 0)},
                                      sample);
    ASSERT_TRUE(l);
    // The order of the shaper is kept, and the flag for the second letter follows the cluster, not
    // the position: o moves from 50 to 0 and n from 70 to 20.
    EXPECT_EQ(l->glyphs, (std::vector<PairGlyph>{{"o", 0, 0, true}, {"n", 20, 0, false}}));
  }
  {
    SCOPED_TRACE("a ligature of both letters");
    const auto l = layout_from_shaped({glyph("m", 0, 0, 0, 50, 0), glyph("n_o", 50, 0, 0, 45, 1),
                                       glyph("m", 95, 0, 0, 50, 3)},
                                      sample);
    ASSERT_TRUE(l);
    // One glyph at cluster 1 and none at cluster 2: the whole shape counts as the first letter's,
    // and the layout is marked as a ligature.
    EXPECT_EQ(l->glyphs, (std::vector<PairGlyph>{{"n_o", 0, 0, false}}));
    EXPECT_TRUE(l->ligature);
    EXPECT_EQ(l->advance, 45.0);
  }
  {
    SCOPED_TRACE("a NaN pen is not the minimum");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto l = layout_from_shaped({glyph("n", 10, 0, 0, 30, 1), glyph("o", nan, 0, 0, 20, 2)}, sample);
    ASSERT_TRUE(l);
    // The n's own pen of 10 must be the origin, so it lands at 0; a NaN taken as the minimum would
    // have spread to every position.
    EXPECT_EQ(l->glyphs[0].x, 0.0);
  }
  // Only context was shaped, so no glyph is left for the pair and there is no layout.
  EXPECT_EQ(layout_from_shaped({glyph("m", 0, 0, 0, 50, 0)}, sample), nullptr);
}

TEST(ComposePair, OutsideJoinsModeNothing) {
  const FontSession s = open_ok({test::DEJAVU_SANS});
  EXPECT_EQ(compose_pair(s, 0, 0), nullptr);
  EXPECT_EQ(pair_outlines(s, 0, 0), std::nullopt);
}

TEST(ComposePair, CompiledFontPairsAreShapedInContextAndCached) {
  FontSession s = open_ok({test::DEJAVU_SANS});
  // Both outlines are taken while the session still has its plain glyph rows; the expected pair
  // outlines below are built from them.
  const OutlinePath n = *glyph_outline(s, "n", 0);
  const OutlinePath o = *glyph_outline(s, "o", 0);
  enter_pairs(s, {{GROUP_JOINS_LOWERCASE, U'n', U'o'}, {GROUP_JOINS_LOWERCASE, U'f', U'i'}});

  // Shaped as "mnom": the context m's are left out.
  const std::shared_ptr<const PairLayout> no = compose_pair(s, 0, 0);
  ASSERT_TRUE(no);
  // The o stands exactly at the advance of the n, 1298, so no kerning comes between them.
  EXPECT_EQ(no->glyphs, (std::vector<PairGlyph>{{"n", 0, 0, false}, {"o", 1298, 0, true}}));
  EXPECT_EQ(no->advance, 1298.0 + 1253.0);
  EXPECT_FALSE(no->ligature);
  // Compares pointers, so a second layout with equal contents would fail.
  EXPECT_EQ(compose_pair(s, 0, 0), no);  // the same shared layout

  EXPECT_EQ(glyph_advance(s, "n\xE2\x86\x92o", 0), 1298.0 + 1253.0);
  OutlinePath expected = n;
  // The n comes first and the o follows, shifted right by 1298; the comparison is exact, so this
  // order matters.
  append_transformed(expected, o, Affine{1, 0, 0, 1, 1298, 0});
  EXPECT_EQ(glyph_outline(s, "n\xE2\x86\x92o", 0), expected);
  // Glyph names are no longer rows in joins mode.
  EXPECT_EQ(glyph_outline(s, "n", 0), n);

  const std::optional<PairOutlines> parts = pair_outlines(s, 0, 0);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->first, n);
  // The second part keeps its shift within the pair, so the two parts can be drawn together
  // without moving either.
  OutlinePath second;
  append_transformed(second, o, Affine{1, 0, 0, 1, 1298, 0});
  EXPECT_EQ(parts->second, second);
  EXPECT_FALSE(parts->ligature);

  // "fi" becomes one glyph of the first letter.
  const std::optional<PairOutlines> fi = pair_outlines(s, 1, 0);
  ASSERT_TRUE(fi);
  EXPECT_TRUE(fi->ligature);
  EXPECT_TRUE(fi->second.empty());
  EXPECT_FALSE(fi->first.empty());
  EXPECT_EQ(compose_pair(s, 1, 0)->glyphs.size(), 1u);

  EXPECT_EQ(compose_pair(s, 2, 0), nullptr);  // no such pair
  EXPECT_EQ(compose_pair(s, 0, 1), nullptr);  // no such master
}

TEST(ComposePair, RightToLeftPairKeepsTheShapersOrder) {
  FontSession s = open_ok({test::DEJAVU_SANS});
  enter_pairs(s, {{GROUP_JOINS_ARABIC, U'\u0628', U'\u0628'}});
  const std::shared_ptr<const PairLayout> l = compose_pair(s, 0, 0);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->glyphs.size(), 2u);
  // Visual order: the second letter stands left, at the smallest pen.
  EXPECT_TRUE(l->glyphs[0].second);
  EXPECT_FALSE(l->glyphs[1].second);
  EXPECT_EQ(l->glyphs[0].x, 0.0);
  EXPECT_GT(l->glyphs[1].x, 0.0);
}

TEST(ComposePair, GlyphNamesReadFromTheFirstLetter) {
  // hb-shape gives DejaVu Sans's beh-alef as [uniFE8E=1|uniFE91=0]: alef's
  // final form drawn first, on the left. Named in reading order, beh's
  // form (initial or, after a joining context letter, medial) leads.
  FontSession s = open_ok({test::DEJAVU_SANS});
  enter_pairs(s, {{GROUP_JOINS_ARABIC, U'\u0628', U'\u0627'}, {GROUP_JOINS_LOWERCASE, U'n', U'o'}});
  const std::string arabic = join_glyph_names(compose_pair(s, 0, 0));
  EXPECT_TRUE(arabic == "uniFE91 + uniFE8E" || arabic == "uniFE92 + uniFE8E") << arabic;
  // Left to right, reading order and visual order agree; only the Arabic pair above has to be
  // turned round.
  EXPECT_EQ(join_glyph_names(compose_pair(s, 1, 0)), "n + o");
  // A null layout gives an empty name, so the result of compose_pair can be passed on unchecked.
  EXPECT_EQ(join_glyph_names(nullptr), "");
}

TEST(ComposePair, SourcesComposeOnceTheContextIsReadyAndFailuresAreNotCached) {
  FontSession s = fresh_native();
  enter_pairs(s, {{GROUP_JOINS_LOWERCASE, U'n', U'o'}});
  EXPECT_EQ(compose_pair(s, 0, 0), nullptr);
  EXPECT_EQ(glyph_outline(s, "n\xE2\x86\x92o", 0), std::nullopt);
  EXPECT_EQ(glyph_advance(s, "n\xE2\x86\x92o", 0), std::nullopt);
  // A failure stored here would go on answering for the pair after the context font is published
  // below.
  EXPECT_TRUE(s.pairs->layouts->lock()->empty());

  PerMasterContextFont per;
  per.fonts = {compiled(test::DEJAVU_SANS), std::nullopt};
  publish_context_state(*s.context, ContextReady{std::make_shared<const ContextFont>(std::move(per))});
  const auto l = compose_pair(s, 0, 0);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->glyphs.size(), 2u);
  EXPECT_EQ(compose_pair(s, 0, 1), nullptr);  // that master failed to build
  // The model has no n or o: the layout exists, its outline is empty.
  EXPECT_EQ(glyph_outline(s, "n\xE2\x86\x92o", 0), OutlinePath{});
}

TEST(ComposePair, PoisonedCacheAnswersNone) {
  FontSession s = open_ok({test::DEJAVU_SANS});
  enter_pairs(s, {{GROUP_JOINS_LOWERCASE, U'n', U'o'}});
  // The layout is computed and cached first, so the null below cannot come from a failed shaping.
  ASSERT_TRUE(compose_pair(s, 0, 0));
  try {
    auto guard = s.pairs->layouts->lock();
    // As with the context state, the exception has to leave the block while the guard is alive.
    throw std::runtime_error("dies inside");
  } catch (const std::runtime_error&) {
  }
  // Even a layout that was already cached is no longer handed out.
  EXPECT_EQ(compose_pair(s, 0, 0), nullptr);
  EXPECT_EQ(pair_outlines(s, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace session_shaping_test
}  // namespace tv
