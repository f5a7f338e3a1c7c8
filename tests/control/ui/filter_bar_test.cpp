// The filter bar: which status filters it offers, how the group menu and
// the filters move the current row, and the go-to box in live frames.

#include "control/ui/filter_bar.h"

#include <gtest/gtest.h>

#include "control/app/entries.h"
#include "control/ui/list_figures.h"
#include "support.h"

namespace tv {
namespace filter_bar_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

std::vector<std::string> labels(const App& app) {
  std::vector<std::string> out;
  for (const StatusChoice& c : status_filter_choices(app)) out.push_back(c.label);
  return out;
}

TEST(StatusFilterChoices, ChangedWithAComparisonSuspectInTheJoinsReview) {
  DataDir data;
  auto app = app_with_rows(10, data);
  app->lang = true;
  EXPECT_EQ(labels(*app), (std::vector<std::string>{"All", "Not seen yet", "To fix", "Approved"}));
  app->changed_rows = std::set<std::string>{"g1"};
  EXPECT_EQ(labels(*app).back(), "Changed");
  app->lang = false;
  EXPECT_EQ(labels(*app).back(), "Modifiés");
  // The joins review: the feminine, and the suspect count with the
  // measuring progress while it runs (10 rows × 1 master).
  app->joins_mode = true;
  app->measure_cursor = 4;
  EXPECT_EQ(labels(*app), (std::vector<std::string>{"Tout", "Pas encore vus", "À corriger",
                                                    "Validés", "Modifiées", "Suspectes · 40%"}));
  app->lang = true;
  app->measure_cursor = 10;
  EXPECT_EQ(labels(*app).back(), "Suspicious · 0");
  // The comparison stopped: the Changed button goes, the value stays.
  app->status_filter = ReviewFilter::Changed;
  app->changed_rows.reset();
  EXPECT_EQ(labels(*app), (std::vector<std::string>{"All", "Not seen yet", "To fix", "Approved",
                                                    "Suspicious · 0"}));
  EXPECT_EQ(app->status_filter, ReviewFilter::Changed);
}

// Rows g0..g5 in groups 5, 1, 5, 1, 3, 1.
std::unique_ptr<App> grouped(const DataDir& data) {
  auto app = app_with_rows(6, data);
  const GlyphGroup groups[] = {5, 1, 5, 1, 3, 1};
  for (std::size_t i = 0; i < 6; ++i) app->source->rows[i].group = groups[i];
  return app;
}

TEST(GroupMenu, OffersTheListsGroupsInOrder) {
  DataDir data;
  auto app = grouped(data);
  EXPECT_EQ(groups_of_rows(*app, app->list), (std::vector<GlyphGroup>{1, 3, 5}));
  app->list = {0, 2};
  EXPECT_EQ(groups_of_rows(*app, app->list), (std::vector<GlyphGroup>{5}));
  app->list.clear();
  EXPECT_TRUE(groups_of_rows(*app, app->list).empty());
  app->lang = true;
  EXPECT_EQ(group_menu_label(*app), "All groups");
  app->group_filter = 5;
  EXPECT_EQ(group_menu_label(*app), "Cyrillic");
  app->lang = false;
  EXPECT_EQ(group_menu_label(*app), "Cyrillique");
}

TEST(ChooseGroup, MovesOnlyWhenTheCurrentRowIsLeftOut) {
  DataDir data;
  struct Case {
    const char* what;
    std::size_t position;
    ReviewFilter status;
    std::optional<GlyphGroup> group;
    std::size_t want_position;
    std::vector<std::size_t> want_history;
  };
  // g1 is approved, so "Not seen yet" skips it.
  const Case cases[] = {
      {"group of another row", 0, ReviewFilter::All, 1, 1, {0}},
      {"first row of the group that passes the status", 0, ReviewFilter::Todo, 1, 3, {0}},
      {"current row in the group", 3, ReviewFilter::All, 1, 3, {}},
      {"all groups keeps the row", 4, ReviewFilter::All, std::nullopt, 4, {}},
      {"no row passes: stays", 0, ReviewFilter::Fix, 3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = grouped(data);
    set_entry(*app, 1, std::string("ok"), std::nullopt);
    app->position = c.position;
    app->status_filter = c.status;
    app->stay = true;
    choose_group(*app, c.group);
    EXPECT_EQ(app->group_filter, c.group);
    EXPECT_EQ(app->position, c.want_position);
    EXPECT_EQ(app->history, c.want_history);
    EXPECT_FALSE(app->stay);
  }
}

TEST(ChooseStatusFilter, TheSelectedButtonChangesNothing) {
  DataDir data;
  auto app = grouped(data);
  set_entry(*app, 0, std::string("fix"), std::nullopt);
  set_entry(*app, 2, std::string("fix"), std::nullopt);
  app->stay = true;
  choose_status_filter(*app, ReviewFilter::All);  // already selected
  EXPECT_TRUE(app->stay);
  choose_status_filter(*app, ReviewFilter::Fix);  // g0 passes: kept
  EXPECT_EQ(app->position, 0u);
  EXPECT_FALSE(app->stay);
  choose_status_filter(*app, ReviewFilter::Todo);  // g0 does not: on to g1
  EXPECT_EQ(app->position, 1u);
  EXPECT_EQ(app->history, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(app->review_changed);
}

TEST(GotoHint, ByModeAndLanguage) {
  EXPECT_EQ(goto_hint(false, true), "Go to: Ж, a.ss01, U+05D0");
  EXPECT_EQ(goto_hint(true, false), "Aller à : an, a→n");
}

// Whole frames of the window; the go-to box takes typed text and Enter.
class FilterBarFrames : public ::testing::Test {
 protected:
  DataDir data;
  Toolkit toolkit;
  RecordingFrame window;
  void frame(App& app) {
    update_frame(app, window);
    ImGui::Render();
  }
  void press_enter(App& app) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = 13;
    io.KeysDown[13] = true;
    frame(app);
    io.KeysDown[13] = false;
    frame(app);
  }
};

TEST_F(FilterBarFrames, EnterInTheGoToBoxJumpsAndKeepsTheBox) {
  auto app = app_with_rows(5, data);
  app->lang = true;
  frame(*app);  // the panels appear
  app->focus_goto = true;
  frame(*app);
  EXPECT_TRUE(app->focus_goto);  // asked, not yet given: the keys are the box's
  frame(*app);  // the toolkit gives the focus a frame after it is asked
  EXPECT_NE(ImGui::GetActiveID(), 0u);
  EXPECT_FALSE(app->focus_goto);
  ImGui::GetIO().AddInputCharactersUTF8("G3");
  frame(*app);
  EXPECT_EQ(app->goto_text, "G3");
  press_enter(*app);
  EXPECT_EQ(app->position, 3u);
  EXPECT_EQ(app->goto_text, "G3");
  frame(*app);
  EXPECT_NE(ImGui::GetActiveID(), 0u);  // the box has the focus again

  // Nothing found: the notice, the box still focused with its text.
  ImGui::GetIO().AddInputCharactersUTF8("x");
  frame(*app);
  press_enter(*app);
  EXPECT_EQ(app->notice, "Not found: G3x");
  EXPECT_EQ(app->position, 3u);
  EXPECT_EQ(app->goto_text, "G3x");
  frame(*app);
  EXPECT_NE(ImGui::GetActiveID(), 0u);
}

}  // namespace
}  // namespace filter_bar_test
}  // namespace tv

