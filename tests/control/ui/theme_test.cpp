/*
 * Checks the light and dark themes at two levels: the ThemeStyle values that describe a theme, and
 * the toolkit's global style once apply_theme has written to it. Tests that read the toolkit's
 * style create a Toolkit first, because that style belongs to the current ImGui context; the
 * values from theme_style are read without one.
 */
#include "control/ui/theme.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "support.h"

namespace tv {
namespace theme_test {
namespace {

// ImGui keeps style colours as floats; packing them to 32 bits allows an exact comparison with
// straight_u32.
ImU32 style_color(ImGuiCol c) { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[c]); }

TEST(ApplyTheme, ButtonStatesOfBothThemes) {
  ui_test::Toolkit toolkit;
  struct Case {
    bool light;
    ImGuiCol col;
    Rgba expected;
  };
  // The rows switch between light and dark in one context, so a colour left over from the theme
  // applied before would show up as a mismatch.
  const Case cases[] = {
      {true, ImGuiCol_ButtonHovered, rgb(0xd4d4d4)},  {false, ImGuiCol_ButtonHovered, rgb(0x3a3a3a)},
      {true, ImGuiCol_ButtonActive, rgb(0xd4d4d4)},   {false, ImGuiCol_Button, rgb(0x2d2d2d)},
      {true, ImGuiCol_Button, rgb(0xe0e0e0)},         {true, ImGuiCol_Text, rgb(0x303030)},
      {false, ImGuiCol_WindowBg, rgb(0x262626)},      {true, ImGuiCol_FrameBg, rgb(0xffffff)},
      {false, ImGuiCol_Border, rgb(0x3c3c3c)},        {true, ImGuiCol_TextSelectedBg, rgb(0x15a34a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.light ? "light " : "dark ") << c.col);
    apply_theme(c.light);
    EXPECT_EQ(style_color(c.col), straight_u32(c.expected));
  }
}

TEST(ThemeStyle, HoveredBorderAndNoGrowth) {
  for (bool light : {true, false}) {
    SCOPED_TRACE(light);
    const ThemeStyle s = theme_style(light);
    EXPECT_EQ(s.hovered.border, (Stroke{1, light ? rgb(0x9c9c9c) : rgb(0x5a5a5a)}));
    EXPECT_EQ(s.hovered.button_fill, light ? rgb(0xd4d4d4) : rgb(0x3a3a3a));
    EXPECT_EQ(s.active.border.color, theme_palette(light)[kAccent]);
    // Every state has the same rounding and no expansion, so a widget keeps its shape when it is
    // hovered or pressed.
    for (const WidgetVisuals* w : {&s.noninteractive, &s.inactive, &s.hovered, &s.active, &s.open}) {
      EXPECT_EQ(w->expansion, 0);
      EXPECT_EQ(w->rounding, 3);
    }
    EXPECT_EQ(s.window_shadow, (Shadow{0, 6, 20, 0, Rgba{0, 0, 0, 110}}));
  }
}

TEST(ApplyTheme, TextStylesAndSpacing) {
  ui_test::Toolkit toolkit;
  apply_theme(true);
  const ThemeStyle& s = current_theme_style();
  // Asserted rather than expected, because the loop below indexes five styles.
  ASSERT_EQ(s.text_styles.size(), 5u);
  const struct {
    const char* name;
    float size;
    UiFamily family;
  } expected[] = {{"Small", 10.5f, UiFamily::Proportional},  {"Body", 12.5f, UiFamily::Proportional},
                  {"Button", 12.5f, UiFamily::Proportional}, {"Heading", 15, UiFamily::Semibold},
                  {"Monospace", 11, UiFamily::Monospace}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.text_styles[i].name, expected[i].name);
    EXPECT_EQ(s.text_styles[i].font.size, expected[i].size);
    EXPECT_EQ(s.text_styles[i].font.family, expected[i].family);
  }
  // From here on the toolkit's own style is read. The height check below fixes the vertical
  // padding at 4.75, since 12.5 + 2 × 4.75 = 22.
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.ItemSpacing.x, 6);
  EXPECT_EQ(style.ItemSpacing.y, 4);
  EXPECT_EQ(style.FramePadding.x, 8);
  // Body text controls are 22 high.
  EXPECT_FLOAT_EQ(12.5f + 2 * style.FramePadding.y, 22);
  EXPECT_EQ(style.WindowRounding, 4);
  EXPECT_EQ(style.PopupRounding, 3);
  EXPECT_EQ(style.FrameRounding, 3);
  // Applying the same theme again gives the same style.
  const ImVec4 before = style.Colors[ImGuiCol_ButtonHovered];
  // A theme that adjusted the current style instead of setting it would drift on this second call.
  apply_theme(true);
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_ButtonHovered].x, before.x);
}

}  // namespace
}  // namespace theme_test
}  // namespace tv
