// Both property-list readers in one program: the application links the UFO
// and the Glyphs readers together, and each must keep its own records.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/glyphs/glyphs_import.h"
#include "core/ufo/ufo_font.h"
#include "core/ufo/ufo_import.h"

namespace tv {
namespace readers_together_test {
namespace {

const std::filesystem::path fixtures = TV_FIXTURES;

void expect_glyphs(const std::string& file) {
  Result<Font> r = load_glyphs_file(fixtures / "glyphs" / file);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(r->info.family, "Pair Sans");
  EXPECT_EQ(r->masters.size(), 3u);
  EXPECT_FALSE(r->glyphs.empty());
}

void expect_ufo() {
  Result<UfoFont> raw = read_ufo(fixtures / "ufo" / "Edge.ufo");
  ASSERT_TRUE(raw.ok()) << raw.message();
  const ufo::PlistValue* order = raw->lib.find("public.glyphOrder");
  ASSERT_NE(order, nullptr);
  ASSERT_NE(order->array(), nullptr);
  EXPECT_EQ(order->array()->size(), 5u);
  Result<Font> font = load_ufo(fixtures / "ufo" / "Edge.ufo");
  ASSERT_TRUE(font.ok()) << font.message();
  EXPECT_EQ(font->info.family, "Edge");
}

TEST(ReadersTogether, GlyphsThenUfoThenGlyphs) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    expect_glyphs("Pair2.glyphs");
    expect_ufo();
    expect_glyphs("Pair3.glyphs");
  }
}

}  // namespace
}  // namespace readers_together_test
}  // namespace tv
