/*
 * Checks what is concluded from a finished join measure: its label in French and English, whether
 * it is suspect, and which glyph groups count as touching. The measures are built by hand through
 * small helpers, so no outline is analysed and the values can sit exactly on a threshold.
 */
#include "control/links/join_verdicts.h"

#include <gtest/gtest.h>

namespace tv {
namespace join_verdicts_test {
namespace {

JoinMeasure with_gap(double d) {
  JoinMeasure m;
  m.gap = JoinGap{{0, 0}, d, {d, 0}};
  return m;
}
// The hit list and max_angle are separate fields, so both are filled from the same angle to keep
// the measure consistent.
JoinMeasure with_hits(double angle, std::optional<double> knot = std::nullopt) {
  JoinMeasure m;
  m.hits = {{0, 0, angle}};
  m.max_angle = angle;
  if (knot) m.knot = JoinKnot{*knot, {0, 0}};
  return m;
}
JoinMeasure with_knot_only(double depth) {
  JoinMeasure m;
  m.knot = JoinKnot{depth, {0, 0}};
  return m;
}

TEST(JoinVerdictLabel, BothLanguages) {
  struct Case {
    JoinMeasure m;
    const char* fr;
    const char* en;
  };
  // The angle and knot would give a label of their own; the flag has to win over both.
  JoinMeasure lig = with_hits(80, 20);
  lig.ligature = true;
  const Case cases[] = {
      {lig, "ligature", "ligature"},
      {with_gap(12.4), "écart 12", "gap 12"},
      {JoinMeasure{}, "raccord fondu", "blended join"},
      {with_knot_only(9), "raccord fondu", "blended join"},
      {with_hits(29.6), "raccord 30°", "join 30°"},
      {with_hits(35, 4.2), "raccord 35° · nœud 4", "join 35° · knot 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    EXPECT_EQ(join_verdict_label(c.m, false), c.fr);
    EXPECT_EQ(join_verdict_label(c.m, true), c.en);
  }
}

TEST(MeasureSuspect, ThresholdsAtTheirBoundaries) {
  struct Case {
    const char* why;
    JoinMeasure m;
    bool touching;
    double upm;
    bool suspect;
  };
  JoinMeasure lig = with_hits(80, 20);
  lig.ligature = true;
  // Angles are compared unrounded, so 29.6 passes although its label reads 30°. The knot limit
  // grows with the em: 4 × 2048 / 1000 = 8.192, and reaching it is enough.
  const Case cases[] = {
      {"29.6° prints 30 but is below", with_hits(29.6), true, 1000, false},
      {"exactly 30°", with_hits(30), false, 1000, true},
      {"a ligature never", lig, true, 1000, false},
      {"knot of 4 at 1000 units", with_knot_only(4), false, 1000, true},
      {"knot just under 4", with_knot_only(3.999), false, 1000, false},
      {"knot of 8.19 at 2048 units", with_knot_only(8.19), false, 2048, false},
      {"knot of 8.192 at 2048 units", with_knot_only(8.192), false, 2048, true},
      {"a gap in a touching group", with_gap(0.6), true, 1000, true},
      {"a gap elsewhere", with_gap(40), false, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(measure_suspect(c.m, c.touching, c.upm), c.suspect);
  }
}

TEST(CollectTouchingGroups, HalfTouchingIsEnough) {
  // A default measure, with neither gap nor hits, stands for a touching join. The table below
  // stores pointers to these locals, so they must outlive it.
  const JoinMeasure touch, gap = with_gap(5), lig = ligature_measure();
  const std::vector<GroupedMeasure> measures{
      {21, &touch}, {21, &touch}, {21, &gap}, {21, &gap},  // two of four: touching
      {22, &touch}, {22, &gap}, {22, &gap}, {22, &gap},    // one of four: apart
      {23, &lig}, {23, &lig},                              // ligatures only
      {24, &gap}, {24, &lig}, {24, &lig}, {24, &touch},    // one of two counted
  };
  EXPECT_EQ(collect_touching_groups(measures), (std::set<GlyphGroup>{21, 24}));
  EXPECT_TRUE(collect_touching_groups({}).empty());
}

}  // namespace
}  // namespace join_verdicts_test
}  // namespace tv
