/*
 * Draws single cells into a recording painter and reads back their labels, fills, outlines and
 * marks, then feeds them pointer input and reads back the App. The arguments of a cell and the
 * App's zoom and pan make a CellView, the map between font units and screen points that drawing,
 * picking and these checks share. Outlines are flattened into app.mesh_cache, and some tests put
 * an outline there first or watch what it gathers. Ink beyond a work bound is finished apart from
 * the drawing, so its test has to wait before it draws again.
 */
#include "control/view/cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "control/view/marks.h"
#include "control/view/outline_mesh.h"
#include "core/ink/ink.h"
#include "recording_painter.h"
#include "view_fixture.h"

namespace tv {
namespace cell_test {
namespace {

using view_test::app_with;
using view_test::edited_model;
using view_test::make_source;

// A cell 500 high around a font box of 500 × 1000 units, which at 0.4 takes 200 × 400 points. At
// zoom 1 without a pan, the box's centre, x = 250, is at the cell's centre.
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

// Metric labels are told from the cell's other texts by their font and size alone; a change to
// either in the drawing has to be made here too.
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
  // 700 lies 50 units under the ascender, 50 × 0.4 = 20 px, so both labels fit. Cap height comes
  // before x-height, which is why it is the one kept when they are equal.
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
  // A descender of 0 falls on the baseline, whose label is kept while the descender's is left out.
  app.source->masters[0].descender = 0;
  RecordingPainter p;
  draw_cell(app, {}, p, args_for(app, 0));
  EXPECT_EQ(labels(p), (std::vector<std::string>{"ascendante 750", "capitales 700",
                                                "hauteur d'x 500", "ligne de base"}));
}

TEST(DrawCell, MetricLabelsOverTheFillAndClearOfTheOriginLine) {
  // A narrow first column, the origin panned to 40 points inside it: the
  // dashed origin line runs through the labels' place.
  App app = app_with(make_source({{"a", 400}}));
  // 210 is a little more than the 200 at which the labels disappear.
  CellArgs a = args_for(app, 0, 210);
  const double r_x = a.rect.center().x;
  // pan_center is the font point shown at the cell's centre. The centre is at 125 and the origin
  // is wanted at 60, so x = (125 − 60) / 0.4 = 162.5 units.
  app.pan_center = Point{(r_x - (a.rect.min.x + 40)) / a.scale, 250};
  RecordingPainter p;
  draw_cell(app, {}, p, a);
  // Starts past the end: if no mesh is painted, the order check below fails instead of passing by
  // chance.
  std::size_t mesh_at = p.ops.size(), last_label_at = 0;
  std::vector<ScreenRect> boxes;
  for (std::size_t i = 0; i < p.ops.size(); ++i) {
    const PaintOp& op = p.ops[i];
    if (op.kind == PaintOp::Kind::Mesh) mesh_at = std::min(mesh_at, i);
    if (op.kind == PaintOp::Kind::Text && op.width == 11.0f && op.family == FontFamily::Proportional) {
      last_label_at = i;
      boxes.push_back(op.rect);
    }
  }
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_GT(last_label_at, mesh_at);  // painted over the fill
  const float origin_x = a.rect.min.x + 40;
  std::size_t origin_runs = 0;
  for (const PaintOp* d : p.of(PaintOp::Kind::Dashed)) {
    ASSERT_EQ(d->points.size(), 2u);
    // Passes over dashed lines at another x, such as the one at the advance width.
    if (std::abs(d->points[0].x - origin_x) > 0.01f) continue;
    ++origin_runs;
    const float top = std::min(d->points[0].y, d->points[1].y);
    const float bottom = std::max(d->points[0].y, d->points[1].y);
    for (const ScreenRect& b : boxes) {
      // First makes sure that the label does lie across the origin line; otherwise the check that
      // the line avoids it would prove nothing.
      ASSERT_LT(b.min.x, origin_x);
      ASSERT_GT(b.max.x, origin_x);
      EXPECT_TRUE(bottom <= b.min.y || top >= b.max.y)
          << "the origin line crosses a label between " << b.min.y << " and " << b.max.y;
    }
  }
  // A label in the line's way splits it, so at least two pieces are left at this x.
  EXPECT_GE(origin_runs, 2u);  // cut around the labels, not left out
}

TEST(DrawCell, MessagesForMissingAndEmptyOutlines) {
  App app = app_with(make_source({{"a"}, {"space", 0}}));
  // Two kinds of nothing to draw: this row has no glyph, so its advance is 0, while "space" has a
  // glyph without contours and keeps its advance of 500.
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
  // A square fills as two triangles.
  EXPECT_EQ(p.of(PaintOp::Kind::Mesh)[0]->triangles, 2u);
}

TEST(DrawCell, GhostOnlyWhenThePreviousOutlineDiffers) {
  for (double shift : {0.0, 0.001}) {
    SCOPED_TRACE(shift);
    App app = app_with(make_source({{"a"}}));
    FontSession before = make_source({{"a"}});
    // The contour is replaced in both runs, so it is the coordinates that are compared and not
    // whether an edit was made. A shift of a thousandth of a unit is enough to count as different.
    edited_model(before).glyphs[0].layers["m0"].contours[0] = view_test::square_contour(100, shift);
    app.compare_source = std::move(before);
    RecordingPainter p;
    draw_cell(app, {}, p, args_for(app, 0));
    std::size_t ghost = 0;
    // The ghost is known by its line width of 1.5, which sets it apart from the cell's other
    // dashed lines.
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
  // A single quadratic, so the counts are small: a handle from each end to the control point makes
  // two lines, the control point one circle and the two ends a square each.
  OutlinePath q;
  q.move_to({0, 0});
  q.quad_to({50, 100}, {100, 0});
  q.close();
  auto cached = std::make_shared<CachedOutline>();
  cached->path = q;
  cached->mesh = tessellate_outline(q, 0.25f);
  // Placed in the cache under the key the cell looks up, so the drawing takes this path and not
  // the square of the source.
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
  // At a scale of 1 the distances in the table are pixels.
  v.s = 1;
  auto mark = [](double x, double y, std::string st = "") { return Mark{x, y, st, ""}; };
  struct Case {
    const char* what;
    std::vector<Mark> marks;
    Vec2 click;
    std::optional<std::size_t> picked;
  };
  // The limit of 17 is included, and a later mark has to be strictly nearer to win. A mark with an
  // empty style can be picked in any style. The index returned is that in the whole list, so a
  // skipped mark of another style still counts.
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

// Follows one mark through its life, each step starting from the App the last one left: a click
// adds it, a second click picks it, a right click removes it.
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
  // Halves round away from zero: 10.5 becomes 11 and −3.5 becomes −4. This is not the rule of the
  // axis values in the cell header, where halves go to the even number.
  EXPECT_EQ(e.m[0].x, 11);
  EXPECT_EQ(e.m[0].y, -4);
  EXPECT_EQ(e.m[0].st, "Regular");
  // Adding a mark also sets the row's status to fix.
  EXPECT_EQ(e.s, "fix");
  EXPECT_TRUE(p.of(PaintOp::Kind::CircleStroke).empty());  // shown from the next frame

  // A second click on it selects it and does not add another.
  app.selected_mark.reset();
  // One point away from the mark at (11, −4), within the 17 that picking allows, so the mark is
  // taken instead of a new one being added.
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
  // Cleared first, so that only the deletion can have set it again.
  app.review_changed = false;
  draw_cell(app, right, p, a);
  // The row's entry outlives its last mark: at() would throw if it were gone.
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
  // Taken before the zoom changes, then mapped back after it. Here x = 250 + (100 − 220) / 0.4 =
  // −50. At zoom 2.5 a unit is one point, so the pan centre must move to x = 70 for −50 to stay at
  // 100.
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
  // The zoom does not go below 1, and a factor this close to 1 counts as no zoom; neither case may
  // leave a pan centre behind.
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
  // The input is used again with its zoom factor back at 1, so that what moves the view from here
  // on is the scrolling.
  in.zoom_factor = 1;
  in.scroll = {10, 0};
  cell_input_step(b, in, a);
  EXPECT_FALSE(b.pan_center);
  b.zoom = 2;
  cell_input_step(b, in, a);
  ASSERT_TRUE(b.pan_center);
  // At zoom 2 a unit is 0.4 × 2 = 0.8 points: scrolling by 10 moves the centre 12.5 units to the
  // left, from 250 to 237.5.
  EXPECT_NEAR(b.pan_center->x, 250 - 10 / 0.8, 1e-9);
}

TEST(DrawCell, MarksNumberAcrossStylesAndShowPreviousPassNotes) {
  App app = app_with(make_source({{"a"}}, {"Regular", "Bold"}));
  app.review.passes.emplace_back();
  // Indexes count from zero, so the second pass is current and the first is the previous one,
  // shown to the user as "Pass 1".
  app.review.current = 1;
  app.review.passes[0].st["a"].m = {{0, 0, "", "trop gras"}};
  // The Bold mark is not drawn in this Regular cell but still uses up number 1, so the mark after
  // it is numbered 2.
  app.review.passes[1].st["a"].m = {{100, 0, "Bold", ""}, {100, 100, "", ""}};
  CellArgs a = args_for(app, 0);
  CellInput in;
  in.hovered = true;
  // The pointer rests on the previous pass's mark, whose note is looked for below.
  in.pointer = cell_view(app, a).to_screen({0, 0});
  RecordingPainter p;
  draw_cell(app, in, p, a);
  EXPECT_EQ(p.find_text("1") != nullptr, true);   // the previous pass's mark
  EXPECT_EQ(p.find_text("2") != nullptr, true);   // the second mark keeps its number
  EXPECT_NE(p.find_text("Pass 1 · trop gras"), nullptr);
  std::size_t dashed_rings = 0;
  // The ring around a previous pass's mark is recorded as a dashed line of 29 points, against two
  // for a straight one.
  for (const PaintOp* op : p.of(PaintOp::Kind::Dashed)) dashed_rings += op->points.size() == 29;
  EXPECT_EQ(dashed_rings, 1u);
}


namespace zoomed {

// A circle of radius 300 about (250, 250) in four cubic quarters.
Contour circle_contour() {
  // 0.5522847498 is the usual handle length for a quarter circle as a cubic: 0.5522847498 × 300 is
  // about 165.7 units.
  const double k = 0.5522847498 * 300.0, c = 250.0, r = 300.0;
  Contour ring;
  ring.closed = true;
  auto add = [&](double x, double y, NodeKind kind) {
    Node n;
    n.x = x;
    n.y = y;
    n.kind = kind;
    ring.nodes.push_back(n);
  };
  auto on = [&](double x, double y) { add(x, y, NodeKind::Curve); };
  auto off = [&](double x, double y) { add(x, y, NodeKind::Off); };
  on(c + r, c);
  off(c + r, c + k), off(c + k, c + r), on(c, c + r);
  off(c - k, c + r), off(c - r, c + k), on(c - r, c);
  off(c - r, c - k), off(c - k, c - r), on(c, c - r);
  // The last two handles have no end node after them: the contour is closed, so the fourth quarter
  // ends on the first node.
  off(c + k, c - r), off(c + r, c - k);
  return ring;
}

// The true curve of circle_contour on screen, finely sampled.
std::vector<Vec2> true_curve(const CellView& v) {
  const Contour ring = circle_contour();
  std::vector<Vec2> out;
  for (std::size_t q = 0; q < 4; ++q) {
    const Node* n[4];
    // Each quarter takes four nodes and shares its end with the next. The remainder brings the
    // last one, nodes 9, 10, 11 and 12, back to node 0.
    for (std::size_t j = 0; j < 4; ++j) n[j] = &ring.nodes[(3 * q + j) % ring.nodes.size()];
    // Stops short of t = 1, which is the next quarter's first sample. At 16 px a unit the samples
    // are under 2 px apart on a radius of 4800 px, and the chords between them stray by about
    // 0.0001 px, far below the slack in the test.
    for (int i = 0; i < 4000; ++i) {
      const double t = i / 4000.0, u = 1 - t;
      const double x = u * u * u * n[0]->x + 3 * u * u * t * n[1]->x + 3 * u * t * t * n[2]->x +
                       t * t * t * n[3]->x;
      const double y = u * u * u * n[0]->y + 3 * u * u * t * n[1]->y + 3 * u * t * t * n[2]->y +
                       t * t * t * n[3]->y;
      out.push_back(v.to_screen({x, y}));
    }
  }
  out.push_back(out.front());
  return out;
}

double distance_to_polyline(Vec2 p, const std::vector<Vec2>& line) {
  double best = 1e300;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const double ax = line[i].x, ay = line[i].y, dx = line[i + 1].x - ax, dy = line[i + 1].y - ay;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length is treated as its first point, which avoids dividing by zero.
    double t = len2 > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0;
    // Keeps the nearest point on the segment and not on the endless line through it.
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy)));
  }
  return best;
}

