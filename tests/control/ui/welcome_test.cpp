/*
 * Checks the welcome screen's layout numbers, its label and count strings, and the card shown at
 * the end of a filtered list. The layout and string tests only compare returned values, while the
 * card test draws real ImGui frames and so needs a toolkit alive first. It measures a button in
 * one run of frames, clicks the measured spot in a later run, and reads the outcome from the app's
 * fields.
 */
#include "control/ui/welcome.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "support.h"

namespace tv {
namespace welcome_test {
namespace {

TEST(WelcomeGeometry, ColumnWidthAndTop) {
  struct Case {
    Rect panel;
    float w, x0, y0;
  };
  // The column stays centred even when it is wider than the panel: x0 is panel.x + (panel.w - w) /
  // 2, so 10 + (824 - 760) / 2 = 42 and (300 - 320) / 2 = -10.
  const Case cases[] = {
      {{0, 50, 300, 600}, 320, -10, 50 + 54},    // narrow: 320 wide, centred, clipped
      {{0, 50, 384, 600}, 320, 32, 50 + 54},
      {{0, 50, 1000, 600}, 760, 120, 50 + 54},   // wide: at most 760
      {{10, 0, 824, 2000}, 760, 42, 84},         // tall: 84 at most
      {{0, 0, 900, 200}, 760, 70, 28},           // short: 28 at least
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panel.w << "x" << c.panel.h);
    const WelcomeGeometry g = welcome_geometry(c.panel, 40, 30, 50, 0);
    EXPECT_FLOAT_EQ(g.w, c.w);
    EXPECT_FLOAT_EQ(g.x0, c.x0);
    EXPECT_FLOAT_EQ(g.y0, c.y0);
    EXPECT_FLOAT_EQ(g.logo_baseline, c.y0 + 40);
    EXPECT_FLOAT_EQ(g.title_y, c.y0 + 56);
  }
}

TEST(WelcomeGeometry, CardsStepsRecentAndHint) {
  const Rect panel{0, 0, 824, 1000};  // w = 760, x0 = 32, y0 = 84
  const WelcomeGeometry g = welcome_geometry(panel, 40, 20, 50, 0);
  EXPECT_FLOAT_EQ(g.cards_y, 84 + 90 + 40 + 30);
  // Two cards share the column with one gap of 16 between them: (760 - 16) / 2 = 372.
  EXPECT_FLOAT_EQ(g.card_w, 372);
  EXPECT_FLOAT_EQ(g.card_x[1], 32 + 372 + 16);
  EXPECT_FLOAT_EQ(g.card_h, 110);  // 20 + 84 is less than 110
  EXPECT_FLOAT_EQ(welcome_geometry(panel, 40, 60, 50, 0).card_h, 144);
  EXPECT_FLOAT_EQ(g.steps_heading_y, g.cards_y + 110 + 34);
  EXPECT_FLOAT_EQ(g.steps_y, g.steps_heading_y + 32);
  // Three steps leave two gaps of 16, so 760 - 32 is shared out; the third step starts at about
  // 549.33.
  EXPECT_FLOAT_EQ(g.step_w, (760 - 32) / 3.0f);
  EXPECT_FLOAT_EQ(g.step_x[2], 32 + 2 * (g.step_w + 16));
  // No recent entries: the hint 30 below the tallest step body.
  EXPECT_EQ(g.recent_rows, 0u);
  EXPECT_FLOAT_EQ(g.hint_y, g.steps_y + 22 + 50 + 30);

  const WelcomeGeometry r = welcome_geometry(panel, 40, 20, 50, 9);
  EXPECT_EQ(r.recent_rows, 6u);  // the six newest only
  // The recent block takes the place the hint had and pushes the hint down by 20 + 6 * 34 + 24 =
  // 248.
  EXPECT_FLOAT_EQ(r.recent_heading_y, g.hint_y);
  EXPECT_FLOAT_EQ(r.recent_rows_y, g.hint_y + 20);
  EXPECT_FLOAT_EQ(r.hint_y, g.hint_y + 20 + 6 * 34 + 24);
}

TEST(RecentLabels, NamesFolderAndHover) {
  const RecentLabels two = recent_labels({"/fonts/a/Sans-Light.ttf", "/fonts/b/Sans-Bold.ttf"});
  EXPECT_EQ(two.names, "Sans-Light.ttf, Sans-Bold.ttf");
  // When the paths lie in different folders, the first path's folder is the one shown.
  EXPECT_EQ(two.folder, "/fonts/a");
  EXPECT_EQ(two.hover, "/fonts/a/Sans-Light.ttf\n/fonts/b/Sans-Bold.ttf");
  const RecentLabels bare = recent_labels({"Essai.tarvenel"});
  EXPECT_EQ(bare.names, "Essai.tarvenel");
  EXPECT_EQ(bare.folder, "");
  const RecentLabels none = recent_labels({});
  EXPECT_EQ(none.names, "");
  EXPECT_EQ(none.folder, "");
}

TEST(EndOfListCounts, InBothLanguages) {
  // The seen count is the sum of the first two arguments, 1146 + 58 = 1204, so entries to fix
  // count as seen.
  EXPECT_EQ(end_of_list_counts(1146, 58, 3310, true), "1,204 / 3,310 seen · 58 to fix");
  EXPECT_EQ(end_of_list_counts(1146, 58, 3310, false),
            "1\u00a0204 / 3\u00a0310 vus · 58 à corriger");
  EXPECT_EQ(end_of_list_counts(0, 0, 0, true), "0 / 0 seen · 0 to fix");
}

}  // namespace
}  // namespace welcome_test
}  // namespace tv

