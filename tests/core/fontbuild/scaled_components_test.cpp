// A composite scaled past what a glyph entry holds is drawn whole by the
// compiler, from its components' outlines: the glyphs those are made of
// must reach it with their contours, in static and in variable builds.
#include <gtest/gtest.h>

#include "core/fontbuild/build.h"
#include "support.h"

namespace tv {
namespace scaled_components_test {
namespace {

TEST(ScaledComponents, LeaveTheCompilerTheOutlinesItDrawsIn) {
  std::vector<Font> fonts;
  for (int masters : {1, 2}) {
    Font f = test::small_font(masters);
    Glyph big = f.glyphs.front();
    big.name = "big";
    big.unicodes.clear();
    for (auto& [id, layer] : big.layers) {
      layer.contours.clear();
      layer.components.push_back(Component{"b", Xform{3, 0, 0, 3, 0, 0}});
      layer.components.push_back(Component{"f", Xform{1, 0, 0, 1, 20, 0}});
    }
    f.glyphs.push_back(big);
    rebuild_glyph_index(f);
    fonts.push_back(std::move(f));
  }
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  ASSERT_EQ(reference.size(), fonts.size()) << log;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(fonts[i].masters.size());
    ASSERT_TRUE(reference[i].ok()) << reference[i].message();
    BuildResult ours = compile_font(fonts[i]);
    ASSERT_TRUE(ours.ok()) << ours.message();
    EXPECT_TRUE(test::without_build_time(*ours) == test::without_build_time(*reference[i]));
  }
}

}  // namespace
}  // namespace scaled_components_test
}  // namespace tv
