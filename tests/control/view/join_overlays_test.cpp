#include "control/view/join_overlays.h"

#include <gtest/gtest.h>

#include "control/app/app.h"
#include "control/links/join_measure.h"
#include "recording_painter.h"

namespace tv {
namespace join_overlays_test {
namespace {

// One pair row of group 21 at 1000 units per em, drawn 1 point per unit
// with the font origin at the screen origin.
struct Scene {
  App app;
  CellView view{1.0, {0, 0}, {0, 0}};
  CanvasColors col = canvas_colors(Palette{});

  Scene() {
    app.joins_mode = true;
    FontSession s;
    SessionItem row;
    row.name = "n→o";
    row.group = 21;
    s.rows.push_back(row);
    app.source = std::move(s);
  }

  std::vector<std::string> texts(const JoinMeasure& m, bool english = true) {
    app.join_measures[{0, 0}] = std::make_shared<const JoinMeasure>(m);
    RecordingPainter p;
    draw_join_overlays(app, p, col, 0, 0, view, english);
    std::vector<std::string> out;
    for (const PaintOp* op : p.of(PaintOp::Kind::Text)) out.push_back(op->text);
    // A ring with every label but the gap's.
    std::size_t rings = 0;
    for (const std::string& t : out) rings += !t.starts_with("gap") && !t.starts_with("écart");
    EXPECT_EQ(p.of(PaintOp::Kind::CircleStroke).size(), rings);
    return out;
  }
};

TEST(JoinOverlays, SteepCrossingsLargestFirstAndNotCrowded) {
  Scene scene;
  JoinMeasure m;
  m.hits = {{0, 0, 40}, {100, 0, 29.9}, {10, 10, 50}, {300, 0, 35}};
  m.max_angle = 50;
  // 40° lies within 24 points of 50°; 29.9° never shows.
  EXPECT_EQ(scene.texts(m), (std::vector<std::string>{"50°", "35°"}));
}

TEST(JoinOverlays, KnotFromItsThresholdAndGapOnlyInTouchingGroups) {
  Scene scene;
  JoinMeasure knot;
  knot.hits = {{0, 0, 10}};
  knot.knot = JoinKnot{3.9, {50, 50}};
  EXPECT_TRUE(scene.texts(knot).empty());
  knot.knot->depth = 4.0;
  EXPECT_EQ(scene.texts(knot, false), (std::vector<std::string>{"nœud 4"}));

  JoinMeasure gap;
  gap.gap = JoinGap{{0, 0}, 12.4, {12.4, 0}};
  EXPECT_TRUE(scene.texts(gap).empty());
  scene.app.touching_groups = {21};
  EXPECT_EQ(scene.texts(gap), (std::vector<std::string>{"gap 12"}));
  // The previous version shown: nothing of the measure.
  scene.app.show_before = true;
  EXPECT_TRUE(scene.texts(gap).empty());
}

}  // namespace
}  // namespace join_overlays_test
}  // namespace tv
