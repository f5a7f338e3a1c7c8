/*
 * Checks the colour tables of the light and dark themes and the two conversions between straight
 * and premultiplied alpha. Fixed entries are compared first. Faint text is then measured against
 * five backgrounds through luminance and contrast, which work on opaque colours only.
 */
#include "control/ui/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tv {
namespace palette_test {
namespace {

TEST(ThemePalette, EntriesOfBothThemes) {
  struct Case {
    bool light;
    std::size_t n;
    Rgba expected;
  };
  const Case cases[] = {
      {true, kBarBg, {0xe4, 0xe4, 0xe4, 255}},       {false, kBarBg, {0x1f, 0x1f, 0x1f, 255}},
      {true, kTextStrong, {0x11, 0x11, 0x11, 255}},  {false, kTextStrong, {0xe8, 0xe8, 0xe8, 255}},
      {true, kAccent, {0x15, 0xa3, 0x4a, 255}},      {false, kAccent, {0x4a, 0xde, 0x80, 255}},
      {true, kAccentWash, {3, 26, 12, 40}},          {false, kAccentWash, {13, 38, 22, 44}},
      {true, kOnAccent, {0xff, 0xff, 0xff, 255}},    {false, kOnAccent, {0x0b, 0x12, 0x0d, 255}},
      {true, kControlHoverBg, {0xdc, 0xdc, 0xdc, 255}}, {false, kFix, {0xe0, 0xa3, 0x3a, 255}},
      {true, kError, {0xd0, 0x3a, 0x3a, 255}},       {false, kSelectedBg, {0x2f, 0x3d, 0x33, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.light ? "light " : "dark ") << c.n);
    EXPECT_EQ(theme_palette(c.light)[c.n], c.expected);
  }
}

// Relative luminance and contrast ratio of opaque colours, as the web's
// accessibility guidelines define them.
double luminance(Rgba c) {
  // Undoes the sRGB curve for one channel: 128 gives s = 0.502, past the linear part, and so about
  // 0.216.
  auto lin = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(Rgba a, Rgba b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter; black on white
  // gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ThemePalette, FaintTextStaysReadableOnEveryBackground) {
  for (bool light : {true, false}) {
    const Palette p = theme_palette(light);
    for (std::size_t bg : {kBarBg, kCanvasBg, kPanelBg, kControlBg, kFieldBg}) {
      SCOPED_TRACE(testing::Message() << (light ? "light " : "dark ") << "background " << bg);
      EXPECT_GE(contrast(p[kTextFaint], p[bg]), 3.0);
      // Still fainter than the muted text it ranks below.
      EXPECT_LT(contrast(p[kTextFaint], p[bg]), contrast(p[kTextMuted], p[bg]));
    }
  }
}

TEST(ThemePalette, OnlyTheWashIsTranslucent) {
  for (bool light : {true, false})
    for (std::size_t n = 0; n < kPaletteSize; ++n)
      EXPECT_EQ(theme_palette(light)[n].a == 255, n != kAccentWash) << n;
}

TEST(Premultiplied, RoundsHalvesUp) {
  // 128 * 128 / 255 = 64.25 gives 64, and 1 * 128 / 255 = 0.502 gives 1.
  EXPECT_EQ(premultiplied(255, 128, 1, 128), (Rgba{128, 64, 1, 128}));  // 0.5 goes up
  EXPECT_EQ(premultiplied(200, 0, 100, 0), (Rgba{0, 0, 0, 0}));
}

TEST(StraightU32, UndoesThePremultiplication) {
  // The toolkit draws with straight alpha, red in the low byte.
  EXPECT_EQ(straight_u32({0x15, 0xa3, 0x4a, 255}), 0xff4aa315u);
  const std::uint32_t wash = straight_u32(theme_palette(true)[kAccentWash]);
  EXPECT_EQ(wash >> 24, 40u);
  // At alpha 40 one premultiplied step is worth 255 / 40 = 6.4, hence the tolerance: red 3 comes
  // back near 19, against the accent's 21.
  EXPECT_NEAR(static_cast<int>(wash & 0xff), 21, 3);
  EXPECT_NEAR(static_cast<int>((wash >> 8) & 0xff), 163, 3);
  EXPECT_NEAR(static_cast<int>((wash >> 16) & 0xff), 74, 3);
  EXPECT_EQ(straight_u32({0, 0, 0, 0}), 0u);
}

}  // namespace
}  // namespace palette_test
}  // namespace tv
