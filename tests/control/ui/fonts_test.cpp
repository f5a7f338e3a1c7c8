#include "control/ui/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "control/ui/assets.h"
#include "support.h"

namespace tv {
namespace {

bool has(ImFont* f, ImWchar c) { return f && f->FindGlyphNoFallback(c) != nullptr; }

TEST(InterfaceFonts, AreTheCarriedFiles) {
  struct Case {
    Asset asset;
    std::size_t size;
  };
  // The Source Code Pro files are the published 2.038 ones, byte for byte.
  const Case cases[] = {{Asset::MonoRegular, 138680}, {Asset::MonoMedium, 138224}};
  for (const Case& c : cases) EXPECT_EQ(asset_bytes(c.asset).size(), c.size);
  for (Asset a : {Asset::SansRegular, Asset::SansSemibold, Asset::MonoBold, Asset::SerifItalic,
                  Asset::DefaultSans, Asset::DefaultMono}) {
    const auto bytes = asset_bytes(a);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 0);  // TrueType outlines: version 1.0
    EXPECT_EQ(bytes[1], 1);
  }
}

TEST(InterfaceFonts, FamiliesFillGapsFromTheirLaterFaces) {
  ui_test::Toolkit toolkit;
  ImFont* sans = font_for(UiFamily::Proportional, 12.5f);
  ImFont* mono = font_for(UiFamily::Monospace, 11);
  ImFont* semibold = font_for(UiFamily::Semibold, 15);
  ASSERT_TRUE(sans && mono && semibold);
  // What the six lack comes from the toolkit's own fonts behind them.
  for (ImWchar c : {0x2691, 0x2318, 0x05D0, 0x0627})
    EXPECT_TRUE(has(sans, c)) << std::hex << c;
  EXPECT_TRUE(has(mono, 0x2318));
  // The named families hold only their two faces.
  EXPECT_FALSE(has(semibold, 0x2691));
  for (ImWchar c : {0x0153, 0x0152, 0x0178, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC, 0x2014, 0x00A0})
    EXPECT_TRUE(has(sans, c) && has(semibold, c)) << std::hex << c;
  EXPECT_EQ(ImGui::GetIO().FontDefault, sans);
}

TEST(InterfaceFonts, MonospaceIsSourceCodeProAt11) {
  ui_test::Toolkit toolkit;
  ImFont* mono = font_for(UiFamily::Monospace, 11);
  ASSERT_NE(mono, nullptr);
  EXPECT_FLOAT_EQ(mono->FontSize, 11);
  // Every character of Source Code Pro is 600 units wide; the toolkit's size
  // is the font's height from descender to ascender (984 + 273 units).
  EXPECT_NEAR(mono->FindGlyph('i')->AdvanceX, 11 * 600.0f / 1257, 0.01f);
  EXPECT_EQ(mono->FindGlyph('W')->AdvanceX, mono->FindGlyph('i')->AdvanceX);
  ImFont* sans = font_for(UiFamily::Proportional, 12.5f);
  EXPECT_LT(sans->FindGlyph('i')->AdvanceX, sans->FindGlyph('W')->AdvanceX);
  EXPECT_FLOAT_EQ(font_for(UiFamily::Semibold, 15)->FontSize, 15);
}

TEST(InterfaceFonts, NearestBakedSize) {
  ui_test::Toolkit toolkit;
  EXPECT_FLOAT_EQ(font_for(UiFamily::Proportional, 13.2f)->FontSize, 13.5f);  // smaller is nearer above
  EXPECT_FLOAT_EQ(font_for(UiFamily::Proportional, 40)->FontSize, 15);
  EXPECT_FLOAT_EQ(font_for(UiFamily::Monospace, 10)->FontSize, 10);
}

}  // namespace
}  // namespace tv
