#include "core/model/layer_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/geom/path.h"
#include "core/ink/ink.h"
#include "core/model/contour_path.h"

namespace tv {
namespace layer_outline_test {
namespace {

// A closed square contour with its lower left corner at (x, y).
Contour square(double x, double y, double side = 10) {
  Contour c;
  c.closed = true;
  for (Point p : {Point{x, y}, Point{x + side, y}, Point{x + side, y + side}, Point{x, y + side}}) {
    Node n;
    n.x = p.x;
    n.y = p.y;
    c.nodes.push_back(n);
  }
  return c;
}

Component component(std::string base, Xform xform = identity_xform) {
  Component c;
  c.base = std::move(base);
  c.xform = xform;
  return c;
}

Glyph glyph(std::string name, std::vector<Contour> contours, std::vector<Component> components,
            std::string key = "m01") {
  Glyph g;
  g.name = std::move(name);
  g.layers[key].contours = std::move(contours);
  g.layers[key].components = std::move(components);
  return g;
}

Font font_of(std::vector<Glyph> glyphs) {
  Font f;
  f.glyphs = std::move(glyphs);
  rebuild_glyph_index(f);
  return f;
}

OutlinePath outline(const Font& f, std::string_view name, std::string_view key = "m01") {
  OutlinePath p;
  const Layer& l = f.glyphs[*glyph_index_by_name(f, name)].layers.at(std::string(key));
  append_layer_outline(f, l, key, identity_affine, 0, p);
  return p;
}

std::optional<Box> bounds(const Font& f, std::string_view name, std::string_view key = "m01") {
  const Layer& l = f.glyphs[*glyph_index_by_name(f, name)].layers.at(std::string(key));
  return layer_bounds(f, l, key, 0);
}

// The x of each subpath's first point, in order.
std::vector<double> subpath_starts(const OutlinePath& p) {
  std::vector<double> xs;
  for (const PathElement& e : p.elements) {
    if (e.verb == PathVerb::Move) xs.push_back(e.pts[0].x);
  }
  return xs;
}

TEST(LayerOutline, AnEmptyLayerDrawsAndMeasuresNothing) {
  const Font f = font_of({glyph("empty", {}, {})});
  EXPECT_TRUE(layer_path(f.glyphs[0].layers.at("m01")).empty());
  EXPECT_TRUE(outline(f, "empty").empty());
  EXPECT_FALSE(bounds(f, "empty"));
}

TEST(LayerOutline, DrawsOwnContoursButNeverTheBackground) {
  Layer l;
  l.contours = {square(0, 0)};
  l.background = {square(500, 500)};
  l.contours[0].ink = Brush{};  // a contour's own brush alone does not ink
  OutlinePath expected;
  append_contour_path(l.contours[0], expected);
  EXPECT_EQ(layer_path(l), expected);

  l.ink = Brush{};  // the inked copy has no brush, so this ends
  EXPECT_EQ(subpath_starts(layer_path(l)), (std::vector<double>{0}));
}

TEST(LayerOutline, PlacesComponentsByTheirMatrices) {
  const Font f = font_of({
      glyph("base", {square(0, 0)}, {}),
      glyph("shifted", {}, {component("base", {1, 0, 0, 1, 100, 0})}),
      glyph("turned", {}, {component("base", {0, 1, -1, 0, 0, 0})}),
      glyph("some", {square(50, 50)},
            {component("missing"), component("nolayer"), component("base", {2, 0, 0, 2, 0, 0})}),
      glyph("nolayer", {square(0, 0)}, {}, "m02"),
  });
  EXPECT_EQ(*path_bounds(outline(f, "shifted")), (Box{100, 0, 110, 10}));
  const OutlinePath turned = outline(f, "turned");
  ASSERT_EQ(turned.elements.size(), 6u);
  EXPECT_EQ(turned.elements[1].pts[0], (Point{0, 10}));  // (10, 0) a quarter turn on
  EXPECT_EQ(*path_bounds(turned), (Box{-10, 0, 0, 10}));
  EXPECT_EQ(*bounds(f, "turned"), (Box{-10, 0, 0, 10}));
  // Missing glyphs and layers are skipped; the others still come.
  EXPECT_EQ(subpath_starts(outline(f, "some")), (std::vector<double>{50, 0}));
  EXPECT_EQ(*bounds(f, "some"), (Box{0, 0, 60, 60}));
  // The caller's matrix applies to everything.
  OutlinePath p;
  append_layer_outline(f, f.glyphs[1].layers.at("m01"), "m01", {1, 0, 0, 1, 0, 1000}, 0, p);
  EXPECT_EQ(*path_bounds(p), (Box{100, 1000, 110, 1010}));
}

TEST(LayerOutline, ComposesMatricesAcrossLevelsButBoundsBoxEachLevel) {
  const double h = std::sqrt(0.5);
  const Xform eighth{h, h, -h, h, 0, 0};  // 45 degrees counter-clockwise
  const Font f = font_of({
      glyph("outer", {}, {component("inner", eighth)}),
      glyph("inner", {}, {component("leaf", eighth)}),
      glyph("leaf", {square(0, 0)}, {}),
  });
  const Box drawn = *path_bounds(outline(f, "outer"));  // a quarter turn in all
  EXPECT_NEAR(drawn.x0, -10, 1e-9);
  EXPECT_NEAR(drawn.y0, 0, 1e-9);
  EXPECT_NEAR(drawn.x1, 0, 1e-9);
  EXPECT_NEAR(drawn.y1, 10, 1e-9);
  const Box measured = *bounds(f, "outer");  // the box of a box
  EXPECT_NEAR(measured.x0, -15, 1e-9);
  EXPECT_NEAR(measured.y0, -5, 1e-9);
  EXPECT_NEAR(measured.x1, 5, 1e-9);
  EXPECT_NEAR(measured.y1, 15, 1e-9);
}

TEST(LayerOutline, NineLevelsDrawnEightMeasured) {
  std::vector<Glyph> chain;
  for (int i = 0; i <= 10; ++i) {
    std::vector<Component> next;
    if (i < 10) next.push_back(component("G" + std::to_string(i + 1)));
    chain.push_back(glyph("G" + std::to_string(i), {square(100.0 * i, 0)}, next));
  }
  const Font f = font_of(chain);
  EXPECT_EQ(subpath_starts(outline(f, "G0")),
            (std::vector<double>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
  EXPECT_EQ(*bounds(f, "G0"), (Box{0, 0, 810, 10}));
  // A caller that starts deeper gets fewer levels.
  OutlinePath p;
  append_layer_outline(f, f.glyphs[0].layers.at("m01"), "m01", identity_affine, 8, p);
  EXPECT_EQ(subpath_starts(p), (std::vector<double>{0, 100}));
  EXPECT_EQ(*layer_bounds(f, f.glyphs[0].layers.at("m01"), "m01", 7), (Box{0, 0, 110, 10}));
}

TEST(LayerOutline, ASelfReferenceRepeatsTenTimesAndStops) {
  const Font f = font_of({glyph("self", {square(0, 0)}, {component("self", {1, 0, 0, 1, 10, 0})})});
  EXPECT_EQ(subpath_starts(outline(f, "self")),
            (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
  EXPECT_EQ(*bounds(f, "self"), (Box{0, 0, 90, 10}));  // nine levels: 0 to 80, plus the side
  // Drawn from a copy of the layer, the result is the same.
  const Layer copy = f.glyphs[0].layers.at("m01");
  OutlinePath p;
  append_layer_outline(f, copy, "m01", identity_affine, 0, p);
  EXPECT_EQ(p, outline(f, "self"));
}

TEST(LayerOutline, AcyclicFanOutsKeepEveryCopy) {
  // Each level uses the next twice: 2^9 copies of the last glyph are drawn.
  std::vector<Glyph> levels;
  for (int i = 0; i <= 9; ++i) {
    std::vector<Component> next;
    if (i < 9) {
      const std::string n = "L" + std::to_string(i + 1);
      next = {component(n), component(n, {1, 0, 0, 1, 0, 1000})};
    }
    levels.push_back(glyph("L" + std::to_string(i), i == 9 ? std::vector{square(0, 0)}
                                                          : std::vector<Contour>{},
                           next));
  }
  const Font f = font_of(levels);
  EXPECT_EQ(subpath_starts(outline(f, "L0")).size(), 512u);
}

TEST(LayerOutline, CyclicComponentsGiveAFiniteOutline) {
  // A glyph using itself four times, and two glyphs using each other thrice:
  // drawn in full these would be 4^9 and 3^9 copies.
  const Font f = font_of({
      glyph("knot", {square(0, 0)},
            {component("knot", {1, 0, 0, 1, 10, 0}), component("knot", {1, 0, 0, 1, 0, 10}),
             component("knot", {1, 0, 0, 1, -10, 0}), component("knot", {1, 0, 0, 1, 0, -10})}),
      glyph("ping", {square(0, 0)},
            {component("pong"), component("pong", {1, 0, 0, 1, 5, 0}), component("pong")}),
      glyph("pong", {square(1, 1)},
            {component("ping"), component("ping", {1, 0, 0, 1, 0, 5}), component("ping")}),
      glyph("user", {}, {component("ping"), component("knot", {1, 0, 0, 1, 500, 0})}),
  });
  for (const char* name : {"knot", "ping", "user"}) {
    SCOPED_TRACE(name);
    const OutlinePath p = outline(f, name);
    const std::size_t copies = subpath_starts(p).size();
    EXPECT_GE(copies, 10u);   // at least one full chain down the levels
    EXPECT_LE(copies, 200u);  // nowhere near the full expansion
    const std::optional<Box> b = bounds(f, name);
    ASSERT_TRUE(b);
    EXPECT_TRUE(std::isfinite(b->x0) && std::isfinite(b->x1));
  }
  // Every component of the top layer is still drawn.
  const Box user = *path_bounds(outline(f, "user"));
  EXPECT_LE(user.x0, 0);
  EXPECT_GE(user.x1, 510);
}

// Measuring every glyph of a font with one memo measures each layer once
// per depth it is met at, and gives every glyph the box of its drawn
// outline (shifts and scales alone, fewer than eight levels: the two agree).
TEST(LayerBounds, AMemoMeasuresEachBaseOnce) {
  std::vector<Component> mids, tops;
  for (int i = 0; i < 40; ++i) mids.push_back(component("base", {0.5, 0, 0, 0.5, 7.0 * i, 3.0 * (i % 5)}));
  for (int i = 0; i < 30; ++i) tops.push_back(component("mid", {1, 0, 0, 2, -11.0 * i, 20.0 * i}));
  const Font f = font_of({
      glyph("top", {square(-50, -50)}, tops),
      glyph("mid", {}, mids),
      glyph("base", {square(0, 0, 100)}, {}),
      glyph("pair", {}, {component("mid"), component("base", {1, 0, 0, 1, 1000, 0})}),
  });
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "last glyph first" : "first glyph first");
    LayerBoundsMemo memo;
    std::vector<std::string> names = {"top", "mid", "base", "pair"};
    if (reversed) std::reverse(names.begin(), names.end());
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const Layer& l = f.glyphs[*glyph_index_by_name(f, name)].layers.at("m01");
      const std::optional<Box> measured = layer_bounds(f, l, "m01", 0, memo);
      ASSERT_TRUE(measured);
      const Box drawn = *path_bounds(outline(f, name));
      EXPECT_NEAR(measured->x0, drawn.x0, 1e-9);
      EXPECT_NEAR(measured->y0, drawn.y0, 1e-9);
      EXPECT_NEAR(measured->x1, drawn.x1, 1e-9);
      EXPECT_NEAR(measured->y1, drawn.y1, 1e-9);
    }
    // top at 0, mid at 0 and 1, base at 0, 1 and 2, pair at 0: 1200 uses of
    // the base, 7 measures in all.
    EXPECT_EQ(memo.size(), 7u);
  }
}

// Boxes that a cycle or a budget shaped are not kept: with a memo, each
// glyph of a cyclic font measures as it does alone, in any order.
TEST(LayerBounds, AMemoKeepsNoBoxACycleShaped) {
  const Font f = font_of({
      glyph("knot", {square(0, 0)},
            {component("knot", {1, 0, 0, 1, 10, 0}), component("knot", {1, 0, 0, 1, 0, 10}),
             component("knot", {1, 0, 0, 1, -10, 0}), component("knot", {1, 0, 0, 1, 0, -10})}),
      glyph("ping", {square(0, 0)},
            {component("pong"), component("pong", {1, 0, 0, 1, 5, 0}), component("pong")}),
      glyph("pong", {square(1, 1)},
            {component("ping"), component("ping", {1, 0, 0, 1, 0, 5}), component("ping")}),
      glyph("user", {}, {component("ping"), component("knot", {1, 0, 0, 1, 500, 0})}),
      glyph("plain", {square(3, 3)}, {component("leaf")}),
      glyph("leaf", {square(9, 9)}, {}),
  });
  for (bool reversed : {false, true}) {
    LayerBoundsMemo memo;
    for (std::size_t k = 0; k < f.glyphs.size(); ++k) {
      const Glyph& g = f.glyphs[reversed ? f.glyphs.size() - 1 - k : k];
      SCOPED_TRACE(g.name);
      for (const auto& [key, l] : g.layers) {
        EXPECT_EQ(layer_bounds(f, l, key, 0, memo), layer_bounds(f, l, key, 0));
      }
    }
  }
}

// An inked layer measures as the ink it is built with: its closed contours
// as they stand whatever the brush, its strokes as wide as the nib draws
// them (the nib bounded, the width at each node its own).
TEST(LayerBounds, InkedLayersMeasureTheirInk) {
  Font f;
  Layer l;
  l.contours = {square(0, 0, 100), square(200, 0, 100)};
  Brush wide;
  wide.max = 150;
  l.contours[1].ink = wide;
  EXPECT_EQ(*layer_bounds(f, l, "m01", 0), (Box{0, 0, 300, 100}));
  l.ink = Brush{};
  EXPECT_EQ(*layer_bounds(f, l, "m01", 0), (Box{0, 0, 300, 100}));  // shapes, not strokes

  Contour stroke;
  stroke.closed = false;
  Node a;
  a.kind = NodeKind::Move;
  a.x = 0;
  a.y = 0;
  Node b = a;
  b.kind = NodeKind::Line;
  b.x = 300;
  stroke.nodes = {a, b};
  struct Case {
    const char* why;
    double min, max;
    std::optional<double> w_at_end;
    Box want;  // a round nib: the stroke's stadium
    double within;  // whole units, and the fit within its accuracy of the sweep
  };
  const Case cases[] = {
      {"a nib 40 wide", 40, 40, std::nullopt, Box{-20, -20, 320, 20}, 2.0},
      {"a nib past the bound of 4,000", 20, 140000, std::nullopt, Box{-2000, -2000, 2300, 2000}, 4.0},
      {"min 300 above max 10", 300, 10, 0.0, Box{-5, -150, 450, 150}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Layer inked;
    Brush brush;
    brush.nib = Nib::Round;
    brush.taper = 0;
    brush.melt = 0;
    brush.min = c.min;
    brush.max = c.max;
    inked.ink = brush;
    stroke.nodes[1].w = c.w_at_end;
    inked.contours = {stroke};
    const Box got = *layer_bounds(f, inked, "m01", 0);
    EXPECT_NEAR(got.x0, c.want.x0, c.within);
    EXPECT_NEAR(got.y0, c.want.y0, c.within);
    EXPECT_NEAR(got.x1, c.want.x1, c.within);
    EXPECT_NEAR(got.y1, c.want.y1, c.within);
  }
}

TEST(LayerBounds, ALoneNodeMeasuresAsTheOrigin) {
  Contour dot;
  dot.closed = true;
  Node n;
  n.x = 300;
  n.y = 400;
  dot.nodes = {n};
  const Font f = font_of({glyph("dot", {dot}, {}), glyph("dotted", {dot}, {component("box")}),
                          glyph("box", {square(50, 50)}, {})});
  EXPECT_EQ(*bounds(f, "dot"), (Box{0, 0, 0, 0}));
  EXPECT_EQ(*bounds(f, "dotted"), (Box{0, 0, 60, 60}));
}

TEST(CloneLayer, SharesNothingWithTheOriginal) {
  Layer l;
  l.width = 500;
  l.contours = {square(0, 0)};
  l.components = {component("a")};
  l.anchors = {Anchor{"top", 1, 2}};
  l.ink = Brush{};
  l.background = {square(5, 5)};
  l.lsb_key = "=a";
  l.notes = {Note{1, 2, "voir"}};
  l.image = ScanImage{};
  Layer copy = clone_layer(l);
  EXPECT_EQ(copy, l);
  copy.contours[0].nodes[0].x = 99;
  copy.background[0].nodes.clear();
  copy.ink->max = 1;
  copy.notes[0].text = "changé";
  EXPECT_EQ(l.contours[0].nodes[0].x, 0);
  EXPECT_EQ(l.background[0].nodes.size(), 4u);
  EXPECT_EQ(l.ink->max, 130);
  EXPECT_EQ(l.notes[0].text, "voir");
}

TEST(InkLayer, InkedCopiesHaveNoBrushAndPlainLayersComeBackUnchanged) {
  Layer plain;
  plain.width = 300;
  plain.contours = {square(0, 0)};
  plain.components = {component("a")};
  EXPECT_EQ(ink_layer_full(plain, false), plain);
  EXPECT_EQ(ink_layer(plain), plain);
  Layer inked = plain;
  inked.ink = Brush{};
  for (const Layer& l : {ink_layer_full(inked, false), ink_layer_full(inked, true), ink_layer(inked)}) {
    EXPECT_FALSE(l.ink);
    EXPECT_EQ(l.width, 300);
    EXPECT_EQ(l.components, plain.components);
  }
}

}  // namespace
}  // namespace layer_outline_test
}  // namespace tv
