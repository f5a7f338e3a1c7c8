/*
 * Tests joins mode: how a pair is judged from its measured angles, how the app measures every pair
 * of a real font frame by frame, and how a session swaps its glyph rows for pair rows and back.
 * The first test writes into join_measures by hand, while the second lets review_frame_step fill
 * it after switch_mode. Both read the verdict through pair_suspect. The last test calls
 * set_pairs_mode directly on a session, without an app.
 */
#include "control/app/joins.h"

#include <gtest/gtest.h>

#include "control/app/documents.h"
#include "control/app/housekeeping.h"
#include "control/source/pair_rows.h"
#include "documents_fixture.h"

namespace tv {
namespace joins_test {
namespace {

using testing_app::app_with;
using testing_app::FakeFrame;
using testing_app::make_session;
using testing_app::TempDataDir;

constexpr const char* LOBSTER_TWO = "/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf";

// A measure with a single hit, whose angle is also the maximum, so the two fields agree.
std::shared_ptr<const JoinMeasure> angle_of(double degrees) {
  JoinMeasure m;
  m.hits = {{0, 0, degrees}};
  m.max_angle = degrees;
  return std::make_shared<const JoinMeasure>(m);
}

TEST(PairSuspect, AnyShownMasterDecides) {
  TempDataDir data;
  auto app = app_with(make_session({{"n→o", {}, 21}, {"A→n", {}, 22}, {"o→o", {}, 21}},
                                   {"Light", "Bold"}),
                      data);
  app->joins_mode = true;
  EXPECT_EQ(pair_suspect(*app, 0), Suspicion::NotMeasured);  // nothing measured yet
  // The key is the row, then the master. Row 1 is measured only at the second master, and row 2 at
  // both.
  app->join_measures[{0, 0}] = angle_of(12);
  app->join_measures[{1, 1}] = angle_of(45);
  app->join_measures[{2, 0}] = angle_of(10);
  app->join_measures[{2, 1}] = angle_of(30);
  EXPECT_EQ(pair_suspect(*app, 0), Suspicion::NotSuspect);  // one of two masters measured
  EXPECT_EQ(pair_suspect(*app, 1), Suspicion::Suspect);
  // Row 2 has 10 at the first master and 30 at the second: one suspect angle is enough.
  EXPECT_EQ(pair_suspect(*app, 2), Suspicion::Suspect);  // at the second master
  EXPECT_EQ(count_suspect_pairs(*app), 2u);
  app->group_filter = 21;
  // Rows 1 and 2 are suspect, but row 1 belongs to group 22, so the filter on 21 leaves one.
  EXPECT_EQ(count_suspect_pairs(*app), 1u);
  // A hidden master's measure does not count.
  toggle_style_shown(*app, 1);
  // With the second master hidden, row 2 is judged on its 10 alone, and row 1 has no visible
  // measure left.
  EXPECT_EQ(pair_suspect(*app, 2), Suspicion::NotSuspect);
  EXPECT_EQ(pair_suspect(*app, 1), Suspicion::NotMeasured);
}

TEST(JoinsMode, MeasuresARealScriptFontAndSwitchesBack) {
  TempDataDir data;
  auto app = app_with(make_session({}), data);
  open_paths(*app, {LOBSTER_TWO});
  ASSERT_TRUE(app->source);
  ASSERT_EQ(app->source->paths.size(), 1u);
  const std::vector<SessionItem> glyph_rows = app->source->rows;
  // A position away from the start, so that coming back to the same glyph is not a coincidence.
  app->position = 40;
  // Copied, because the mode switch replaces the rows.
  const std::string glyph_name = *row_name(*app, *current_row(*app));

  switch_mode(*app, true);
  ASSERT_TRUE(app->source->pairs);
  const std::size_t pairs = app->source->rows.size();
  EXPECT_EQ(app->source->rows[0].name, "a→a");
  EXPECT_EQ(glyph_name_for_char(*app->source, U'n'), "n");  // still the glyph rows
  FakeFrame f;
  // Measuring is spread over frames; the limit of 100 ends the loop if the cursor stops advancing.
  for (int i = 0; i < 100 && app->measure_cursor < pairs; ++i) {
    f.time = i * 0.02;
    review_frame_step(*app, f);
  }
  ASSERT_EQ(app->measure_cursor, pairs);
  EXPECT_EQ(app->join_measures.size(), pairs);  // a compiled font composes every pair
  // Lowercase mostly touch in this connected script; capitals stand apart.
  EXPECT_TRUE(app->touching_groups.count(21));
  EXPECT_FALSE(app->touching_groups.count(22));
  const std::size_t nn = app->source->row_by_name.at("n→n");
  EXPECT_EQ(pair_suspect(*app, nn), Suspicion::NotSuspect);
  EXPECT_GT(count_suspect_pairs(*app), 0u);

  switch_mode(*app, false);
  EXPECT_FALSE(app->source->pairs);
  EXPECT_EQ(app->source->rows, glyph_rows);
  EXPECT_TRUE(app->join_measures.empty());
  EXPECT_EQ(*row_name(*app, *current_row(*app)), glyph_name);
}

TEST(SetPairsMode, RepeatedSwitchOnKeepsThePairs) {
  FontSession s = make_session({{"n", {'n'}, 0}, {"o", {'o'}, 0}});
  s.row_by_char = {{'n', 0}, {'o', 1}};
  set_pairs_mode(s, true);
  // Two letters give 2 × 2 = 4 ordered pairs, with n→o at index 1 and o→n at index 2.
  ASSERT_EQ(s.rows.size(), 4u);
  EXPECT_EQ(s.rows[1], pair_row({21, U'n', U'o'}));
  EXPECT_EQ(s.rows[1].name, "n→o");
  EXPECT_EQ(s.rows[1].code_points, (std::vector<std::uint32_t>{'n', 'o'}));
  EXPECT_EQ(s.row_by_name.at("o→n"), 2u);
  EXPECT_FALSE(s.row_by_name.count("n"));
  s.pairs->pairs.push_back({21, U'x', U'y'});  // marks this pair list
  set_pairs_mode(s, true);
  // 4 + 1 added by hand: building the list again would have dropped the fifth.
  EXPECT_EQ(s.pairs->pairs.size(), 5u);
  set_pairs_mode(s, false);
  EXPECT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.row_by_name.at("o"), 1u);
}

}  // namespace
}  // namespace joins_test
}  // namespace tv
