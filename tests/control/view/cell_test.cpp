#include "control/view/cell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "control/view/marks.h"
#include "control/view/outline_mesh.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace {

using view_test::app_with;
using view_test::make_source;

CellArgs args_for(const App& app, std::size_t row, float width = 400) {
  CellArgs a;
  a.rect = {{20, 100}, {20 + width, 600}};
  a.row = row;
  a.name = app.source->rows[row].name;
  a.master = 0;
  a.first_column = true;
  a.box[0] = 0;
  a.box[1] = -250;
  a.box[2] = 500;
  a.box[3] = 750;
  a.scale = 0.4;
  return a;
}

std::vector<std::string> labels(const RecordingPainter& p) {
  std::vector<std::string> out;
  for (const PaintOp* op : p.of(PaintOp::Kind::Text))
    if (op->width == 11.0f && op->family == FontFamily::Proportional) out.push_back(op->text);
  return out;
}

TEST(DrawCell, MetricLabelsFollowTheThirteenPixelRule) {
  struct Case {
    const char* what;
    double cap, x_height;
    float width;
    bool first;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"all apart", 700, 500, 400, true,
       {"ascender 750", "cap height 700", "x-height 500", "baseline", "descender -250"}},
      {"equal x-height and cap height label only cap height", 600, 600, 400, true,
       {"ascender 750", "cap height 600", "baseline", "descender -250"}},
      // 20 units at 0.4 are 8 px: within 13 px of the ascender's label.
      {"cap height 20 units under the ascender", 730, 500, 400, true,
       {"ascender 750", "x-height 500", "baseline", "descender -250"}},
      {"a cell 200 px wide", 700, 500, 200, true, {}},
      {"not the first column", 700, 500, 400, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"a"}}));
    app.source->masters[0].cap_height = c.cap;
    app.source->masters[0].x_height = c.x_height;
    CellArgs a = args_for(app, 0, c.width);
    a.first_column = c.first;
    RecordingPainter p;
    draw_cell(app, {}, p, a);
    EXPECT_EQ(labels(p), c.labels);
  }
  App app = app_with(make_source({{"a"}}));
  app.lang = false;
  app.source->masters[0].descender = 0;
  RecordingPainter p;
  draw_cell(app, {}, p, args_for(app, 0));
  EXPECT_EQ(labels(p), (std::vector<std::string>{"ascendante 750", "capitales 700",
                                                "hauteur d'x 500", "ligne de base"}));
}

