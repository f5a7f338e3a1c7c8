/*
 * Pins the defaults of a new font and brush, then name lookup and copying. Lookups go through an
 * index that rebuild_glyph_index fills; edits made after it leave entries stale, and a lookup must
 * still answer from the glyphs as they stand.
 */
#include "core/model/font.h"

#include <gtest/gtest.h>

namespace tv {
namespace font_test {
namespace {

TEST(DefaultFont, HasOneRegularMasterAndDefaultInfo) {
  Font f = default_font();
  ASSERT_EQ(f.masters.size(), 1u);
  EXPECT_EQ(f.masters[0].id, "m01");
  EXPECT_EQ(f.masters[0].name, "Regular");
  EXPECT_EQ(f.masters[0].descender, -200.0);
  EXPECT_EQ(f.info.family, "Sans titre");
  EXPECT_EQ(f.info.vendor_id, "NONE");
  EXPECT_EQ(f.info.upm, 1000);
  EXPECT_EQ(f.format, "tarvenel/1");
  EXPECT_TRUE(f.glyph_index.empty());
  EXPECT_FALSE(f.cross);
}

TEST(DefaultBrush, IsThePinceauPreset) {
  std::vector<Brush> presets = default_brushes();
  ASSERT_EQ(presets.size(), 6u);
  EXPECT_EQ(presets[4].name, "Plume biseautée");
  EXPECT_EQ(presets[4].nib, Nib::Broad);
  // The preset at position 2 must equal a plain Brush{}, so a changed member default needs the
  // same change there.
  EXPECT_EQ(default_brush(), presets[2]);
  EXPECT_EQ(default_brush(), Brush{});
}

TEST(GlyphIndex, KeepsTheLastDuplicateAndNeverTrustsAStaleEntry) {
  Font f;
  for (const char* n : {"a", "b", "x", "c", "d", "x"}) {
    Glyph g;
    g.name = n;
    f.glyphs.push_back(g);
  }
  rebuild_glyph_index(f);
  EXPECT_EQ(glyph_index_by_name(f, "x"), 5u);
  // Edit without a rebuild: the entry for "x" now points at another name.
  f.glyphs[5].name = "y";
  // Entry 5 now holds "y", so the lookup must fall back to the remaining "x" at 2.
  EXPECT_EQ(glyph_index_by_name(f, "x"), 2u);
  EXPECT_EQ(glyph_index_by_name(f, "y"), 5u);
  f.glyphs.resize(3);  // the entry for "d" is out of range
  EXPECT_EQ(glyph_index_by_name(f, "d"), std::nullopt);
  EXPECT_EQ(glyph_index_by_name(f, "zz"), std::nullopt);
}

TEST(Font, CopiesShareTheCrossSource) {
  Font f;
  f.cross = std::make_shared<const CrossSource>();
  Font g = f;
  EXPECT_EQ(f.cross.get(), g.cross.get());
}

}  // namespace
}  // namespace font_test
}  // namespace tv
