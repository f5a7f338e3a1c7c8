// A source within the program's bounds but past what a TrueType font holds
// is refused before the compiler runs, naming the glyph and the limit; the
// compiler alone stops on each with a text that names neither, and builds
// what lies just inside.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <functional>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "core/base/message.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/truetype_limits.h"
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

// The compiler adds a ".notdef" first when none is exported: 65,535 glyphs
// in the font, that one counted.
TEST(TrueTypeLimits, GlyphCountHoldsTheNotdefTheCompilerAdds) {
  struct Count {
    const char* what;
    int glyphs;
    const char* notdef;  // the name of the first glyph, or none
    bool notdef_exported;
    const char* refusal;
  };
  const Count counts[] = {
      {"65,534 glyphs and no .notdef", 65534, nullptr, true, nullptr},
      {"65,535 glyphs and no .notdef", 65535, nullptr, true, "bound_glyph(g65534, truetype_glyphs_with_notdef(65536))"},
      {"65,535 glyphs with a .notdef", 65535, ".notdef", true, nullptr},
      {"65,536 glyphs with a .notdef", 65536, ".notdef", true, "bound_glyph(g65535, truetype_glyphs(65536))"},
      // Left out of the export, it is made again.
      {"65,535 glyphs beside a .notdef not exported", 65536, ".notdef", false,
       "bound_glyph(g65535, truetype_glyphs_with_notdef(65536))"},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.what);
    Font f = test::small_font(1);
    f.glyphs.clear();
    f.glyphs.reserve(std::size_t(c.glyphs));
    for (int i = 0; i < c.glyphs; ++i) {
      Glyph g;
      g.name = i == 0 && c.notdef ? c.notdef : "g" + std::to_string(i);
      g.export_ = i != 0 || !c.notdef || c.notdef_exported;
      g.layers.emplace("m01", Layer{});
      f.glyphs.push_back(std::move(g));
    }
    rebuild_glyph_index(f);
    const std::optional<std::string> fault = truetype_limits_fault(f);
    if (c.refusal) {
      ASSERT_TRUE(fault);
      EXPECT_EQ(message_outline(*fault), c.refusal);
    } else {
      EXPECT_FALSE(fault) << message_outline(*fault);
    }
  }
}

// A variable font stores its default master's coordinates and the other
// masters' differences from it: a bold master may reach past 16 bits, or
// step across more than a word, as long as its deltas fit. Instanced at the
// bold master, the built font draws it as drawn; a delta past a word is
// refused, naming the glyph, where the compiler alone stops on a packing
// error.
TEST(TrueTypeLimits, VariableFontsHoldTheDefaultAndTheDeltas) {
  struct VariableCase {
    const char* what;
    Contour regular;
    Contour bold;
    const char* refusal;
  };
  const std::vector<VariableCase> cases{
      {"a bold master from -17,000 to 17,000", test::rectangle(50, 0, 450, 500),
       test::rectangle(-17000, -17000, 17000, 17000), nullptr},
      {"a bold master reaching 33,000", test::rectangle(0, 0, 30000, 500), test::rectangle(0, 0, 33000, 600),
       nullptr},
      {"a bold master 33,000 units from the default", test::rectangle(0, -16000, 100, 0),
       test::rectangle(0, 17000, 100, 33000), "bound_glyph(a, truetype_delta(33000))"},
      {"a default master stepping 34,000 units", test::rectangle(0, -17000, 100, 17000),
       test::rectangle(0, 0, 100, 500), "bound_glyph(a, truetype_step(34000))"},
  };
  std::vector<Font> fonts;
  for (const VariableCase& c : cases) {
    Font f = test::small_font(2);
    f.features.clear();
    layer_of(f, "a").contours = {c.regular};
    f.glyphs[*glyph_index_by_name(f, "a")].layers.at("m02").contours = {c.bold};
    fonts.push_back(std::move(f));
  }
  test::TempDir dir;
  std::string log;
  std::vector<BuildResult> reference = test::reference_builds(fonts, dir.path(), &log);
  ASSERT_EQ(reference.size(), cases.size()) << log;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const BuildResult ours = compile_font(fonts[i]);
    if (cases[i].refusal) {
      ASSERT_FALSE(ours.ok());
      EXPECT_EQ(message_outline(ours.message()), cases[i].refusal);
      EXPECT_FALSE(reference[i].ok()) << "the compiler alone builds it";
      continue;
    }
    ASSERT_TRUE(ours.ok()) << message_outline(ours.message());
    ASSERT_TRUE(reference[i].ok()) << reference[i].message();
    const std::filesystem::path file = dir.path() / ("ours-" + std::to_string(i) + ".ttf");
    {
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(ours.value().data()), std::streamsize(ours.value().size()));
    }
    std::string out;
    ASSERT_EQ(test::run_python("-c",
                               "\"import sys; from fontTools.ttLib import TTFont; "
                               "from fontTools.varLib.instancer import instantiateVariableFont as at; "
                               "f = at(TTFont(sys.argv[1]), {'wght': 700}); g = f['glyf']; "
                               "c = g['a'].getCoordinates(g)[0]; "
                               "print(sorted(set((round(x), round(y)) for x, y in c)))\" '" +
                                   file.string() + "'",
                               &out),
              0)
        << out;
    const Contour& bold = cases[i].bold;
    std::set<std::pair<long, long>> drawn;
    for (const Node& n : bold.nodes) drawn.insert({std::lround(n.x), std::lround(n.y)});
    std::string expected = "[";
    for (const auto& [x, y] : drawn) expected += (expected.size() > 1 ? ", (" : "(") + std::to_string(x) + ", " + std::to_string(y) + ")";
    EXPECT_EQ(out, expected + "]\n");
  }
}

}  // namespace
}  // namespace truetype_limits_test
}  // namespace tv
