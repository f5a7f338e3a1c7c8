// The cell headers, the zoom strip and the mark-note editor of the canvas,
// read back from recorded painting and from the App they change.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/view/canvas.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace canvas_controls_test {
namespace {

using view_test::app_with;
using view_test::make_source;

TEST(FormatAxisValues, OneTextPerAxisRoundedToAWholeNumber) {
  EXPECT_EQ(format_axis_values({}), std::vector<std::string>{});
  // 87.5 is exact in a float and halfway between 87 and 88; it goes to 88, the even one.
  EXPECT_EQ(format_axis_values({{"wght", 87.5f}, {"wdth", 100.0f}}),
            (std::vector<std::string>{"wght 88", "wdth 100"}));
  struct Case {
    float value;
    const char* text;
  };
  // Halves go to the even neighbour; a small negative keeps its sign.
  const Case cases[] = {{10.5f, "opsz 10"}, {11.5f, "opsz 12"}, {0.1f, "opsz 0"},
                        {-0.4f, "opsz -0"}, {-12.0f, "opsz -12"}, {399.9999f, "opsz 400"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_axis_values({{"opsz", c.value}}), std::vector<std::string>{c.text});
  }
}

TEST(DrawCellHeader, NameBeforeLabelAndAxisValues) {
  struct Case {
    const char* what;
    bool compare;
    bool show_before;
    bool english;
    std::vector<AxisSetting> location;
    const char* before;  // null: no label
    const char* axes;    // null: no axis text
  };
  const Case cases[] = {
      {"plain, two axes", false, false, true, {{"wght", 700.0f}, {"wdth", 75.0f}}, nullptr,
       "wght 700 wdth 75"},
      {"before shown, English", true, true, true, {{"wght", 400.0f}}, "· before", "wght 400"},
      {"before shown, French", true, true, false, {{"wght", 400.0f}}, "· avant", "wght 400"},
      {"previous version open, current shown", true, false, true, {}, nullptr, nullptr},
      {"before asked without a previous version", false, true, true, {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"a"}}, {"Light", "Bold"}));
    app.lang = c.english;
    app.show_before = c.show_before;
    // The label needs a previous version and show_before together; the last two cases give one
    // without the other and expect no label.
    if (c.compare) app.compare_source = make_source({{"a"}}, {"Light", "Bold"});
    // The header is drawn below for master index 1, so the location goes on that master and the
    // name read back is "Bold".
    app.source->masters[1].location = c.location;
    const CanvasColors col = canvas_colors(*app.palette);
    RecordingPainter p;
    draw_cell_header(app, p, 1, 300.0f, 400.0f, 111.0f);
    const auto texts = p.of(PaintOp::Kind::Text);
    // The comparisons add as 0 or 1: with a label and axes the count is 1 + 1 + 1 = 3. Stopping
    // here on a mismatch keeps the indexes below in range.
    ASSERT_EQ(texts.size(), 1u + (c.before != nullptr) + (c.axes != nullptr));
    const PaintOp& name = *texts[0];
    EXPECT_EQ(name.text, "Bold");
    EXPECT_EQ(name.family, FontFamily::Semibold);
    EXPECT_EQ(name.width, 12.5f);
    EXPECT_EQ(name.anchor, TextAnchor::LeftCenter);
    EXPECT_EQ(name.points[0], (Vec2{300.0f, 111.0f}));
    EXPECT_EQ(name.color, col.body_text);
    // The label, when there is one, takes slot 1 and leaves the axis text slot 2; without it the
    // axis text is at 1.
    std::size_t k = 1;
    if (c.before) {
      const PaintOp& before = *texts[k++];
      EXPECT_EQ(before.text, c.before);
      EXPECT_EQ(before.family, FontFamily::Proportional);
      EXPECT_EQ(before.width, 12.5f);
      // Placed from the measured right edge of the name, so a longer name pushes the label along.
      EXPECT_EQ(before.points[0], (Vec2{name.rect.max.x + 8.0f, 111.0f}));
      EXPECT_EQ(before.anchor, TextAnchor::LeftCenter);
      EXPECT_EQ(before.color, col.attention);
    }
    if (c.axes) {
      const PaintOp& axes = *texts[k];
      EXPECT_EQ(axes.text, c.axes);
      EXPECT_EQ(axes.family, FontFamily::Monospace);
      EXPECT_EQ(axes.width, 10.5f);
      // The cell starts at 300 and is 400 wide: the axis text is anchored by its right end at 700.
      EXPECT_EQ(axes.points[0], (Vec2{700.0f, 111.0f}));
      EXPECT_EQ(axes.anchor, TextAnchor::RightCenter);
      EXPECT_EQ(axes.color, col.muted_text);
    }
  }
}

