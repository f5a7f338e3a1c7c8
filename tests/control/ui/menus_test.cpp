// The menus: which entries react in each state of the application, what
// the View switches write, the Help rows, and entries clicked in live
// toolkit frames without a window.

#include "control/ui/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control/app/entries.h"
#include "control/ui/widgets.h"
#include "support.h"

namespace tv {
namespace menus_test {
namespace {

using ui_test::app_with_rows;
using ui_test::app_without_document;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

// Labels are copied in menu order, so a comparison with an expected list also fails when an entry
// moves. Separators are left out even if they are marked enabled.
std::vector<std::string> enabled_labels(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const MenuEntry& e : entries)
    if (e.kind != MenuEntry::Kind::Separator && e.enabled) out.emplace_back(e.label);
  return out;
}

std::vector<std::string> enabled_checks(const App& app) {
  std::vector<std::string> out;
  for (const ViewCheck& c : view_menu_checks(app))
    if (c.enabled) out.emplace_back(c.label);
  return out;
}

// Each state gets a fresh application, and the three menus are compared whole: an entry wrongly
// enabled fails the test as surely as one wrongly disabled.
TEST(Menus, EnabledEntriesInEachState) {
  DataDir data;
  enum class State { NoDocument, Document, Joins, Comparison, SecondPass };
  struct Case {
    const char* what;
    State state;
    std::vector<std::string> file, review, view;
  };
  const std::vector<std::string> file_open = {
      "Open…", "Open a UFO folder…", "Recent", "Reload the font", "Compare with a previous version…",
      "Export the review (JSON)…", "Import a review (JSON)…", "Copy the list to fix", "Close the font",
      "Quit"};
  const std::vector<std::string> review_open = {
      "Approve and go to the next", "To fix", "Write a note", "Previous glyph",
      "New pass with the glyphs to fix", "Clear this pass's statuses…"};
  // Index 5 is just after "Compare with a previous version…" (index 4) and before the export, the
  // place where the entry appears once it is enabled.
  std::vector<std::string> file_comparing = file_open;
  file_comparing.insert(file_comparing.begin() + 5, "Stop comparing");
  std::vector<std::string> review_second = review_open;
  // Here index 5 falls between "New pass with the glyphs to fix" (index 4) and "Clear this pass's
  // statuses…". With a single pass the deletion stays disabled, so review_open does not hold it.
  review_second.insert(review_second.begin() + 5, "Delete this pass…");
  const std::vector<std::string> view_plain = {"Letter joins (L)", "Points and handles (P)",
                                               "Context line"};
  // Without a document two View switches still react, points and context line, while the Review
  // menu has nothing enabled. The outline and previous version switches react in the comparison
  // state alone.
  const Case cases[] = {
      {"no document", State::NoDocument, {"Open…", "Open a UFO folder…", "Recent", "Quit"}, {},
       {"Points and handles (P)", "Context line"}},
      {"a document", State::Document, file_open, review_open, view_plain},
      {"joins mode", State::Joins, file_open, review_open, view_plain},
      {"comparing", State::Comparison, file_comparing, review_open,
       {"Letter joins (L)", "Points and handles (P)", "Context line", "Previous outline (G)",
        "Show the previous version (A)"}},
      {"second pass", State::SecondPass, file_open, review_second, view_plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<App> app = c.state == State::NoDocument ? app_without_document()
                                                            : app_with_rows(3, data);
    app->lang = true;
    if (c.state == State::Joins) app->joins_mode = true;
    // Both halves of a comparison are set: the path kept in the pass, which "Stop comparing"
    // depends on, and the loaded document.
    if (c.state == State::Comparison) {
      current_pass(*app)->before = {"/old/Essai.ttf"};
      app->compare_source = FontSession{};
    }
    if (c.state == State::SecondPass) {
      // Passes are counted from 0, so current = 1 selects the one just added after the pass that
      // app_with_rows made.
      app->review.passes.push_back(Pass{});
      app->review.current = 1;
    }
    EXPECT_EQ(enabled_labels(file_menu_entries(*app)), c.file);
    EXPECT_EQ(enabled_labels(review_menu_entries(*app)), c.review);
    EXPECT_EQ(enabled_checks(*app), c.view);
  }
}

TEST(Menus, StopComparingNeedsPreviousVersionPaths) {
  DataDir data;
  auto app = app_with_rows(2, data);
  // A comparison document without paths in the pass: nothing to stop.
  app->compare_source = FontSession{};
  // Counts the matches, since a loop that never met the entry would otherwise pass without
  // checking anything.
  int found = 0;
  for (const MenuEntry& e : file_menu_entries(*app))
    if (e.sets == &TopBarRequests::stop_comparing) {
      ++found;
      EXPECT_FALSE(e.enabled);
    }
  EXPECT_EQ(found, 1);
}

// Two entries sharing one request flag would make a click on one carry out the other's command.
// Comparing the member pointers finds this without clicking anything.
TEST(Menus, EveryCommandSetsItsOwnRequest) {
  DataDir data;
  auto app = app_with_rows(2, data);
  std::vector<bool TopBarRequests::*> seen;
  for (const auto& entries : {file_menu_entries(*app), review_menu_entries(*app)})
    for (const MenuEntry& e : entries) {
      // Separators and the Recent submenu are passed over, as they are not commands.
      if (e.kind != MenuEntry::Kind::Command) continue;
      ASSERT_NE(e.sets, nullptr) << e.label;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), e.sets), 0) << e.label;
      seen.push_back(e.sets);
    }
  // Disabled commands count too. The File menu has the ten enabled entries of an open document,
  // less the Recent submenu, plus "Stop comparing": 10. The Review menu has its six, plus "Delete
  // this pass…": 7.
  EXPECT_EQ(seen.size(), 10u + 7u);
}