namespace tv {
namespace welcome_test {
namespace {

// The card's last button, and whether a click at `click` (after a frame
// without one) did something, over three frames.
Rect card_last_button(App& app, std::uint64_t to_fix, std::optional<ImVec2> click) {
  ImGuiIO& io = ImGui::GetIO();
  Rect last;
  // Button up, down, up: ImGui buttons fire by default on release over the item that took the
  // press, so one frame is not enough.
  for (int state : {0, 1, 0}) {
    io.MousePos = click.value_or(ImVec2(-100, -100));
    io.MouseDown[0] = click && state == 1;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(520, 200));
    ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoDecoration);
    draw_end_of_list_card(app, "End of the list for this filter.", 3, to_fix, 10);
    // These return the rectangle of the last submitted item, so they must directly follow the
    // card, before anything else is drawn.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    last = Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    ImGui::End();
    ImGui::Render();
  }
  return last;
}

TEST(EndOfListCard, ShowEverythingResetsTheFiltersOnly) {
  ui_test::Toolkit toolkit;
  ui_test::DataDir data;
  auto app = ui_test::app_with_rows(4, data);
  app->status_filter = ReviewFilter::Fix;
  app->group_filter = 3;
  app->stay = true;
  const std::size_t passes = app->review.passes.size();
  const Rect show_all = card_last_button(*app, 0, std::nullopt);  // the only button
  EXPECT_GE(show_all.h, 24);
  const Rect with_pass = card_last_button(*app, 2, std::nullopt);
  EXPECT_GT(with_pass.x, show_all.right());  // the new-pass button comes second
  // The card is drawn at the same place and size with the same arguments as in the first
  // measurement, so that rectangle's centre still hits the button.
  card_last_button(*app, 0, ImVec2(show_all.x + show_all.w / 2, show_all.y + show_all.h / 2));
  EXPECT_EQ(app->status_filter, ReviewFilter::All);
  EXPECT_FALSE(app->group_filter);
  EXPECT_FALSE(app->stay);
  EXPECT_EQ(app->review.passes.size(), passes);
}

}  // namespace
}  // namespace welcome_test
}  // namespace tv
