// The row header's characters and contour word, the mark labels, and the
// comparison band with its toggles, read back from recorded painting.

#include <gtest/gtest.h>

#include <cstring>

#include "control/app/app.h"
#include "control/view/canvas.h"
#include "control/view/marks.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace header_test {
namespace {

using view_test::app_with;
using view_test::edited_model;
using view_test::make_source;

// The expected positions below follow from this size: the header keeps 20 points clear on the left
// and right, so its content runs from x = 20 to x = 1180, and its first line starts 16 below the
// top.
constexpr ScreenRect kCanvas{{0, 0}, {1200, 800}};

// Tries the badge's wording in both languages, so a caller need not set app.lang first. Gives null
// when neither was painted, so callers assert on it before reading its position.
const PaintOp* badge_text(const RecordingPainter& p) {
  for (const char* t : {"NOT SEEN YET", "PAS ENCORE VU"})
    if (const PaintOp* op = p.find_text(t)) return op;
  return nullptr;
}

// A cmap may give one glyph any number of code points: the label shows the
// first eight and counts the others, and stays short for a million.
TEST(DrawRowHeader, CodeLabelOfManyCodePointsIsCapped) {
  struct Case {
    std::size_t count;
    std::string label;
  };
  // The counts sit on both sides of the cap: 8 has no suffix, 9 leaves one over, and 1,100,000 - 8
  // = 1,099,992.
  const Case cases[] = {
      {8, "U+0041 U+0042 U+0043 U+0044 U+0045 U+0046 U+0047 U+0048"},
      {9, "U+0041 U+0042 U+0043 U+0044 U+0045 U+0046 U+0047 U+0048 … (+1)"},
      {1'100'000, "U+0041 U+0042 U+0043 U+0044 U+0045 U+0046 U+0047 U+0048 … (+1099992)"},
  };
  for (const Case& c : cases) {
    App app = app_with(make_source({{"g"}}));
    std::vector<std::uint32_t>& cps = app.source->rows[0].code_points;
    // Consecutive values from U+0041 make the first eight predictable. The largest run ends at
    // 0x41 + 1,099,999 = 1,100,064, still below Unicode's last code point, 1,114,111.
    for (std::size_t i = 0; i < c.count; ++i) cps.push_back(static_cast<std::uint32_t>(0x41 + i));
    RecordingPainter p;
    draw_row_header(app, p, kCanvas, 0);
    EXPECT_NE(p.find_text(c.label), nullptr) << c.count;
  }
}

TEST(DrawRowHeader, CharactersShownOnlyWhenVisible) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> code_points;
    // Stands in for the characters when the row has no code point of its own; the label still
    // reads "unencoded".
    std::optional<char32_t> base;
    const char* code_label;
    const char* chars;  // null: none drawn
  };
  // Every code point goes into the label, but only the first is drawn as a character, and only if
  // it leaves visible ink and the interface fonts have it.
  const Case cases[] = {
      {"letter", {0x61}, std::nullopt, "U+0061", "a"},
      {"two code points, first shown", {0xE9, 0x45}, std::nullopt, "U+00E9 U+0045", "é"},
      {"space", {0x20}, std::nullopt, "U+0020", nullptr},
      {"no-break space", {0xA0}, std::nullopt, "U+00A0", nullptr},
      {"control", {0x85}, std::nullopt, "U+0085", nullptr},
      {"zero width space", {0x200B}, std::nullopt, "U+200B", nullptr},
      {"zero width joiner", {0x200D}, std::nullopt, "U+200D", nullptr},
      {"word joiner", {0x2060}, std::nullopt, "U+2060", nullptr},
      {"byte order mark", {0xFEFF}, std::nullopt, "U+FEFF", nullptr},
      {"soft hyphen", {0xAD}, std::nullopt, "U+00AD", nullptr},
      {"ideographic space", {0x3000}, std::nullopt, "U+3000", nullptr},
      {"missing from the interface fonts", {0x4E00}, std::nullopt, "U+4E00", nullptr},
      {"unencoded with a base character", {}, U'a', "unencoded", "a"},
      {"unencoded", {}, std::nullopt, "unencoded", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"g"}}));
    app.source->rows[0].code_points = c.code_points;
    app.source->rows[0].base_char = c.base;
    RecordingPainter p;
    draw_row_header(app, p, kCanvas, 0);
    const PaintOp* code = p.find_text(c.code_label);
    ASSERT_NE(code, nullptr);
    const PaintOp* badge = badge_text(p);
    ASSERT_NE(badge, nullptr);
    // The badge's text sits 7 points inside its box, 14 after what precedes it.
    float before_badge = code->rect.max.x;
    // With no characters drawn, before_badge stays at the label's right edge: the badge moves up
    // against the label and no empty slot is left between them.
    if (c.chars) {
      const PaintOp* chars = p.find_text(c.chars);
      ASSERT_NE(chars, nullptr);
      EXPECT_EQ(chars->points[0].x, code->rect.max.x + 14.0f);
      EXPECT_EQ(chars->points[0].y, 16.0f + 2.0f);
      EXPECT_EQ(chars->width, 16.0f);
      before_badge = chars->rect.max.x;
    } else {
      // There is no string to search for when nothing should be drawn, so the count of painted
      // texts shows that no blank or replacement character slipped in.
      EXPECT_EQ(p.of(PaintOp::Kind::Text).size(), 4u);  // title, code, badge, info
    }
    EXPECT_EQ(badge->points[0].x, before_badge + 14.0f + 7.0f);
  }
}