TEST(Menus, FrenchLabelsAndShortcuts) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->lang = false;
  const std::vector<MenuEntry> review = review_menu_entries(*app);
  EXPECT_EQ(review[0].label, "Valider et passer au suivant");
  EXPECT_EQ(review[0].shortcut, "Espace");
  EXPECT_EQ(review[3].shortcut, "←");
  const std::vector<MenuEntry> file = file_menu_entries(*app);
  EXPECT_EQ(file[2].label, "Récents");
  EXPECT_EQ(file[2].kind, MenuEntry::Kind::Recent);
  EXPECT_EQ(file.back().label, "Quitter");
  EXPECT_EQ(file.back().shortcut, "Ctrl+Q");
}

TEST(Menus, ViewSwitchesWriteTheirValueAndJoinsAsksForTheMode) {
  DataDir data;
  auto app = app_with_rows(2, data);
  TopBarRequests r;
  apply_view_check(*app, r, ViewSwitch::Joins, true);
  EXPECT_EQ(r.mode, std::optional<bool>(true));
  EXPECT_FALSE(app->joins_mode);  // the frame switches, after the panel
  apply_view_check(*app, r, ViewSwitch::Points, true);
  // No comparison is open here, yet the last two switches below are still written:
  // apply_view_check stores what it is given, and view_menu_checks is what tells whether a switch
  // can be used.
  apply_view_check(*app, r, ViewSwitch::Context, false);
  apply_view_check(*app, r, ViewSwitch::Ghost, false);
  apply_view_check(*app, r, ViewSwitch::Before, true);
  EXPECT_TRUE(app->settings.points);
  EXPECT_FALSE(app->settings.context);
  EXPECT_FALSE(app->settings.ghost);
  EXPECT_TRUE(app->show_before);
}