// How far, in screen pixels, the fill's flats stray from the true curve: the
// midpoints of the edges between the mesh's vertices taken round the centre.
double deepest_flat(const PaintOp& mesh, const CellView& v) {
  const Vec2 c = v.to_screen({250, 250});
  std::vector<Vec2> ring = mesh.points;
  // The order of a mesh's vertices need not follow the outline. Going round the centre by angle
  // restores it, which holds for a circle because each direction from the centre meets the outline
  // once.
  std::sort(ring.begin(), ring.end(), [&](Vec2 a, Vec2 b) {
    return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
  });
  const std::vector<Vec2> curve = true_curve(v);
  double deepest = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    // A chord of an arc is farthest from it at its middle, so the midpoints are enough to find the
    // deepest flat.
    deepest = std::max(deepest, distance_to_polyline({(a.x + b.x) / 2, (a.y + b.y) / 2}, curve));
  }
  return deepest;
}

}  // namespace zoomed

TEST(DrawCell, ZoomedCurvesStayWithinAFifthOfAPixel) {
  App app = app_with(make_source({{"o", 0}}));
  edited_model(*app.source).glyphs[0].layers["m0"].contours = {zoomed::circle_contour()};
  for (float zoom : {1.0f, 4.0f, 11.0f, 38.0f, 40.0f}) {
    SCOPED_TRACE(zoom);
    app.zoom = zoom;
    app.pan_center = Point{250 + 300, 250};  // the circle's right end at the centre
    const CellArgs a = args_for(app, 0);
    RecordingPainter p;
    draw_cell(app, {}, p, a);
    const std::vector<const PaintOp*> meshes = p.of(PaintOp::Kind::Mesh);
    ASSERT_EQ(meshes.size(), 1u);
    const CellView v = cell_view(app, a);
    // At zoom 1 the tolerance is a quarter unit, 0.25 × 0.4 = 0.1 px. Kept at zoom 40 it would be
    // 0.25 × 16 = 4 px, hence the finer fills made as the zoom grows.
    const double limit = zoom == 1.0f ? 0.25 * v.s : 0.2;
    EXPECT_LE(zoomed::deepest_flat(*meshes[0], v), limit + 1e-3);
  }
}