// A pair's title and characters with letters the interface fonts lack
// (here, as the recording painter has it, from U+3000 on): the title
// names them by code point, never as "?", and the characters are left out.
TEST(DrawRowHeader, PairLettersTheFontsLackAreNamedByCodePoint) {
  struct Case {
    char32_t first, second;
    const char* title;
    bool chars;
  };
  // The title replaces each letter separately, so the third case keeps its "a", while a single
  // missing letter is enough to drop the characters as a whole.
  const Case cases[] = {
      {U'a', U'n', "a\u2192n", true},
      {U'\u4E00', U'\u4E01', "U+4E00\u2192U+4E01", false},
      {U'a', U'\u4E01', "a\u2192U+4E01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    App app = app_with(make_source({{"g"}}));
    SessionItem& row = app.source->rows[0];
    row.pair = std::pair{c.first, c.second};
    // The row carries the pair's letters as code points too, as the header labels those as well as
    // the title.
    row.code_points = {static_cast<std::uint32_t>(c.first), static_cast<std::uint32_t>(c.second)};
    RecordingPainter p;
    draw_row_header(app, p, kCanvas, 0);
    const PaintOp* title = p.find_text(c.title);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->points[0].x, 20.0f);
    // The expected text is built from the row by pair_chars_text, so this checks whether the
    // characters are painted, not how they are spelled.
    EXPECT_EQ(p.find_text(pair_chars_text(row)) != nullptr, c.chars);
    for (const PaintOp* op : p.of(PaintOp::Kind::Text))
      EXPECT_EQ(op->text.find('?'), std::string::npos) << op->text;
  }
}