TEST(HelpMenu, KeysFollowTheLanguageWhereTheyHoldWords) {
  const std::vector<HelpShortcut> fr = help_shortcuts(false), en = help_shortcuts(true);
  ASSERT_EQ(fr.size(), 12u);
  ASSERT_EQ(en.size(), 12u);
  EXPECT_EQ(fr[0].key, "Espace");
  EXPECT_EQ(en[0].key, "Space");
  // Row 0 (the space bar) and row 8 (the wheel) hold words and differ by language; the other ten
  // keys must read the same in both.
  for (std::size_t i = 1; i < 12; ++i) {
    if (i == 8) continue;
    EXPECT_EQ(fr[i].key, en[i].key);
  }
  // Linux keyboards have Ctrl, never ⌘; the wheel is named in each language.
  EXPECT_EQ(fr[8].key, "Ctrl + molette");
  EXPECT_EQ(en[8].key, "Ctrl + wheel");
  EXPECT_EQ(en[7].description, "mark: a click drops a circle and its note");
  EXPECT_EQ(fr[11].description, "aller à un glyphe ou une paire");
  EXPECT_EQ(help_title(), "Tarvenel Control 1.2.0 · Atelier Tarvenel");
}

// The menu bar alone in a live toolkit frame, at the top left of the display.
class MenuFrames : public ::testing::Test {
 protected:
  DataDir data;
  Toolkit toolkit;
  TopBarRequests requests;

  // The mouse state is set before the frame begins, because the toolkit works out hovering and
  // clicks from it at the start of a frame. The bar is drawn from the corner (0, 0) with 50 as its
  // last argument, and title() relies on both: it adds no origin and aims at y = 25.
  void frame(App& app, ImVec2 at, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
    toolkit.begin_window();
    ImGui::SetCursorScreenPos(ImVec2(0, 0));
    draw_menu_bar(app, requests, menu_area_width(app.lang), 50);
    toolkit.end_window();
  }
  // Three frames, because the toolkit sees a click as a change between frames: the pointer arrives
  // with the button up, then the button goes down, then up again. Requests set in any of them stay
  // in the shared member.
  void click(App& app, ImVec2 at) {
    frame(app, at, false);
    frame(app, at, true);
    frame(app, at, false);
  }
  // The centre of the i-th menu title, as the menu bar lays them out.
  static ImVec2 title(const App& app, int i) {
    const char* fr[] = {"Fichier", "Revue", "Affichage", "Aide"};
    const char* en[] = {"File", "Review", "View", "Help"};
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Each title takes its text width plus two spacings, after a first spacing at the left. With a
    // spacing of 8 and texts 40 wide, title 1 starts at 8 + 40 + 16 = 64 and its centre is 64 + 4
    // + 20 = 88.
    float x = spacing;
    for (int k = 0; k < i; ++k)
      x += text_width(app.lang ? en[k] : fr[k], UiFont{}) + 2 * spacing;
    x += spacing / 2 + text_width(app.lang ? en[i] : fr[i], UiFont{}) / 2;
    return ImVec2(x, 25);
  }
  // The centre of row k of the open menu (separators count as rows of
  // their own height).
  static ImVec2 entry(int k, int separators_before = 0, bool check_boxes = false) {
    // The toolkit's internal name for the window of a first-level menu. It exists only once a menu
    // has been opened, so a title must be clicked before this is called.
    ImGuiWindow* menu = ImGui::FindWindowByName("##Menu_00");
    EXPECT_NE(menu, nullptr);
    // A failed expectation does not stop a helper, so this return avoids reading a null window;
    // the point given lies outside the display.
    if (!menu) return ImVec2(-1, -1);
    const ImGuiStyle& s = ImGui::GetStyle();
    const float row =
        (check_boxes ? ImGui::GetFontSize() + 2 * kMenuCheckPadding : ImGui::GetFontSize()) + s.ItemSpacing.y;
    const float separator = 2 + s.ItemSpacing.y + 2;
    // A row's height includes the gap below it, which is taken off before halving. With a font of
    // 16 and a gap of 4, a plain row is 20 high and entry(1) aims 20 + 8 = 28 below the start of
    // the content.
    return ImVec2(menu->Pos.x + 40,
                  menu->DC.CursorStartPos.y + k * row + separators_before * separator +
                      (row - s.ItemSpacing.y) / 2);
  }
  static bool menu_open() { return GImGui->OpenPopupStack.Size > 0; }
};