// Holds its own copies of the id and the hover text, since the views a callback receives need not
// outlive the call.
struct SensedButton {
  ScreenRect rect;
  std::string id;
  std::string hover;
};

// Records every button the strip lays out and clicks the one named.
ButtonSense recorder(std::vector<SensedButton>& out, std::string_view click = {}) {
  // The callback keeps a reference to the vector, which must outlive it, as must the text behind
  // the click view. Returning true is what tells the strip that a button was pressed.
  return [&out, click](ScreenRect r, std::string_view id, std::string_view hover) {
    out.push_back({r, std::string(id), std::string(hover)});
    return id == click;
  };
}

TEST(DrawZoomStrip, RightToLeftLayout) {
  struct Case {
    float zoom;
    bool english;
    const char* fit;  // null: no fit button
    const char* label;
    bool strong;
  };
  // 2.25 is exact in binary and so a true tie between 2.2 and 2.3; it is shown with the even
  // digit, as ×2.2.
  const Case cases[] = {
      {1.0f, true, nullptr, "×1.0", false},
      {2.25f, true, "Fit (0)", "×2.2", true},
      {40.0f, false, "Dessin entier (0)", "×40.0", true},
  };
  constexpr float kRight = 900.0f, kTop = 100.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    App app = app_with(make_source({{"a"}}));
    app.zoom = c.zoom;
    app.lang = c.english;
    const CanvasColors col = canvas_colors(*app.palette);
    RecordingPainter p;
    std::vector<SensedButton> buttons;
    draw_zoom_strip(app, p, kRight, kTop, recorder(buttons));
    EXPECT_EQ(app.zoom, c.zoom);  // nothing clicked
    std::vector<std::string> ids;
    for (const SensedButton& b : buttons) ids.push_back(b.id);
    std::vector<std::string> want;
    want.emplace_back(kZoomIn);
    want.emplace_back(kZoomOut);
    if (c.fit) want.emplace_back(kZoomFit);
    // Compared in order, as the strip lays its buttons out from the right. It stops on a mismatch
    // because the hover checks further down index the first two buttons.
    ASSERT_EQ(ids, want);
    if (c.fit) {
      EXPECT_NE(p.find_text(c.fit), nullptr);
    } else {
      EXPECT_EQ(p.find_text("Fit (0)"), nullptr);
    }
    // From the strip's right edge, 4 points apart, all on its middle line;
    // the factor has the room of its widest value, "×40.0".
    float right = kRight - 6.0f;
    const PaintOp* label = p.find_text(c.label);
    ASSERT_NE(label, nullptr);
    const float room = p.text_size("×40.0", FontFamily::Monospace, 11.0f).x;
    for (const SensedButton& b : buttons) {
      SCOPED_TRACE(b.id);
      // The factor stands between "+" and "−" but is no button, so the walk accounts for it on
      // reaching "−". Its text ends at the current right edge, yet the room of "×40.0" is skipped
      // however short the text is: a strip that skipped the text's own width would fail here for
      // ×1.0.
      if (b.id == kZoomOut) {
        EXPECT_EQ(label->rect.max.x, right);
        EXPECT_EQ(label->family, FontFamily::Monospace);
        EXPECT_EQ(label->width, 11.0f);
        EXPECT_EQ(label->color, c.strong ? col.strong_text : col.faint_text);
        right -= room + 4.0f;
      }
      EXPECT_EQ(b.rect.max.x, right);
      EXPECT_EQ(b.rect.center().y, kTop + 19.0f);
      EXPECT_GE(b.rect.min.x, kRight - 300.0f);
      right = b.rect.min.x - 4.0f;
    }
    EXPECT_EQ(buttons[0].hover,
              c.english ? "Zoom in (+, or Ctrl and wheel, or pinch)"
                        : "Zoomer (+, ou Ctrl et molette, ou pincer)");
    EXPECT_EQ(buttons[1].hover, c.english ? "Zoom out (−)" : "Dézoomer (−)");
    EXPECT_NE(p.find_text("+"), nullptr);
    // The label is the minus sign U+2212, not the hyphen of the keyboard.
    EXPECT_NE(p.find_text("\u2212"), nullptr);
  }
}