TEST(DrawRowHeader, ContourWordInBothLanguages) {
  struct Case {
    int contours;
    bool english;
    const char* ending;
  };
  // French keeps the singular for zero as well as one, hence "0 contour"; the plural starts at
  // two.
  const Case cases[] = {{0, false, " · 0 contour"}, {1, true, " · 1 contour"},
                        {2, false, " · 2 contours"}, {3, true, " · 3 contours"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    // A size of 0 gives a glyph without contours and any other size gives it one, which is why the
    // loop below starts at 1: for 3 contours it adds two.
    FontSession source = make_source({{"g", c.contours ? 100.0 : 0.0}});
    // This reference points into the source's model, so the edits must be done before the source
    // is moved into the app.
    Layer& layer = edited_model(source).glyphs[0].layers.begin()->second;
    for (int i = 1; i < c.contours; ++i) layer.contours.push_back(view_test::square_contour(50, 200.0 * i));
    App app = app_with(std::move(source));
    app.lang = c.english;
    RecordingPainter p;
    draw_row_header(app, p, kCanvas, 0);
    bool found = false;
    for (const PaintOp* op : p.of(PaintOp::Kind::Text)) {
      const std::string& t = op->text;
      // The length is tested first because a shorter text would make the subtraction wrap and
      // compare throw. Matching the very end keeps "1 contour" from being satisfied by "1
      // contours".
      found |= t.size() >= std::strlen(c.ending) &&
               t.compare(t.size() - std::strlen(c.ending), std::string::npos, c.ending) == 0;
    }
    EXPECT_TRUE(found);
  }
}

// The second argument is how many marks come before these, so 4 numbers them 5 and 6. The form
// with an output vector appends and leaves what was there. Of a mark's two strings only the last
// one reaches the label.
TEST(MarkLabels, NumberedFromFirstWithNotesAndBothFormsAgree) {
  const std::vector<Mark> marks = {{1, 2, "", ""}, {3, 4, "Bold", "trop gras"}};
  EXPECT_EQ(mark_labels(marks, 0), (std::vector<std::string>{"1", "2 trop gras"}));
  std::vector<std::string> out = {"kept"};
  mark_labels(marks, 4, out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "5", "6 trop gras"}));
  EXPECT_TRUE(mark_labels({}, 3).empty());
}

TEST(DrawRowHeader, MarksLineJoinsLabels) {
  App app = app_with(make_source({{"g"}}));
  app.lang = false;
  app.review.passes[0].st["g"].m = {{1, 2, "", ""}, {3, 4, "", "pointe"}};
  RecordingPainter p;
  // The marks line adds 18 to the plain header's 68, so what is drawn below must start from the
  // returned height, here 86, and not from a constant.
  EXPECT_EQ(draw_row_header(app, p, kCanvas, 0), 16.0f + 52.0f + 18.0f);
  const PaintOp* line = p.find_text("Repères : 1  ·  2 pointe");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->points[0], (Vec2{20.0f, 16.0f + 52.0f - 4.0f}));
}

// The band: which texts it shows by pass and comparison document.
TEST(ComparisonBand, TextsByPassAndPreviousVersion) {
  struct Case {
    const char* what;
    // Index into the passes, from 0, while the texts count from 1: at index 2 the band describes
    // index 1 and calls it "pass 2".
    std::uint64_t pass;
    bool compare;
    bool english;
    // The glyph's entry in the pass before the current one; unused when pass is 0.
    Entry previous;
    std::vector<const char*> shown;
    std::vector<const char*> absent;
  };
  Entry ok;
  ok.s = "ok";
  Entry flagged;
  flagged.s = "fix";
  flagged.n = "courbe à revoir";
  flagged.m = {{1, 1, "", ""}, {2, 2, "", "ici"}};
  Entry one_mark;
  one_mark.m = {{1, 1, "", ""}};
  const Case cases[] = {
      {"second pass, approved before, no document", 1, false, false, ok,
       {"Validé en passe 1", "Pas de note.", "pas de version d'avant"},
       {"Voir avant (A)", "Filigrane d'avant (G)"}},
      {"third pass, flagged with marks and a note", 2, false, true, flagged,
       {"Flagged in pass 2", "dashed marks: 1 · 2 ici", "“courbe à revoir”", "no previous version"},
       {"No note."}},
      {"the same note in French", 2, false, false, flagged, {"« courbe à revoir »"}, {"“courbe à revoir”"}},
      {"one mark, not seen", 1, true, false, one_mark,
       {"Pas vu en passe 1", "repère en pointillés : 1", "Pas de note.", "Voir avant (A)",
        "Filigrane d'avant (G)"},
       {"pas de version d'avant"}},
      {"first pass with a document", 0, true, true, Entry{},
       {"Compared with the previous version", "Show before (A)", "Previous outline (G)"},
       {"no previous version", "No note."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"g"}}));
    app.lang = c.english;
    app.review.passes.resize(c.pass + 1);
    app.review.current = c.pass;
    // The first pass has no predecessor, and the unsigned index would wrap at 0 - 1.
    if (c.pass > 0) app.review.passes[c.pass - 1].st["g"] = c.previous;
    if (c.compare) app.compare_source = make_source({{"g"}});
    RecordingPainter p;
    // The band takes 46: its box of 34, from 68 to 102, and 12 free below it, ending at 114.
    EXPECT_EQ(draw_row_header(app, p, kCanvas, 0), 16.0f + 52.0f + 46.0f);
    for (const char* t : c.shown) EXPECT_NE(p.find_text(t), nullptr) << t;
    for (const char* t : c.absent) EXPECT_EQ(p.find_text(t), nullptr) << t;
    // The band's box spans the header's width, 34 high.
    bool band = false;
    for (const PaintOp* op : p.of(PaintOp::Kind::RectFilled))
      band |= op->rect == ScreenRect{{20, 68}, {1180, 102}};
    EXPECT_TRUE(band);
  }
}