TEST(DrawCell, MessagesForMissingAndEmptyOutlines) {
  App app = app_with(make_source({{"a"}, {"space", 0}}));
  app.source->rows.push_back({});
  app.source->rows.back().name = "ghost";  // a row without a glyph
  struct Case {
    std::size_t row;
    bool english;
    const char* message;
    const char* advance;
  };
  const Case cases[] = {{2, false, "absent de ce style", "0"},
                        {2, true, "missing in this style", "0"},
                        {1, false, "sans contour", "500"},
                        {1, true, "no outline", "500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    app.lang = c.english;
    RecordingPainter p;
    draw_cell(app, {}, p, args_for(app, c.row));
    EXPECT_NE(p.find_text(c.message), nullptr);
    EXPECT_NE(p.find_text(c.advance), nullptr);  // the advance number stays
    EXPECT_EQ(p.of(PaintOp::Kind::Dashed).size(), 2u);  // and both advance lines
  }
  RecordingPainter p;
  draw_cell(app, {}, p, args_for(app, 0));
  EXPECT_FALSE(p.has_text_containing("outline"));
  ASSERT_EQ(p.of(PaintOp::Kind::Mesh).size(), 1u);
  EXPECT_EQ(p.of(PaintOp::Kind::Mesh)[0]->triangles, 2u);
}

TEST(DrawCell, GhostOnlyWhenThePreviousOutlineDiffers) {
  for (double shift : {0.0, 0.001}) {
    SCOPED_TRACE(shift);
    App app = app_with(make_source({{"a"}}));
    FontSession before = make_source({{"a"}});
    before.model->glyphs[0].layers["m0"].contours[0] = view_test::square_contour(100, shift);
    app.compare_source = std::move(before);
    RecordingPainter p;
    draw_cell(app, {}, p, args_for(app, 0));
    std::size_t ghost = 0;
    for (const PaintOp* op : p.of(PaintOp::Kind::Dashed)) ghost += op->width == 1.5f;
    EXPECT_EQ(ghost, shift == 0.0 ? 0u : 1u);

    app.show_before = true;  // the previous version in attention, no ghost
    RecordingPainter q;
    draw_cell(app, {}, q, args_for(app, 0));
    for (const PaintOp* op : q.of(PaintOp::Kind::Dashed)) EXPECT_NE(op->width, 1.5f);
    EXPECT_EQ(q.of(PaintOp::Kind::Mesh).at(0)->color, canvas_colors(*app.palette).attention);
  }
}

TEST(DrawCell, PointsViewDrawsHandlesCirclesAndSquares) {
  App app = app_with(make_source({{"a"}}));
  app.settings.points = true;
  OutlinePath q;
  q.move_to({0, 0});
  q.quad_to({50, 100}, {100, 0});
  q.close();
  auto cached = std::make_shared<CachedOutline>();
  cached->path = q;
  cached->mesh = tessellate_outline(q, 0.25f);
  app.mesh_cache[MeshKey{"a", 0, false}] = cached;
  RecordingPainter p;
  draw_cell(app, {}, p, args_for(app, 0));
  std::size_t handles = 0, squares = 0;
  for (const PaintOp* op : p.of(PaintOp::Kind::Line)) handles += op->color == (*app.palette)[kTextFaint];
  for (const PaintOp* op : p.of(PaintOp::Kind::RectStroke)) squares += op->width == 1.5f;
  EXPECT_EQ(handles, 2u);
  EXPECT_EQ(p.of(PaintOp::Kind::CircleStroke).size(), 1u);
  EXPECT_EQ(squares, 2u);  // the move's point and the quadratic's end
  EXPECT_EQ(p.of(PaintOp::Kind::Polyline).size(), 1u);
  EXPECT_TRUE(p.of(PaintOp::Kind::Polyline)[0]->closed);
}

TEST(PickMark, NearestWithinSeventeenPixelsEarlierOnTies) {
  CellView v;  // font units are screen points, y flipped about 0
  v.s = 1;
  auto mark = [](double x, double y, std::string st = "") { return Mark{x, y, st, ""}; };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    Vec2 click;
    std::optional<std::size_t> picked;
  };
  const std::vector<Case> cases = {
      {"at 17 px", {mark(17, 0)}, {0, 0}, 0},
      {"at 17.01 px", {mark(17.01, 0)}, {0, 0}, std::nullopt},
      {"second nearer", {mark(-6, 0), mark(4, 0)}, {0, 0}, 1},
      {"a tie keeps the first", {mark(-5, 0), mark(5, 0)}, {0, 0}, 0},
      {"another style is never picked", {mark(1, 0, "Bold"), mark(9, 0)}, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pick_mark(c.marks, v, "Regular", c.click), c.picked);
  }
}

// The screen point of a font point in the cell of args_for at zoom 1.
Vec2 screen_of(const App& app, const CellArgs& a, Point f) { return cell_view(app, a).to_screen(f); }