// Clicking "+" or "−" twice on the same spot zooms twice: no button moves
// with the zoom, "Fit" coming in included.
TEST(DrawZoomStrip, TheButtonsStayWhereTheyAreFromOneZoomToTheNext) {
  // The rectangles seen at the first zoom, against which the later ones are compared; the one for
  // "+" is also where the clicks after the loop go.
  std::optional<ScreenRect> in, out;
  // Powers of 1.5, the factor of one click, with some left out, up to the limit of 40. The
  // factor's text grows on the way from four characters, ×1.0, to five, ×11.4.
  for (float zoom : {1.0f, 1.5f, 2.25f, 3.375f, 5.0625f, 11.39f, 25.63f, 40.0f}) {
    SCOPED_TRACE(zoom);
    App app = app_with(make_source({{"a"}}));
    app.zoom = zoom;
    app.lang = true;
    RecordingPainter p;
    std::vector<SensedButton> buttons;
    draw_zoom_strip(app, p, 900.0f, 100.0f, recorder(buttons));
    for (const SensedButton& b : buttons) {
      // A reference, so that the assignment below fills in or out itself. The fit button also
      // lands on out here, and has to be skipped before it can be stored there.
      std::optional<ScreenRect>& first = b.id == kZoomIn ? in : out;
      if (b.id == kZoomFit) continue;
      if (!first) first = b.rect;
      EXPECT_EQ(b.rect.min.x, first->min.x) << b.id;
      EXPECT_EQ(b.rect.max.x, first->max.x) << b.id;
    }
  }
  // Zooming in from no zoom by clicking "+" where it was: the zoom grows.
  App app = app_with(make_source({{"a"}}));
  app.lang = true;
  // The App is kept from one turn to the next, so the clicks add up: 1 × 1.5 = 1.5, then 2.25,
  // then 3.375.
  for (float expected : {1.5f, 2.25f, 3.375f}) {
    RecordingPainter p;
    std::vector<SensedButton> buttons;
    const Vec2 at = in->center();
    // Answers by position and not by id: had "+" moved away from the first rectangle's centre, the
    // click would miss it and the zoom would stay. The right and bottom edges are left out, so two
    // touching buttons could not both take the click.
    draw_zoom_strip(app, p, 900.0f, 100.0f, [&](ScreenRect r, std::string_view, std::string_view) {
      return at.x >= r.min.x && at.x < r.max.x && at.y >= r.min.y && at.y < r.max.y;
    });
    EXPECT_FLOAT_EQ(app.zoom, expected);
  }
}

TEST(DrawZoomStrip, ButtonsChangeTheZoomAndPan) {
  struct Case {
    const char* what;
    float zoom;
    std::string_view click;
    float zoom_after;
    bool pan_kept;
  };
  // A click multiplies or divides by 1.5 and the result is held between 1 and 40: 30 × 1.5 = 45
  // becomes 40, and 1.4 / 1.5 = 0.93 becomes 1. Wherever the zoom ends at 1 the pan is dropped
  // with it, even when it was 1 already.
  const Case cases[] = {
      {"in", 2.0f, kZoomIn, 3.0f, true},
      {"in from no zoom", 1.0f, kZoomIn, 1.5f, true},
      {"in clamped at the top", 30.0f, kZoomIn, 40.0f, true},
      {"in at the top", 40.0f, kZoomIn, 40.0f, true},
      {"out", 2.25f, kZoomOut, 1.5f, true},
      {"out to just under 1 snaps to no zoom", 1.4f, kZoomOut, 1.0f, false},
      {"out at no zoom", 1.0f, kZoomOut, 1.0f, false},
      {"fit", 6.0f, kZoomFit, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"a"}}));
    app.zoom = c.zoom;
    app.pan_center = Point{120, 340};
    RecordingPainter p;
    std::vector<SensedButton> buttons;
    draw_zoom_strip(app, p, 900.0f, 100.0f, recorder(buttons, c.click));
    EXPECT_FLOAT_EQ(app.zoom, c.zoom_after);
    EXPECT_EQ(app.pan_center.has_value(), c.pan_kept);
  }
}