TEST_F(MenuFrames, ToFixFromTheReviewMenuMarksTheCurrentRow) {
  auto app = app_with_rows(3, data);
  app->lang = true;
  click(*app, title(*app, 1));
  ASSERT_TRUE(menu_open());
  click(*app, entry(1));
  EXPECT_TRUE(requests.to_fix);
  EXPECT_FALSE(menu_open());
  // The click only leaves a request behind; the row's status is checked after carry_out_requests
  // has run.
  RecordingFrame window;
  carry_out_requests(*app, requests, window);
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
}

TEST_F(MenuFrames, DisabledEntriesDoNothing) {
  auto app = app_without_document();
  app->lang = false;
  click(*app, title(*app, 1));  // Revue: every entry is disabled
  ASSERT_TRUE(menu_open());
  click(*app, entry(0));
  EXPECT_FALSE(requests.approve);
}

TEST_F(MenuFrames, PointsLeavesTheViewMenuOpenJoinsClosesIt) {
  auto app = app_with_rows(3, data);
  app->lang = true;
  click(*app, title(*app, 2));
  ASSERT_TRUE(menu_open());
  // Row 1 lies below the row of letter joins and one separator, hence the two ones. Rows with
  // check boxes are taller, which the last argument accounts for.
  click(*app, entry(1, 1, true));  // under the first separator: Points and handles
  EXPECT_TRUE(app->settings.points);
  EXPECT_TRUE(menu_open());
  EXPECT_FALSE(requests.mode);
  // The title is not clicked again: this click works only because the menu stayed open after the
  // previous one.
  click(*app, entry(0, 0, true));  // Letter joins
  EXPECT_EQ(requests.mode, std::optional<bool>(true));
  EXPECT_FALSE(menu_open());
}

}  // namespace
}  // namespace menus_test
}  // namespace tv

namespace tv {
namespace menus_test {
namespace {

// What a frame's widgets show as text, as the toolkit's log records it.
std::string shown_text(const std::function<void()>& draw) {
  // Logging must start before the widgets are drawn and inside an open window, so call this
  // between begin_window and end_window. The text is copied before LogFinish, which empties the
  // buffer.
  ImGui::LogToBuffer();
  draw();
  std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
  ImGui::LogFinish();
  return text;
}

TEST(Menus, NamesFromOutsideAreShownAsTheyAre) {
  DataDir data;
  Toolkit toolkit;
  // The toolkit hides what follows "##" in a label and takes "###" as the start of an identifier.
  // A style name passed straight as a label would show as "Bold " alone, and the search for the
  // full name would fail.
  auto app = ui_test::app_with_rows(2, data, {"Regular", "Bold ## draft 2"});
  app->settings.recent = {{"/fonts/Bold ## draft.ufo"}, {"/fonts/a###b.ttf"}};
  TopBarRequests requests;
  toolkit.begin_window();
  const std::string text = shown_text([&] {
    draw_styles_menu(*app, requests);
    draw_recent_menu(*app, requests);
  });
  toolkit.end_window();
  for (const char* name : {"Regular", "Bold ## draft 2", "Bold ## draft.ufo", "a###b.ttf"})
    EXPECT_NE(text.find(name), std::string::npos) << name << " in:\n" << text;
}

TEST(Menus, HelpKeysFitTheirBoxes) {
  Toolkit toolkit;
  for (const bool en : {false, true}) {
    std::vector<HelpShortcut> shortcuts = help_shortcuts(en);
    // Added to the English list as well, so the width is measured with this key in both languages.
    shortcuts.push_back({"Ctrl + molette", "zoom"});  // the longest a key may read
    const float w = help_key_width(shortcuts);
    for (const HelpShortcut& s : shortcuts) {
      SCOPED_TRACE(std::string(s.key));
      EXPECT_LE(text_width(s.key, UiFont{11.0f, UiFamily::Monospace}), w - 4);  // what the box gives its text
    }
  }
}

}  // namespace
}  // namespace menus_test
}  // namespace tv