TEST(CellInput, MarkModeClicksAddRoundedMarksPickAndDelete) {
  App app = app_with(make_source({{"a"}}));
  app.mark_mode = true;
  CellArgs a = args_for(app, 0);
  a.scale = 1;  // a whole unit is a point
  CellInput click;
  click.hovered = true;
  click.primary_click = true;
  click.pointer = screen_of(app, a, {10.5, -3.5});
  // The font point is exact in screen points at scale 1 from this centre.
  const Point f = cell_view(app, a).to_font(*click.pointer);
  ASSERT_NEAR(f.x, 10.5, 1e-4);
  RecordingPainter p;
  draw_cell(app, click, p, a);
  const Entry& e = current_pass(app)->st.at("a");
  ASSERT_EQ(e.m.size(), 1u);
  EXPECT_EQ(e.m[0].x, 11);
  EXPECT_EQ(e.m[0].y, -4);
  EXPECT_EQ(e.m[0].st, "Regular");
  EXPECT_EQ(e.s, "fix");
  EXPECT_TRUE(p.of(PaintOp::Kind::CircleStroke).empty());  // shown from the next frame

  // A second click on it selects it and does not add another.
  app.selected_mark.reset();
  click.pointer = screen_of(app, a, {12, -4});
  draw_cell(app, click, p, a);
  EXPECT_EQ(current_pass(app)->st.at("a").m.size(), 1u);
  EXPECT_EQ(app.selected_mark, 0u);
  EXPECT_TRUE(app.focus_mark_note);

  // A right click deletes it in any mode and clears the selection.
  app.mark_mode = false;
  CellInput right;
  right.hovered = true;
  right.secondary_click = true;
  right.pointer = click.pointer;
  app.review_changed = false;
  draw_cell(app, right, p, a);
  EXPECT_TRUE(current_pass(app)->st.at("a").m.empty());
  EXPECT_TRUE(app.review_changed);
  EXPECT_FALSE(app.selected_mark);
}

TEST(CellInput, ZoomKeepsThePointUnderThePointer) {
  App app = app_with(make_source({{"a"}}));
  CellArgs a = args_for(app, 0);
  CellInput in;
  in.hovered = true;
  in.pointer = Vec2{100, 200};
  const Point under = cell_view(app, a).to_font(*in.pointer);
  in.zoom_factor = 2.5f;
  cell_input_step(app, in, a);
  EXPECT_EQ(app.zoom, 2.5f);
  const Vec2 back = cell_view(app, a).to_screen(under);
  EXPECT_NEAR(back.x, 100, 1e-3);
  EXPECT_NEAR(back.y, 200, 1e-3);

  struct Case {
    const char* what;
    float factor;
    float zoom;
    bool pan;
  };
  const Case cases[] = {{"0.9 from 1 stays at 1", 0.9f, 1.0f, false},
                        {"1.00005 changes nothing", 1.00005f, 1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App b = app_with(make_source({{"a"}}));
    in.zoom_factor = c.factor;
    cell_input_step(b, in, a);
    EXPECT_EQ(b.zoom, c.zoom);
    EXPECT_EQ(b.pan_center.has_value(), c.pan);
  }
  // Scrolling pans only when zoomed in.
  App b = app_with(make_source({{"a"}}));
  in.zoom_factor = 1;
  in.scroll = {10, 0};
  cell_input_step(b, in, a);
  EXPECT_FALSE(b.pan_center);
  b.zoom = 2;
  cell_input_step(b, in, a);
  ASSERT_TRUE(b.pan_center);
  EXPECT_NEAR(b.pan_center->x, 250 - 10 / 0.8, 1e-9);
}

TEST(DrawCell, MarksNumberAcrossStylesAndShowPreviousPassNotes) {
  App app = app_with(make_source({{"a"}}, {"Regular", "Bold"}));
  app.review.passes.emplace_back();
  app.review.current = 1;
  app.review.passes[0].st["a"].m = {{0, 0, "", "trop gras"}};
  app.review.passes[1].st["a"].m = {{100, 0, "Bold", ""}, {100, 100, "", ""}};
  CellArgs a = args_for(app, 0);
  CellInput in;
  in.hovered = true;
  in.pointer = cell_view(app, a).to_screen({0, 0});
  RecordingPainter p;
  draw_cell(app, in, p, a);
  EXPECT_EQ(p.find_text("1") != nullptr, true);   // the previous pass's mark
  EXPECT_EQ(p.find_text("2") != nullptr, true);   // the second mark keeps its number
  EXPECT_NE(p.find_text("Pass 1 · trop gras"), nullptr);
  std::size_t dashed_rings = 0;
  for (const PaintOp* op : p.of(PaintOp::Kind::Dashed)) dashed_rings += op->points.size() == 29;
  EXPECT_EQ(dashed_rings, 1u);
}

}  // namespace
}  // namespace tv