// The origin is 21 right of the badge and 14 above it, and the editor is 240 wide. From a badge at
// 333 it spans 354 to 594 and just fits; from 334 it would reach 595, so it flips to 334 − 21 −
// 240 = 73.
TEST(MarkNoteEditorOrigin, BesideTheBadgeWithinTheCell) {
  struct Case {
    const char* what;
    Vec2 badge;
    float ya, yb;
    Vec2 want;
  };
  // The cell's right edge is 600: the editor may reach 594.
  const Case cases[] = {
      {"right of the badge", {100, 300}, 100, 500, {121, 286}},
      {"exactly fits on the right", {333, 300}, 100, 500, {354, 286}},
      {"flips to the left near the edge", {334, 300}, 100, 500, {73, 286}},
      {"kept under the area's top", {100, 90}, 100, 500, {121, 106}},
      {"kept over the area's bottom", {100, 490}, 100, 500, {121, 466}},
      {"smallest area", {100, 400}, 100, 220, {121, 186}},
  };
  // Vertically the origin is held between 6 under the area's top and 34 over its bottom. A badge
  // at 90 gives 76, raised to 106; one at 490 gives 476, cut to 466. In an area from 100 to 220
  // the range is 106 to 186.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mark_note_editor_origin(c.badge, 20.0f, 600.0f, c.ya, c.yb), c.want);
  }
  // A cell from 20 to 300: no room on the right of a badge at 100, none on
  // its left either; the field stays in the cell, over the badge.
  EXPECT_EQ(mark_note_editor_origin({100, 300}, 20.0f, 300.0f, 100, 500), (Vec2{26, 286}));
  // Here the left side has room: 290 − 21 − 240 = 29, still right of 26, the cell's edge plus 6.
  EXPECT_EQ(mark_note_editor_origin({290, 300}, 20.0f, 300.0f, 100, 500), (Vec2{29, 286}));
}

TEST(ApplyMarkNoteEdit, StoresTheTextAndClosesOnLostFocus) {
  struct Case {
    const char* what;
    bool changed, deactivated;
    const char* note;
    bool still_selected;
  };
  // The two flags act apart: a change stores the text, a lost focus closes the editor. In the
  // third case the text waiting in the App is not stored, because no change was reported.
  const Case cases[] = {
      {"typing", true, false, "trop épais", true},
      {"typing then Enter", true, true, "trop épais", false},
      {"focus lost without a change", false, true, "", false},
      {"nothing happened", false, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"a"}, {"b"}}));
    add_mark(app, 1, "", 10, 20);
    add_mark(app, 1, "", 30, 40);
    app.selected_mark = 0;
    // The spaces at both ends are there to be trimmed: the note expected is the bare text.
    app.mark_note_text = "  trop épais ";
    apply_mark_note_edit(app, 1, c.changed, c.deactivated);
    const Entry* e = find_entry(app, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m[0].n, c.note);
    EXPECT_EQ(e->m[1].n, "");  // only the selected mark
    EXPECT_EQ(app.selected_mark.has_value(), c.still_selected);
  }
}

// Both flags are set, yet without a selection there is no mark to write to. The selection has to
// be cleared by hand because add_mark makes one.
TEST(ApplyMarkNoteEdit, WithoutASelectedMarkNothingChanges) {
  App app = app_with(make_source({{"a"}}));
  add_mark(app, 0, "", 10, 20);
  app.selected_mark.reset();
  app.mark_note_text = "x";
  apply_mark_note_edit(app, 0, true, true);
  EXPECT_EQ(find_entry(app, 0)->m[0].n, "");
}

}  // namespace
}  // namespace canvas_controls_test
}  // namespace tv
