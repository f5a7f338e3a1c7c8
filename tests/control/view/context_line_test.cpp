#include "control/view/context_line.h"

#include <gtest/gtest.h>

#include "control/source/pair_rows.h"
#include "control/source/session.h"

namespace tv {
namespace context_line_test {
namespace {

constexpr const char* LOBSTER_TWO = "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf";

FontSession lobster() {
  Result<FontSession> r = open_font_session({LOBSTER_TWO}, false);
  EXPECT_TRUE(r.ok()) << r.message();
  return std::move(r).value();
}

std::vector<std::string> names(const ContextLine& line, bool reviewed_only = false) {
  std::vector<std::string> out;
  for (const ContextGlyph& g : line.glyphs)
    if (!reviewed_only || g.reviewed) out.push_back(g.name);
  return out;
}

TEST(ContextLine, GlyphSampleShapedWithTheFont) {
  FontSession s = lobster();
  const std::size_t row = s.row_by_name.at("a");
  const auto line = build_context_line(s, row, 0, false);
  ASSERT_TRUE(line);
  // "nnann ooaoo": the a twice among n and o, each a glyph of its own.
  EXPECT_EQ(names(*line, true), (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(line->glyphs.size(), 11u);
  EXPECT_GT(line->width, 0.0);
  EXPECT_GT(line->glyphs.back().x, line->glyphs.front().x);
}

TEST(ContextLine, PairSampleMarksThePairsOwnGlyphs) {
  FontSession s = lobster();
  set_pairs_mode(s, true);
  const std::size_t row = s.row_by_name.at("a\u2192b");
  const auto line = build_context_line(s, row, 0, true);
  ASSERT_TRUE(line);
  // "ab  nabn  oabo": the pair three times.
  EXPECT_EQ(names(*line, true), (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
  EXPECT_EQ(names(*line).front(), "a");
}

TEST(ContextLine, PlaceholderWhileCompilingFallbackOnceFailed) {
  FontSession s = lobster();
  s.model = std::make_shared<const Font>();  // read as a source: its context state decides
  const std::size_t row = s.row_by_name.at("a");
  // A build not started yet is on its way too: no line that would be kept.
  s.context = make_context_state(ContextDeferred{});
  EXPECT_FALSE(build_context_line(s, row, 0, false));
  s.context = make_context_state(ContextCompiling{});
  EXPECT_FALSE(build_context_line(s, row, 0, false));
  publish_context_state(*s.context, ContextFailed{"la fonte n'a pas pu être compilée pour le contexte"});
  const auto line = build_context_line(s, row, 0, false);
  ASSERT_TRUE(line);
  EXPECT_EQ(names(*line), (std::vector<std::string>{"H", "H", "a", "H", "H"}));
  EXPECT_EQ(names(*line, true), (std::vector<std::string>{"a"}));
  // A pair too gets a line once the build is over, not the placeholder.
  set_pairs_mode(s, true);
  const auto pair = build_context_line(s, s.row_by_name.at("a\u2192b"), 0, true);
  ASSERT_TRUE(pair);
  EXPECT_EQ(names(*pair, true), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace context_line_test
}  // namespace tv
