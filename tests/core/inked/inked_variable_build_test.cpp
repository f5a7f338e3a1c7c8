// Inked strokes of two masters built as one variable font: the straight
// strokes whose sides rounding bends in one master only, the two-master
// drawings the ink is judged on elsewhere (every preset on every spine,
// dense and tablet strokes, a doubled corner), all in one
// font and one build. And a glyph whose spines match but whose ink does
// not is refused before the compiler, by its name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/interpolation.h"
#include "core/fontbuild/ufo_export.h"
#include "core/geom/bezier.h"
#include "core/geom/path.h"
#include "core/ink/ink_measures.h"
#include "core/model/contour_path.h"
#include "core/native/reader.h"

namespace tv {
namespace inked_variable_build_test {
namespace {

const char* const fixture = TV_FIXTURES "/ink/inked-two-masters.tarvenel";

struct Row {
  std::string name;
  std::vector<Contour> strokes;
  Brush light;
  double bold = 1.6;
  // The bold master's own spines, when they are not the light one's.
  std::optional<std::vector<Contour>> bold_strokes = std::nullopt;
};

// Cut ends: lines that cross inside the ink in the bold master only, and a
// cap too shallow to cut in the bold master only.
std::vector<Row> cut_end_rows() {
  std::vector<Row> out;
  Brush twenty = default_brushes()[0];
  twenty.min = twenty.max = 20;
  for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
    out.push_back({"cuts.cross.bold", {test::open_contour({test::node(270, 300, NodeKind::Move, {}, start),
                                                           test::node(330, 300, NodeKind::Line, {}, end)})},
                   twenty, 3.0});
  }
  for (std::size_t preset : {0u, 1u, 2u}) {
    Contour light = test::line_stroke(100, 300, 500, 300), bold = test::line_stroke(100, 300, 500, 342);
    light.nodes[1].cap = bold.nodes[1].cap = 12.0;
    out.push_back({"cuts.shallow.p" + std::to_string(preset), {light}, default_brushes()[preset], 1.6,
                   std::vector<Contour>{bold}});
  }
  return out;
}

std::vector<Row> rows() {
  std::vector<Row> out;
  const Brush crayon = default_brushes()[1];
  out.push_back({"crayon", {test::line_stroke(120, 140, 560, 380)}, crayon, 1.5});
  for (int degrees : {25, 35, 55, 65, 115, 125, 145, 155}) {
    for (double bold : {1.5, 1.4}) out.push_back({"crayon.a" + std::to_string(degrees), {test::line_at(degrees, 220.0)}, crayon, bold});
  }
  const Contour v = test::open_contour(
      {test::node(100, 600, NodeKind::Move), test::node(300, 100, NodeKind::Line), test::node(500, 600, NodeKind::Line)});
  for (std::size_t preset = 0; preset < default_brushes().size(); ++preset) {
    out.push_back({"v.p" + std::to_string(preset), {v}, default_brushes()[preset], 1.5});
    out.push_back({"x.p" + std::to_string(preset), test::crossing_at(35, 0.0).strokes, default_brushes()[preset], 1.5});
  }
  // The two-master rows of the ink's goal table.
  for (const test::Spine& sp : test::ordinary_spines()) out.push_back({"feutre", {sp.stroke}, default_brushes()[0], 1.6});
  for (const test::TwoMasterRow& r : test::two_master_rows()) {
    for (const test::Spine& sp : test::ordinary_spines()) {
      if (sp.name == r.spine) out.push_back({"preset", {sp.stroke}, test::round_without_taper(r.preset), r.bold});
    }
  }
  std::vector<Node> sine, arc;
  for (int i = 0; i < 512; ++i) {
    sine.push_back(test::node(100 + i, 400 + 100 * std::sin(i / 100.0), i == 0 ? NodeKind::Move : NodeKind::Line));
  }
  const BezierSegment quarter = BezierSegment::cubic({100, 100}, {100, 175}, {125, 200}, {200, 200});
  for (int i = 0; i < 301; ++i) {
    const Point p = point_at(quarter, i / 300.0);
    arc.push_back(test::node(p.x, p.y, i == 0 ? NodeKind::Move : NodeKind::Line));
  }
  out.push_back({"sine", {test::open_contour(std::move(sine))}, default_brushes()[0]});
  out.push_back({"arc", {test::open_contour(std::move(arc))}, default_brushes()[0]});
  out.push_back({"tablet", {test::tablet_stroke(1000, 2.5, 0.15, nullptr)}, default_brushes()[0]});
  out.push_back({"apex",
                 {test::open_contour({test::node(100, 100, NodeKind::Move), test::node(300, 300, NodeKind::Line),
                                      test::node(300, 300, NodeKind::Line), test::node(500, 100, NodeKind::Line)})},
                 default_brushes()[0]});
  // Pressure that jumps from none to full every 15 units, cuts that lean
  // towards each other, and widths of a unit or less.
  std::vector<Node> jumps;
  for (int i = 0; i <= 24; ++i) {
    jumps.push_back(test::node(100 + 15 * i, 300, i == 0 ? NodeKind::Move : NodeKind::Line, i % 2 == 0 ? 0.0 : 1.0));
  }
  out.push_back({"jumps", {test::open_contour(std::move(jumps))}, test::round_without_taper(2)});
  for (std::size_t preset : {0u, 4u, 5u}) {
    for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
      out.push_back({"cuts.p" + std::to_string(preset),
                     {test::open_contour({test::node(270, 300, NodeKind::Move, {}, start),
                                          test::node(330, 300, NodeKind::Line, {}, end)})},
                     default_brushes()[preset], 1.3});
    }
  }
  for (Row& r : cut_end_rows()) out.push_back(std::move(r));
  Brush thin = default_brushes()[0];
  thin.min = thin.max = 1.0;
  for (double bold : {1.0, 1.6, 40.0}) {
    out.push_back({"thin.dot", {test::open_contour({test::node(300, 300, NodeKind::Move)})}, thin, bold});
    out.push_back({"thin.diagonal", {test::line_stroke(100, 100, 400, 350)}, thin, bold});
    out.push_back({"thin.s", {test::s_stroke(), test::line_stroke(40, 250, 460, 450)}, thin, bold});
  }
  return out;
}

Box bounds_of(const std::vector<Contour>& contours) {
  OutlinePath p;
  for (const Contour& c : contours) append_contour_path(c, p);
  return *path_bounds(p);
}

TEST(InkedVariableBuild, EveryTwoMasterRowBuildsOneVariableFont) {
  Result<Font> read = load_font_file(fixture);
  ASSERT_TRUE(read.ok()) << read.message();
  Font font = *read;
  const std::vector<Row> table = rows();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& r = table[i];
    Brush heavy = r.light;
    heavy.min *= r.bold;
    heavy.max *= r.bold;
    Glyph g;
    g.name = r.name + ".r" + std::to_string(i);
    g.export_ = true;
    g.layers["m01"] = test::inked(r.strokes, r.light);
    g.layers["m02"] = test::inked(r.bold_strokes ? *r.bold_strokes : r.strokes, heavy);
    font.glyphs.push_back(std::move(g));
  }
  rebuild_glyph_index(font);
  // What the export writes matches, glyph by glyph.
  for (const Glyph& g : font.glyphs) {
    const std::optional<std::string> differs =
        compare_layers(ink_for_export(g, g.layers.at("m01")), ink_for_export(g, g.layers.at("m02")));
    EXPECT_FALSE(differs) << g.name << ": " << *differs;
  }
  const BuildResult bytes = compile_font(font);
  ASSERT_TRUE(bytes.ok()) << bytes.message();
  Result<CompiledFont> built = load_compiled_font(*bytes);
  ASSERT_TRUE(built.ok()) << built.message();
  ASSERT_EQ(built->axes.size(), 1u);
  // Each master's ink is in the font at its end of the axis.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Glyph& g = font.glyphs[font.glyphs.size() - table.size() + i];
    std::uint32_t id = 0;
    for (std::uint32_t k = 0; k < built->glyph_names.size(); ++k) {
      if (built->glyph_names[k] == g.name) id = k;
    }
    ASSERT_NE(id, 0u) << g.name;
    for (const auto& [master, wght] : {std::pair{"m01", 100.0f}, std::pair{"m02", 900.0f}}) {
      const Box want = bounds_of(ink_for_export(g, g.layers.at(master)).contours);
      const std::optional<Box> got = path_bounds(draw_compiled_glyph(*built, id, {{"wght", wght}}));
      ASSERT_TRUE(got) << g.name;
      EXPECT_NEAR(got->x0, want.x0, 1.0) << g.name << " " << master;
      EXPECT_NEAR(got->y0, want.y0, 1.0) << g.name << " " << master;
      EXPECT_NEAR(got->x1, want.x1, 1.0) << g.name << " " << master;
      EXPECT_NEAR(got->y1, want.y1, 1.0) << g.name << " " << master;
    }
  }
}

// A stroke inked in one master and left a bare spine in the other: the
// spines match, the outlines cannot. The build stops before the compiler
// and names the glyph.
TEST(InkedVariableBuild, InkThatDoesNotMatchIsRefusedByTheGlyphsName) {
  Result<Font> read = load_font_file(fixture);
  ASSERT_TRUE(read.ok()) << read.message();
  Font font = *read;
  Glyph g;
  g.name = "halfinked";
  g.export_ = true;
  g.layers["m01"] = test::inked({test::line_stroke(100, 100, 500, 400)}, default_brushes()[0]);
  g.layers["m02"] = g.layers["m01"];
  g.layers["m02"].ink.reset();
  font.glyphs.push_back(std::move(g));
  rebuild_glyph_index(font);
  ASSERT_TRUE(find_incompatible_glyphs(font).empty());
  const BuildResult bytes = compile_font(font);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.message().find("halfinked ("), std::string::npos) << bytes.message();
}

}  // namespace
}  // namespace inked_variable_build_test
}  // namespace tv