namespace tv {
namespace filter_bar_test {
namespace {

// At the smallest window, in both languages and both modes, every switch of
// the bar is reached: clicked where it is drawn, or in the "»" menu of those
// that did not fit, and the click does what the switch says.
TEST(FilterBarAtTheSmallestWindow, EverySwitchIsReachedAndWorks) {
  for (const bool en : {false, true}) {
    for (const bool joins : {false, true}) {
      SCOPED_TRACE(std::string(en ? "en" : "fr") + (joins ? " joins" : " glyphs"));
      DataDir data;
      Toolkit toolkit(980, 640);
      auto app = app_with_rows(4, data);
      app->lang = en;
      app->joins_mode = joins;
      RecordingFrame window;
      window.width = 980;
      window.height = 640;
      ImGuiIO& io = ImGui::GetIO();
      const auto frame = [&](ImVec2 at, bool down) {
        io.MousePos = at;
        io.MouseDown[0] = down;
        update_frame(*app, window);
        ImGui::Render();
      };
      const auto click = [&](const Rect& r) {
        const ImVec2 at(r.x + r.w / 2, r.y + r.h / 2);
        frame(at, false);
        frame(at, true);
        frame(at, false);
        frame(ImVec2(-1, -1), false);
      };
      frame(ImVec2(-1, -1), false);
      frame(ImVec2(-1, -1), false);

      std::vector<std::string> expected;
      for (const StatusChoice& c : status_filter_choices(*app)) expected.push_back(c.label);
      expected.push_back("Points");
      expected.push_back(en ? "Mark" : "Repère");
      expected.push_back(en ? "Context" : "Contexte");
      // The bar must not stop short of the controls it can show.
      EXPECT_LE(last_filter_bar_placement().bar.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& label = expected[i];
        SCOPED_TRACE(label);
        const ReviewFilter filter_before = app->status_filter;
        const bool points = app->settings.points, mark = app->mark_mode,
                   context = app->settings.context;
        std::optional<Rect> at;
        for (const auto& placed : last_filter_bar_placement().bar)
          if (placed.label == label) at = placed.rect;
        if (at) {
          EXPECT_LE(at->right(), 980.0f - 10 - 330);  // left of the progress
        }
        if (!at) {
          ASSERT_TRUE(last_filter_bar_placement().more);
          click(*last_filter_bar_placement().more);
          for (const auto& placed : last_filter_bar_placement().menu)
            if (placed.label == label) at = placed.rect;
          ASSERT_TRUE(at) << "neither in the bar nor in its menu";
          EXPECT_LE(at->right(), 980.0f);
          EXPECT_LE(at->bottom(), 640.0f);
        }
        click(*at);
        if (i < expected.size() - 3) {
          const ReviewFilter wanted = status_filter_choices(*app)[i].value;
          if (wanted != filter_before) {
            EXPECT_EQ(app->status_filter, wanted);
          }
          choose_status_filter(*app, ReviewFilter::All);
        } else if (label == "Points") {
          EXPECT_NE(app->settings.points, points);
        } else if (i == expected.size() - 2) {
          EXPECT_NE(app->mark_mode, mark);
        } else {
          EXPECT_NE(app->settings.context, context);
        }
        frame(ImVec2(-1, -1), false);
      }
    }
  }
}

}  // namespace
}  // namespace filter_bar_test
}  // namespace tv
