/*
 * Checks the shared widgets: number formatting, icon shapes, text painting and cutting, and two
 * interactive controls. Formatting and icon tests compare plain values; the others create a
 * toolkit, because measuring text and drawing need its fonts and an open window. Expected sizes
 * are mostly built from text_width and line_height rather than fixed numbers, so they follow the
 * loaded font.
 */
#include "control/ui/widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "control/app/notice.h"
#include "support.h"

namespace tv {
namespace widgets_test {
namespace {

// icon_button and tab_bar are not given a font, so the widths expected of them below hold only
// while this matches the one they draw with.
const UiFont kBody{12.5f, UiFamily::Proportional};

TEST(FormatThousands, GroupsOfThree) {
  struct Case {
    std::uint64_t value;
    bool english;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "0"},
      {999, true, "999"},
      {1000, true, "1,000"},
      {1000, false, "1\u00a0000"},  // a no-break space, not a plain one
      {1234567, true, "1,234,567"},
      {1234567, false, "1\u00a0234\u00a0567"},
      {18446744073709551615u, true, "18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_thousands(c.value, c.english), c.text);
  }
}

TEST(IconGrid, CentredWithItsUnitAndStroke) {
  struct Case {
    float x, y, w, h;
    IconGrid expected;
    float stroke;
  };
  // An icon lives on a 20 by 20 grid fitted to the shorter side and centred on the longer: 40 by
  // 20 gives a unit of 20 / 20 = 1 and an origin of (40 - 20) / 2 = 10. The stroke is 1.4 units,
  // so a unit of 1.4 gives 1.96.
  const Case cases[] = {
      {0, 0, 40, 20, {10, 0, 1}, 1.4f},     // the grid origin 10 in from the left
      {5, 5, 10, 10, {5, 5, 0.5f}, 1.0f},   // 0.7 is raised to 1
      {0, 0, 28, 28, {0, 0, 1.4f}, 1.96f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const IconGrid g = icon_grid(c.x, c.y, c.w, c.h);
    EXPECT_FLOAT_EQ(g.origin_x, c.expected.origin_x);
    EXPECT_FLOAT_EQ(g.origin_y, c.expected.origin_y);
    EXPECT_FLOAT_EQ(g.unit, c.expected.unit);
    EXPECT_FLOAT_EQ(g.stroke_width(), c.stroke);
  }
  EXPECT_FLOAT_EQ(icon_grid(0, 0, NAN, 30).unit, 1.5f);  // the height when the width is no number
}

TEST(IconShapes, EyeOutlineRepeatsItsCorners) {
  const std::vector<IconShape> eye = tool_icon_shapes(ToolIcon::Eye);
  ASSERT_EQ(eye.size(), 2u);
  const std::vector<GridPoint>& p = eye[0].points;
  // Two lids of 13 points each: indices 12 and 13 both stand on the right corner, 0 and 25 both on
  // the left one.
  ASSERT_EQ(p.size(), 26u);
  EXPECT_TRUE(eye[0].closed);
  EXPECT_EQ(p[0], (GridPoint{2, 10}));
  EXPECT_NEAR(p[12].x, 18, 1e-5);
  EXPECT_NEAR(p[13].x, 18, 1e-5);
  EXPECT_NEAR(p[6].y, 5, 1e-5);  // the top of the upper lid
  EXPECT_EQ(p[25], (GridPoint{2, 10}));
  EXPECT_EQ(eye[1].kind, IconShape::Kind::Circle);
  EXPECT_EQ(tool_icon_shapes(ToolIcon::EyeHidden).size(), 3u);
}

TEST(IconShapes, ArcsHaveTheirPointCounts) {
  const std::vector<GridPoint> history = history_arc_points();
  // An arc has one point more than its segments, so index 18 is the end angle of 2.0 and index 0
  // the start angle of -2.6.
  ASSERT_EQ(history.size(), 19u);
  EXPECT_NEAR(history[0].x, 10 + 6.5f * std::cos(-2.6f), 1e-5);
  EXPECT_NEAR(history[18].y, 10 + 6.5f * std::sin(2.0f), 1e-5);
  const std::vector<GridPoint> arc = arc_points(10, 8, 6, 0, 3.14159265f, 14);
  ASSERT_EQ(arc.size(), 15u);
  // Halfway through 14 segments the angle is a quarter turn, so y is the centre's 8 plus the
  // radius 6; y grows downwards.
  EXPECT_NEAR(arc[7].y, 14, 1e-4);
  for (int k = 0; k < kToolIconCount; ++k)
    EXPECT_FALSE(tool_icon_shapes(static_cast<ToolIcon>(k)).empty()) << k;
  // The bound is written out here, unlike the loop above, so a kind numbered 8 or more is covered
  // only once it is raised.
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(icon_shapes(static_cast<IconKind>(k)).empty()) << k;
}

TEST(PaintAlignedText, AlignsOnThePointGiven) {
  ui_test::Toolkit toolkit;
  toolkit.begin_window();
  ImDrawList& d = *ImGui::GetWindowDrawList();
  const float w = text_width("Exporter", kBody);
  const float h = line_height(kBody);
  // The point is the right edge and vertical middle of the text; the limit of 1000 is wide enough
  // that nothing is cut and the full measured width applies.
  const Rect r = paint_aligned_text(d, TextAlign::End, TextAlign::Center, "Exporter", kBody, 100,
                                    50, 1000, rgb(0x303030));
  EXPECT_FLOAT_EQ(r.x, 100 - w);
  EXPECT_FLOAT_EQ(r.y, 50 - h / 2);
  EXPECT_FLOAT_EQ(r.right(), 100);
  EXPECT_FLOAT_EQ(r.h, h);
  const Rect c = paint_aligned_text(d, TextAlign::Center, TextAlign::End, "Exporter", kBody, 100,
                                    50, 1000, rgb(0x303030));
  EXPECT_FLOAT_EQ(c.x, 100 - w / 2);
  EXPECT_FLOAT_EQ(c.bottom(), 50);
  // Empty text gives a rectangle with no height either, not one line high, placed at the given
  // point.
  const Rect empty =
      paint_aligned_text(d, TextAlign::Start, TextAlign::Start, "", kBody, 3, 4, 100, rgb(0));
  EXPECT_EQ(empty, (Rect{3, 4, 0, 0}));
  toolkit.end_window();
}

TEST(FitText, CutsWithAnEllipsisWithinTheWidth) {
  ui_test::Toolkit toolkit;
  const std::string long_text = "Nouvelle passe avec les glyphes à corriger";
  const float full = text_width(long_text, kBody);
  EXPECT_EQ(fit_text(long_text, kBody, full + 1), long_text);
  const std::string cut = fit_text(long_text, kBody, full / 2);
  // Stops the test before size() - 3 can wrap around below zero, which would make substr throw.
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "…");
  EXPECT_LE(text_width(cut, kBody), full / 2);
  EXPECT_GT(text_width(fit_text(long_text, kBody, full / 2 + 20), kBody), text_width(cut, kBody));
  // A width of 0 lays out within 8 points: no letter fits beside the ellipsis.
  EXPECT_EQ(fit_text(long_text, kBody, 0), "…");
  // Cuts fall between characters, never inside one.
  const std::string accents = fit_text("éééééééééééééééééééé", kBody, 30);
  // Whole letters plus the ellipsis give an odd size, 2k + 3; half a letter would make it even,
  // and so would the uncut 40 bytes.
  EXPECT_EQ(accents.size() % 2, 1u);  // two bytes a letter, three for "…"
}

TEST(IconButton, IsTheLabelPlus36By24) {
  ui_test::Toolkit toolkit;
  const Palette p = theme_palette(false);
  toolkit.begin_window();
  const Response r = icon_button(p, IconKind::Export, "Exporter", p[kControlBg], p[kText], p[kBorder]);
  EXPECT_FLOAT_EQ(r.rect.w, text_width("Exporter", kBody) + 36);
  EXPECT_FLOAT_EQ(r.rect.h, 24);
  EXPECT_FALSE(r.clicked);
  toolkit.end_window();
}

TEST(TabBar, AClickOnAnotherTabSelectsIt) {
  ui_test::Toolkit toolkit;
  const Palette p = theme_palette(true);
  const std::vector<std::string> labels = {"Revue", "Fonte"};
  std::size_t selected = 0;
  ImGuiIO& io = ImGui::GetIO();
  // A frame with the pointer up, one pressed, one released: a click.
  auto click = [&](float x) {
    bool changed = false;
    for (int state : {0, 1, 0}) {
      io.MousePos = ImVec2(x, 20);
      io.MouseDown[0] = state == 1;
      toolkit.begin_window();
      // tab_bar stands on the left of the || so that it runs in every frame; the other way round,
      // the bar would no longer be drawn once a change was seen.
      changed = tab_bar(p, labels, selected) || changed;
      toolkit.end_window();
    }
    return changed;
  };
  // The window padding, the first label and 24 more lead past the first tab, and another 10 lands
  // inside the second.
  const float second = ImGui::GetStyle().WindowPadding.x + text_width("Revue", kBody) + 24 + 10;
  EXPECT_TRUE(click(second));
  EXPECT_EQ(selected, 1u);
  // The selection carries over between clicks because the lambda captures it by reference, so this
  // one repeats the click on the tab just chosen and must report no change.
  EXPECT_FALSE(click(second));  // the tab already selected
  EXPECT_EQ(selected, 1u);
  EXPECT_TRUE(click(10));
  EXPECT_EQ(selected, 0u);
}

}  // namespace
}  // namespace widgets_test
}  // namespace tv
