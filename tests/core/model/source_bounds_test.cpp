#include "core/model/source_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/message.h"

namespace tv {
namespace source_bounds_test {
namespace {

Node at(double x, double y) {
  Node n;
  n.x = x;
  n.y = y;
  return n;
}

Glyph glyph(std::string name, std::vector<std::string> bases = {}) {
  Glyph g;
  g.name = std::move(name);
  Layer l;
  l.width = 500;
  Contour c;
  c.closed = true;
  c.nodes = {at(0, 0), at(100, 0), at(100, 100)};
  l.contours.push_back(c);
  for (std::string& b : bases) l.components.push_back(Component{std::move(b), identity_xform});
  g.layers.emplace("m01", std::move(l));
  return g;
}

Font font_of(std::vector<Glyph> glyphs) {
  Font f = default_font();
  f.glyphs = std::move(glyphs);
  rebuild_glyph_index(f);
  return f;
}

// g0 uses g1 `fan` times, g1 uses g2 as often, ... down to g{levels}.
Font fan_tree(int levels, int fan) {
  std::vector<Glyph> glyphs;
  for (int i = 0; i < levels; ++i) {
    glyphs.push_back(glyph("g" + std::to_string(i),
                           std::vector<std::string>(static_cast<std::size_t>(fan), "g" + std::to_string(i + 1))));
  }
  glyphs.push_back(glyph("g" + std::to_string(levels)));
  return font_of(std::move(glyphs));
}

// s0 uses s1 scaled by scales[0], s1 uses s2 scaled by scales[1], ...
Font scaled_chain(const std::vector<double>& scales) {
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < scales.size(); ++i) {
    Glyph g = glyph("s" + std::to_string(i), {"s" + std::to_string(i + 1)});
    Xform& x = g.layers.at("m01").components[0].xform;
    x[0] = x[3] = scales[i];
    glyphs.push_back(std::move(g));
  }
  glyphs.push_back(glyph("s" + std::to_string(scales.size())));
  return font_of(std::move(glyphs));
}

// `top` uses `mid` `outer` times, `mid` uses `base` `inner` times, and
// `base` is one contour of `points` nodes.
Font nested(int outer, int inner, std::size_t points) {
  Glyph base = glyph("base");
  base.layers.at("m01").contours[0].nodes.assign(points, at(1, 1));
  Glyph mid = glyph("mid", std::vector<std::string>(static_cast<std::size_t>(inner), "base"));
  Glyph top = glyph("top", std::vector<std::string>(static_cast<std::size_t>(outer), "mid"));
  return font_of({std::move(top), std::move(mid), std::move(base)});
}

// Trees past the bounds are refused before a build whatever their size (a
// walk of the expanded tree of 40 levels of two would never end); cycles are
// left to the walks that handle them.
TEST(SourceBounds, ComponentTrees) {
  struct Case {
    const char* what;
    Font font;
    std::string fault;  // empty: accepted
  };
  std::vector<Glyph> cycle = {glyph("a", {"b"}), glyph("b", {"a", "a"}), glyph("c", {"c"})};
  const Case cases[] = {
      {"40 levels of two", fan_tree(40, 2), "bound_glyph(g0, bound_nesting(32))"},
      {"a chain 100000 deep", fan_tree(100000, 1), "bound_glyph(g0, bound_nesting(32))"},
      {"9 levels of three", fan_tree(9, 3), ""},
      {"32 levels", fan_tree(32, 1), ""},
      {"33 levels", fan_tree(33, 1), "bound_glyph(g0, bound_nesting(32))"},
      {"17 levels of two (2^17 leaves)", fan_tree(17, 2), "bound_glyph(g0, bound_expansion(65536))"},
      {"4 levels of 16 (65536 leaves)", fan_tree(4, 16), "bound_glyph(g0, bound_expansion(65536))"},
      {"4 levels of 15", fan_tree(4, 15), ""},
      {"cycles", font_of(cycle), ""},
      // Points once expanded: each glyph here holds 3 nodes of its own.
      {"255 of 255 of a 2000-point base", nested(255, 255, 2000),
       "bound_glyph(top, bound_expanded_points(200000))"},
      {"99 of a 2000-point base", nested(1, 99, 2000), ""},
      {"100 of a 2000-point base", nested(1, 100, 2000), "bound_glyph(top, bound_expanded_points(200000))"},
      {"5 of 20 of a 1997-point base", nested(5, 20, 1997), ""},
      {"2 of 2 of a 50000-point base", nested(2, 2, 50'000), "bound_glyph(top, bound_expanded_points(200000))"},
      {"scaled by 1000 twice", scaled_chain({1000, 1000}), "bound_glyph(s0, bound_gain(1000))"},
      {"scaled by 10 and 0.1, ten times", scaled_chain({10, 0.1, 10, 0.1, 10, 0.1, 10, 0.1, 10, 0.1}), ""},
      {"scaled by 2, ten times", scaled_chain(std::vector<double>(10, 2.0)), "bound_glyph(s0, bound_gain(1000))"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> fault = source_bounds_fault(c.font);
    EXPECT_EQ(message_outline(fault.value_or("")), c.fault) << c.what;
  }
}

TEST(SourceBounds, NodesPerLayerCountContoursAndBackground) {
  Font f = font_of({glyph("big")});
  Layer& l = f.glyphs[0].layers.at("m01");
  l.contours[0].nodes.assign(150'000, at(1, 1));
  l.background = l.contours;
  EXPECT_EQ(message_outline(source_bounds_fault(f).value_or("")), "bound_glyph(big, bound_points(200000))");
  l.background[0].nodes.resize(50'000);
  EXPECT_FALSE(source_bounds_fault(f));
}

// NaN cannot come from the readers but can from arithmetic on a model.
TEST(SourceBounds, NotANumberIsRefused) {
  Font f = font_of({glyph("n")});
  f.glyphs[0].layers.at("m01").contours[0].nodes[1].x = std::nan("");
  EXPECT_EQ(message_outline(source_bounds_fault(f).value_or("")),
            "bound_glyph(n, bound_exceeded(bound_coordinate, nan, 1000000))");
}

}  // namespace
}  // namespace source_bounds_test
}  // namespace tv