TEST(DrawCell, ZoomingRefillsOnlyWhenTheToleranceStepChanges) {
  App app = app_with(make_source({{"o", 0}}));
  edited_model(*app.source).glyphs[0].layers["m0"].contours = {zoomed::circle_contour()};
  std::set<const CachedOutline*> fills;
  // A step of 0.25 is exact in binary, so the loop reaches 40 itself.
  for (float zoom = 1.0f; zoom <= 40.0f; zoom += 0.25f) {
    app.zoom = zoom;
    RecordingPainter p;
    draw_cell(app, {}, p, args_for(app, 0));
    // Collects the addresses of the fills. An entry that was dropped and made again under the same
    // key could show as one more address than the cache has entries.
    for (const auto& [key, entry] : app.mesh_cache) fills.insert(entry.get());
  }
  // 157 zoom factors, one fill per halving of the tolerance: 0.25 units at
  // zoom 1 down to a fifth of a pixel at zoom 40 (0.4 × 40 = 16 px a unit).
  EXPECT_EQ(fills.size(), app.mesh_cache.size());
  // The quarter unit is 4 px at zoom 40 and has to be halved five times to get under 0.2, giving
  // 0.125: with the first step that makes six fills.
  EXPECT_LE(app.mesh_cache.size(), 6u);
  EXPECT_GE(app.mesh_cache.size(), 5u);
}

