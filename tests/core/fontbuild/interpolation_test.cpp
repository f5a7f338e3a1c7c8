/*
 * Runs compare_layers and find_incompatible_glyphs on small fonts built in memory. The helpers
 * make outlines from a list of node kinds and store them under "m01" and "m02", the ids that
 * two_masters() gives its masters. The first test hands pairs of layers to compare_layers; the
 * second hands over a whole font and expects the differing glyphs in font order. Reasons pass
 * through message_outline before they are compared, so the expected texts are a key with its
 * arguments.
 */
#include "core/fontbuild/interpolation.h"

#include <gtest/gtest.h>

#include "core/base/message.h"

namespace tv {
namespace interpolation_test {
namespace {

// Nodes are spaced 10 apart on x, so three kinds give x = 0, 10, 20, and y keeps its default.
// Positions carry no meaning here, since the comparison ignores coordinates.
Contour contour(std::initializer_list<NodeKind> kinds, bool closed = true) {
  Contour c;
  c.closed = closed;
  double x = 0;
  for (NodeKind k : kinds) {
    Node n;
    n.kind = k;
    n.x = x;
    x += 10;
    c.nodes.push_back(n);
  }
  return c;
}

Layer square() {
  Layer l;
  l.contours.push_back(contour({NodeKind::Line, NodeKind::Line, NodeKind::Line}));
  return l;
}

Font two_masters() {
  Font f;
  f.masters.clear();
  Master a;
  a.id = "m01";
  a.name = "Regular";
  Master b;
  b.id = "m02";
  b.name = "Bold";
  f.masters = {a, b};
  return f;
}

// The keys must equal the master ids of two_masters(). A font with a third master needs its layer
// added by the caller, or the glyph counts as lacking it.
Glyph glyph(std::string name, Layer base, Layer other) {
  Glyph g;
  g.name = std::move(name);
  g.export_ = true;
  g.layers["m01"] = std::move(base);
  g.layers["m02"] = std::move(other);
  return g;
}

TEST(CompareLayers, GivesTheFirstDifferenceInOrder) {
  struct Case {
    const char* what;
    Layer a;
    Layer b;
    std::optional<std::string> reason;
  };
  // Starts from a new square() on each call, so the change passed in is the one difference from a
  // plain square().
  auto with = [](auto change) {
    Layer l = square();
    change(l);
    return l;
  };
  Layer three;
  for (int i = 0; i < 3; ++i) three.contours.push_back(square().contours[0]);
  Layer four = three;
  four.contours.push_back(square().contours[0]);
  // The first contours of this pair agree, so the difference lies in the second:
  // interp_node_count(2, 7, 8) shows that contours are numbered from 1.
  Layer seven;
  seven.contours.push_back(contour({NodeKind::Line, NodeKind::Line}));
  seven.contours.push_back(contour(std::initializer_list<NodeKind>(
      {NodeKind::Line, NodeKind::Line, NodeKind::Line, NodeKind::Line, NodeKind::Line,
       NodeKind::Line, NodeKind::Line})));
  // Differs from seven in two ways, an added node and an open contour. Expecting the node count as
  // the reason fixes the order of the two checks.
  Layer eight_open = seven;
  eight_open.contours[1].nodes.push_back(Node{});
  eight_open.contours[1].closed = false;
  // The kinds part at index 1 of contour 0, which the reason reports as contour 1, node 2.
  Layer kinds_a;
  kinds_a.contours.push_back(contour({NodeKind::Line, NodeKind::Curve, NodeKind::Off}));
  Layer kinds_b;
  kinds_b.contours.push_back(contour({NodeKind::Line, NodeKind::Line, NodeKind::Off}));
  Layer acute = with([](Layer& l) { l.components.push_back({"acutecomb", identity_xform}); });
  Layer grave = with([](Layer& l) { l.components.push_back({"gravecomb", identity_xform}); });
  Layer acute_moved =
      with([](Layer& l) { l.components.push_back({"acutecomb", {1, 0, 0, 1, 50, 9}}); });
  Layer top_bottom = with([](Layer& l) { l.anchors = {{"top", 0, 0}, {"bottom", 0, 0}}; });
  Layer bottom_top = with([](Layer& l) { l.anchors = {{"bottom", 5, 5}, {"top", 9, 9}}; });
  Layer top = with([](Layer& l) { l.anchors = {{"top", 0, 0}}; });
  // Compared with a single "top", the same name twice must count as a difference; comparing plain
  // sets of names would miss it.
  Layer top_top = with([](Layer& l) { l.anchors = {{"top", 0, 0}, {"top", 1, 1}}; });
  Layer no_comp = square();

  const Case cases[] = {
      {"contour count", three, four, "interp_contour_count(3, 4)"},
      {"nodes before open/closed", seven, eight_open, "interp_node_count(2, 7, 8)"},
      {"open/closed", square(), with([](Layer& l) { l.contours[0].closed = false; }),
       "interp_open_closed(1)"},
      {"node kinds", kinds_a, kinds_b, "interp_node_kinds(1, 2)"},
      {"component count", acute, no_comp, "interp_component_count(1, 0)"},
      {"component base", acute, grave, "interp_component_bases(acutecomb, gravecomb)"},
      {"transforms ignored", acute, acute_moved, std::nullopt},
      {"anchor order ignored", top_bottom, bottom_top, std::nullopt},
      {"anchor multiset", top, top_top, "interp_anchors"},
      {"coordinates ignored", square(), with([](Layer& l) { l.contours[0].nodes[0].x = 999; }),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> reason = compare_layers(c.a, c.b);
    EXPECT_EQ(reason ? std::optional<std::string>(message_outline(*reason)) : std::nullopt, c.reason);
  }
}

// A glyph gets at most one entry, for the first layer that differs from the first master's.
TEST(FindIncompatibleGlyphs, ExaminesExportedGlyphsMastersThenIntermediateLayers) {
  Font f = two_masters();
  Master third;
  third.id = "m03";
  third.name = "Black";
  f.masters.push_back(third);
  Layer two_contours = square();
  two_contours.contours.push_back(square().contours[0]);

  Glyph same = glyph("same", square(), square());
  same.layers["m03"] = square();
  // Its layers differ, yet no entry is expected, because it is not exported.
  Glyph hidden = glyph("hidden", square(), two_contours);
  hidden.export_ = false;
  Glyph missing_third = glyph("b", square(), two_contours);  // no m03 either
  Glyph absent = glyph("c", square(), square());             // no m03
  // With no layer for the first master there is nothing to compare the others with, so this glyph
  // is passed over even though it has an "m02" layer.
  Glyph no_base;
  no_base.name = "d";
  no_base.export_ = true;
  no_base.layers["m02"] = square();
  Glyph no_layers;
  no_layers.name = "e";
  no_layers.export_ = true;
  // All three masters agree on two contours, so the reason can come just from the extra layer with
  // one: interp_contour_count(2, 1), the base's count first.
  Glyph intermediate = glyph("f", two_contours, two_contours);
  intermediate.layers["m03"] = two_contours;
  intermediate.layers["{wght=550}"] = square();
  f.glyphs = {same, hidden, missing_third, absent, no_base, no_layers, intermediate};

  std::vector<Incompatibility> expected = {
      {"b", "Bold : interp_contour_count(1, 2)"},
      {"c", "Black : interp_layer_missing"},
      {"f", "{wght=550} : interp_contour_count(2, 1)"},
  };
  std::vector<Incompatibility> found = find_incompatible_glyphs(f);
  for (Incompatibility& i : found) i.reason = message_outline(i.reason);
  EXPECT_EQ(found, expected);

  // With a single master nothing is reported, not even for "f", whose intermediate layer still
  // differs.
  Font one = f;
  one.masters.resize(1);
  EXPECT_TRUE(find_incompatible_glyphs(one).empty());
}

}  // namespace
}  // namespace interpolation_test
}  // namespace tv
