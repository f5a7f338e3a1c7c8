// A source within the program's bounds but past what a TrueType font holds
// is refused before the compiler runs, naming the glyph and the limit; the
// compiler alone stops on each with a text that names neither, and builds
// what lies just inside.
#include <functional>

#include <gtest/gtest.h>

#include "core/base/message.h"
#include "core/fontbuild/build.h"
#include "support.h"

namespace tv {
namespace truetype_limits_test {
namespace {

struct Case {
  const char* what;
  std::function<void(Font&)> change;
  const char* refusal;  // the start of the coded message, or none: it builds
};

Layer& layer_of(Font& f, const char* name) { return f.glyphs[*glyph_index_by_name(f, name)].layers.at("m01"); }

TEST(TrueTypeLimits, RefusedNamingTheGlyphWhereTheCompilerStops) {
  const std::vector<Case> cases{
      {"a coordinate of 40,000", [](Font& f) { layer_of(f, "a").contours[0].nodes[2].x = 40000; },
       "bound_glyph(a, truetype_coordinate(40000))"},
      {"a coordinate of 32,767", [](Font& f) { layer_of(f, "a").contours[0].nodes[2].x = 32767; }, nullptr},
      {"an advance of 70,000", [](Font& f) { layer_of(f, "f").width = 70000; },
       "bound_glyph(f, truetype_advance(70000))"},
      {"a component moved by 40,000",
       [](Font& f) { layer_of(f, "f_b").components.push_back(Component{"b", {1, 0, 0, 1, 40000, 0}}); },
       "bound_glyph(f_b, truetype_offset(b, 40000))"},
      {"a composite whose box reaches 32,950",
       [](Font& f) { layer_of(f, "f_b").components.push_back(Component{"b", {1, 0, 0, 1, 32500, 0}}); },
       "bound_glyph(f_b, truetype_coordinate(32950))"},
      {"components that contain themselves",
       [](Font& f) {
         layer_of(f, "a").components.push_back(Component{"b", identity_xform});
         layer_of(f, "b").components.push_back(Component{"a", identity_xform});
       },
       "bound_glyph(a, truetype_cycle(a))"},
  };
  std::vector<Font> fonts;
  for (const Case& c : cases) {
    Font f = test::small_font(1);
    f.features.clear();
    c.change(f);
    fonts.push_back(std::move(f));
  }
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  ASSERT_EQ(reference.size(), cases.size()) << log;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const BuildResult ours = compile_font(fonts[i]);
    if (!cases[i].refusal) {
      EXPECT_TRUE(ours.ok()) << ours.message();
      EXPECT_TRUE(reference[i].ok()) << reference[i].message();
      continue;
    }
    ASSERT_FALSE(ours.ok());
    EXPECT_EQ(message_outline(ours.message()), cases[i].refusal);
    EXPECT_FALSE(reference[i].ok()) << "the compiler alone builds it";
  }
}

}  // namespace
}  // namespace truetype_limits_test
}  // namespace tv