TEST(OutlineToleranceStep, FlatsWithinAFifthOfAPixelAndNoFinerThanNeeded) {
  // 0.8 is the last scale for the quarter unit, 0.25 × 0.8 = 0.2. At 0.81 that gives 0.2025, so
  // one halving follows: 0.125 × 0.81 = 0.101, just above the lower bound.
  for (double s : {0.01, 0.3, 0.8, 0.81, 1.0, 3.0, 11.4, 16.0, 120.0}) {
    SCOPED_TRACE(s);
    const int step = outline_tolerance_step(s);
    const double tol = outline_step_tolerance(step);
    if (step == 0) {
      EXPECT_EQ(tol, 0.25);  // the normal view keeps its quarter unit
      EXPECT_LE(0.25 * s, 0.2 + 1e-12);
    } else {
      EXPECT_LE(tol * s, 0.2 + 1e-12);
      // Halving stops as soon as the value is no longer above 0.2, so the result is more than half
      // of that.
      EXPECT_GT(tol * s, 0.1);  // one halving too many would only cost time
    }
  }
}

}  // namespace
}  // namespace cell_test
}  // namespace tv

namespace tv {
namespace cell_test {
namespace {

// Compares the whole text, unlike has_text_containing, which also finds a part of a longer one.
bool shows_text(const RecordingPainter& p, const std::string& text) {
  for (const PaintOp* op : p.of(PaintOp::Kind::Text))
    if (op->text == text) return true;
  return false;
}

TEST(DrawCell, InkPastTheWorkBoundIsSimplifiedUntilTheFullInkIsMade) {
  App app = app_with(make_source({{"a"}}));
  Layer& layer = edited_model(*app.source).glyphs[0].layers.at("m0");
  Contour line;
  for (double x : {0.0, 40000.0}) {
    Node n;
    n.x = x;
    n.y = 100;
    // The first node opens the contour as a move and the second draws the line, which leaves a
    // single open stroke.
    n.kind = line.nodes.empty() ? NodeKind::Move : NodeKind::Line;
    line.nodes.push_back(n);
  }
  layer.contours = {line};  // some 1,700 nib pieces: past the display's bound
  layer.ink = default_brushes()[0];
  for (bool english : {true, false}) {
    app.lang = english;
    // Makes the second language start without a cached outline. The full ink finished in the first
    // turn is kept elsewhere, so this drawing does not go back to the simplified one.
    app.mesh_cache.clear();
    RecordingPainter p;
    draw_cell(app, {}, p, args_for(app, 0));
    // The note shows only while the full ink is being made.
    const bool simplified = shows_text(p, english ? "ink simplified" : "encre simplifiée");
    // The full ink is made while the drawing goes on; without this wait the next drawing could
    // still be the simplified one.
    wait_for_finished_ink();
    // Drawn again without clearing the cache: the cell has to replace its simplified outline by
    // itself.
    RecordingPainter again;
    draw_cell(app, {}, again, args_for(app, 0));
    EXPECT_FALSE(shows_text(again, "ink simplified"));
    EXPECT_FALSE(shows_text(again, "encre simplifiée"));
    if (english) {
      EXPECT_TRUE(simplified);  // the first drawing, the full ink not made yet
    } else {
      EXPECT_FALSE(simplified);  // drawn anew once it is made
    }
  }
  // Once made, the cell draws the build's ink: one outline, not the pieces.
  const std::shared_ptr<const CachedOutline> drawn = draw_row_outline(app, "a", 0, false);
  ASSERT_TRUE(drawn);
  std::size_t moves = 0;
  // Each contour of a path starts with one move, so the moves count its outlines.
  for (const PathElement& e : drawn->path.elements) moves += e.verb == PathVerb::Move;
  EXPECT_EQ(moves, ink_layer(layer).contours.size());
}

}  // namespace
}  // namespace cell_test
}  // namespace tv
