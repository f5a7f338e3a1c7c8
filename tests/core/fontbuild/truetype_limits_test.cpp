// A source within the program's bounds but past what a TrueType font holds
// is refused before the compiler runs, naming the glyph and the limit; the
// compiler alone stops on each with a text that names neither, and builds
// what lies just inside.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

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
  // For a font that builds: the points of its largest simple glyph and of
  // its largest composite, as the compiler alone counts them in "maxp".
  std::optional<int> points = std::nullopt;
  std::optional<int> placed_points = std::nullopt;
};

Layer& layer_of(Font& f, const char* name) { return f.glyphs[*glyph_index_by_name(f, name)].layers.at("m01"); }

// A closed outline of `n` line nodes in rows of 500, each step a unit or two.
Contour zigzag(int n) {
  Contour c;
  c.closed = true;
  for (int i = 0; i < n; ++i) c.nodes.push_back(Node{double(i % 500), double(i / 500 * 3 + i % 2), NodeKind::Line, false, false, {}, {}});
  return c;
}

// `curves` curves back and forth between (0, 0) and (1000, 0), each pulled
// 8,000 units out: the compiler's conversion (fontTools' cu2qu, at the
// default error of a unit per thousand) cuts each into 25 quadratic pieces,
// 26 points where the source has 3.
Contour swings(int curves) {
  Contour c;
  c.closed = true;
  const double far = 8000;
  for (int i = 0; i < curves; ++i) {
    const bool out = i % 2 == 0;
    const double side = out ? 1 : -1;
    c.nodes.push_back(Node{out ? -far : 1000 + far, side * far, NodeKind::Off, false, false, {}, {}});
    c.nodes.push_back(Node{out ? 1000 + far : -far, side * far, NodeKind::Off, false, false, {}, {}});
    c.nodes.push_back(Node{out ? 1000.0 : 0.0, 0, NodeKind::Curve, false, false, {}, {}});
  }
  return c;
}

// A 16-bit field of a table of the font, or none.
std::optional<int> table_u16(const std::vector<std::uint8_t>& font, std::string_view tag, std::size_t at) {
  auto u16 = [&](std::size_t i) { return i + 1 < font.size() ? font[i] << 8 | font[i + 1] : -1; };
  auto u32 = [&](std::size_t i) { return std::size_t(u16(i)) << 16 | std::size_t(u16(i + 2)); };
  if (font.size() < 12) return std::nullopt;
  for (int t = 0; t < u16(4); ++t) {
    const std::size_t record = 12 + 16 * std::size_t(t);
    if (record + 16 > font.size()) break;
    if (std::string_view(reinterpret_cast<const char*>(&font[record]), 4) != tag) continue;
    const int v = u16(u32(record + 8) + at);
    if (v >= 0) return v;
  }
  return std::nullopt;
}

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
      // The compiler stores the last point's index in a signed word.
      {"32,768 points", [](Font& f) { layer_of(f, "a").contours = {zigzag(32768)}; }, nullptr, 32768},
      // 3,788 nodes in the source; 1,260 × 26 + 8 points in the font.
      {"curves that convert to 32,768 points",
       [](Font& f) { layer_of(f, "a").contours = {swings(1260), zigzag(8)}; }, nullptr, 32768},
      {"curves that convert to 32,769 points",
       [](Font& f) { layer_of(f, "a").contours = {swings(1260), zigzag(9)}; },
       "bound_glyph(a, truetype_points(32769))"},
      // The maximum profile counts a composite's placed points in an unsigned word.
      {"a composite placing 64,000 points",
       [](Font& f) {
         layer_of(f, "b").contours = {zigzag(2000)};
         layer_of(f, "f_b").contours.clear();
         layer_of(f, "f_b").components.assign(32, Component{"b", identity_xform});
       },
       nullptr, std::nullopt, 64000},
      {"a composite placing 66,000 points",
       [](Font& f) {
         layer_of(f, "b").contours = {zigzag(2000)};
         layer_of(f, "f_b").contours.clear();
         layer_of(f, "f_b").components.assign(33, Component{"b", identity_xform});
       },
       "bound_glyph(f_b, truetype_placed_points(66000))"},
      // Components among contours are drawn into the glyph: its own limit.
      {"contours beside components placing 34,000 points",
       [](Font& f) {
         layer_of(f, "b").contours = {zigzag(2000)};
         layer_of(f, "f_b").components.assign(17, Component{"b", identity_xform});
       },
       "bound_glyph(f_b, truetype_points(34004))"},
      // Each point is stored as its step from the one before, in a signed word.
      {"a step of 32,767 units", [](Font& f) { layer_of(f, "a").contours = {test::rectangle(0, -16000, 100, 16767)}; },
       nullptr},
      {"a glyph from −20,000 to 20,000", [](Font& f) { layer_of(f, "a").contours = {test::rectangle(0, -20000, 100, 20000)}; },
       "bound_glyph(a, truetype_step(40000))"},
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
      ASSERT_TRUE(reference[i].ok()) << reference[i].message();
      if (cases[i].points) {
        EXPECT_EQ(table_u16(reference[i].value(), "maxp", 6), cases[i].points);
      }
      if (cases[i].placed_points) {
        EXPECT_EQ(table_u16(reference[i].value(), "maxp", 10), cases[i].placed_points);
      }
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