TEST(ComparisonBand, AbsentInTheFirstPassWithoutDocument) {
  App app = app_with(make_source({{"g"}}));
  RecordingPainter p;
  EXPECT_EQ(draw_row_header(app, p, kCanvas, 0), 16.0f + 52.0f);
  // The key hint is the same in both languages, so this holds whatever app.lang is.
  EXPECT_FALSE(p.has_text_containing("(A)"));
  EXPECT_TRUE(p.of(PaintOp::Kind::RectFilled).empty());  // the plain badge is only outlined
}

TEST(ComparisonBand, TogglesFlipTheirSettingAndLabel) {
  App app = app_with(make_source({{"g"}}));
  app.compare_source = make_source({{"g"}});
  app.settings.ghost = true;
  ScreenRect ghost_rect, before_rect;
  std::string clicked;
  // Plays the mouse: the header hands over each toggle's rectangle and id, and a true answer
  // counts as a click. It captures clicked by reference, so changing that string steers the next
  // draw; while it is empty nothing is clicked and only the rectangles are gathered.
  const ToggleSense sense = [&](ScreenRect r, std::string_view id) {
    (id == kToggleGhost ? ghost_rect : before_rect) = r;
    return id == clicked;
  };
  RecordingPainter p0;
  draw_row_header(app, p0, kCanvas, 0, sense);
  // Right to left: the ghost toggle ends 8 points inside the band, the
  // other one 6 points before it.
  EXPECT_EQ(ghost_rect.max.x, 1180.0f - 8.0f);
  EXPECT_EQ(before_rect.max.x, ghost_rect.min.x - 6.0f);
  EXPECT_EQ(ghost_rect.center().y, 68.0f + 17.0f);

  clicked = kToggleGhost;
  RecordingPainter p1;
  draw_row_header(app, p1, kCanvas, 0, sense);
  // It was set to true above, so one click turns it off, and the other toggle's setting must not
  // move with it.
  EXPECT_FALSE(app.settings.ghost);
  EXPECT_FALSE(app.show_before);

  clicked = kToggleBefore;
  RecordingPainter p2;
  draw_row_header(app, p2, kCanvas, 0, sense);
  EXPECT_TRUE(app.show_before);
  RecordingPainter p3;
  // The label is read from a further draw without a click; with the id left in place, this draw
  // would flip show_before back.
  clicked.clear();
  draw_row_header(app, p3, kCanvas, 0, sense);
  EXPECT_NE(p3.find_text("Show after (A)"), nullptr);
  EXPECT_EQ(p3.find_text("Show before (A)"), nullptr);
}

}  // namespace
}  // namespace header_test
}  // namespace tv
