/*
 * Checks the wording of the pass captions, then drives the pass panel through real ImGui frames
 * with a simulated pointer. A button is found by comparing the id under the pointer with the id
 * its label hashes to, and clicked there. The action word the panel hands back goes through
 * carry_out, which turns it into a request and runs it on the App, whose review and list are then
 * checked.
 */
#include "control/ui/pass_panel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "control/app/entries.h"
#include "control/app/fakes.h"
#include "control/app/version_work.h"
#include "control/ui/icons.h"
#include "control/ui/side_panel.h"
#include "support.h"

namespace tv {
namespace pass_panel_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;
using testing_app::DialogLog;
using testing_app::FakeDialogs;

TEST(PassCaptions, NounsAgreeFromTwoOnInBothLanguages) {
  struct Case {
    std::size_t total;
    bool joins, english;
    const char* created;
  };
  // Zero takes the singular in English too, and the plural starts at two. Thousands are parted by
  // a comma in English and by a no-break space in French.
  const Case cases[] = {
      {0, false, true, "created 2025-03-12 · 0 glyph"},
      {1, false, false, "créée le 2025-03-12 · 1 glyphe"},
      {1204, false, true, "created 2025-03-12 · 1,204 glyphs"},
      {1204, false, false, "créée le 2025-03-12 · 1\u00a0204 glyphes"},
      {2, true, true, "created 2025-03-12 · 2 pairs"},
      {1, true, false, "créée le 2025-03-12 · 1 paire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created);
    EXPECT_EQ(pass_created_caption("2025-03-12T10:00:00Z", c.total, c.joins, c.english), c.created);
  }
  // Too short a stamp, or byte 10 inside a character: no date, two blanks.
  EXPECT_EQ(pass_created_caption("2025-03", 3, false, true), "created  · 3 glyphs");
  // The first nine bytes are ASCII and the é fills bytes 9 and 10, so a cut after ten bytes would
  // split it.
  EXPECT_EQ(pass_created_caption("2025-03-1\xc3\xa9", 3, false, true), "created  · 3 glyphs");

  // The arguments are approved, to fix and total; what is left to see is the difference, as in
  // 1500 - 1 - 2 = 1,497 below.
  EXPECT_EQ(pass_counts_caption(0, 0, 3, false), "0 validé · 0 à corriger · 3 à voir");
  EXPECT_EQ(pass_counts_caption(1, 1, 3, false), "1 validé · 1 à corriger · 1 à voir");
  EXPECT_EQ(pass_counts_caption(2, 0, 2, false), "2 validés · 0 à corriger · 0 à voir");
  EXPECT_EQ(pass_counts_caption(1, 2, 1500, true), "1 approved · 2 to fix · 1,497 to see");
  EXPECT_EQ(new_pass_label(0, false, true), "New pass (0 glyph)");
  EXPECT_EQ(new_pass_label(3, false, false), "Nouvelle passe (3 glyphes)");
  EXPECT_EQ(new_pass_label(2, true, true), "New pass (2 pairs)");
}

TEST(PassCaptions, ScopeAndChangedRows) {
  // The heading counts from zero, so index 0 reads as pass 1. In the scope text 0 stands for the
  // whole font, and another number names the pass whose rows to fix are taken up.
  EXPECT_EQ(pass_heading(0, false), "Passe 1");
  EXPECT_EQ(pass_scope_text(0, false, false), "Toute la fonte");
  EXPECT_EQ(pass_scope_text(1, false, false), "Les glyphes à corriger de la passe 1");
  EXPECT_EQ(pass_scope_text(2, false, true), "The glyphs to fix from pass 2");
  EXPECT_EQ(pass_scope_text(0, true, true), "Every pair");
  EXPECT_EQ(pass_scope_text(1, true, true), "The pairs to fix from pass 1");
  EXPECT_EQ(changed_rows_sentence(0, false, true),
            "No glyph of this pass has changed since this version.");
  EXPECT_EQ(changed_rows_sentence(1, true, false),
            "Une paire de la passe a changé depuis cette version.");
  EXPECT_EQ(changed_rows_sentence(1234, false, true),
            "1,234 glyphs of this pass have changed since this version.");
}

// One frame of the pass panel alone in a panel-wide window, the pointer at
// `at`; its action word, and the widget under the pointer.
std::pair<ActionSlot, ImGuiID> pass_panel_frame(App& app, ImVec2 at, bool down) {
  ImGuiIO& io = ImGui::GetIO();
  // The pointer state has to be set before NewFrame, which works out hovering and clicks from it.
  io.MousePos = at;
  io.MouseDown[0] = down;
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(284, 800));
  ImGui::Begin("pass", nullptr, ImGuiWindowFlags_NoDecoration);
  ActionSlot slot;
  draw_pass_panel(app, *app.palette, app.lang, slot);
  ImGui::End();
  // Read after the panel has submitted its widgets and before the next NewFrame, which clears the
  // hovered id.
  const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
  ImGui::Render();
  return {slot, hovered};
}

// A click at `at` over three frames; the last action word handed back.
ActionSlot pass_panel_frames(App& app, std::optional<ImVec2> at) {
  ActionSlot last;
  // Pointer over the widget, button down, button up: an ImGui button by default reports its click
  // on the release, and only if the press began on it. Without a position the pointer stays
  // outside the window and nothing is pressed.
  for (int state : {0, 1, 0}) {
    const ActionSlot slot =
        pass_panel_frame(app, at.value_or(ImVec2(-100, -100)), at && state == 1).first;
    // An empty slot from a later frame must not wipe out a word already received.
    if (slot) last = slot;
  }
  return last;
}

// Where the pointer hovers the widget of id `id`: found by moving it over
// the panel, one frame a point.
std::optional<ImVec2> find_widget(App& app, ImGuiID id) {
  // The scan takes 200 heights by four columns, so a widget that is absent costs 800 frames. One
  // that is present is found only if it crosses one of these columns at a scanned height.
  for (float y = 2; y < 800; y += 4)
    for (float x : {20.0f, 60.0f, 120.0f, 200.0f})
      if (pass_panel_frame(app, ImVec2(x, y), false).second == id) return ImVec2(x, y);
  return std::nullopt;
}

// Computes the id a widget has in the panel without drawing it. ImGui hashes the label on top of
// the window's id, so the window name must be the one pass_panel_frame uses, and the label must
// match to the byte, with its count, language and ## suffix.
ImGuiID id_in_panel(std::optional<int> pushed, const std::string& label) {
  ImGui::NewFrame();
  ImGui::Begin("pass", nullptr, ImGuiWindowFlags_NoDecoration);
  // The icon buttons sit one level deeper, under the number of their icon; plain text buttons have
  // no such level.
  if (pushed) ImGui::PushID(*pushed);
  const ImGuiID id = ImGui::GetID(label.c_str());
  if (pushed) ImGui::PopID();
  ImGui::End();
  ImGui::Render();
  return id;
}

// ASSERT_TRUE needs a function that returns void, and on an empty slot it leaves this helper only,
// not the test that called it.
void carry_out(App& app, const ActionSlot& slot) {
  ASSERT_TRUE(slot);
  TopBarRequests requests;
  add_action_request(*slot, requests);
  RecordingFrame frame;
  carry_out_requests(app, requests, frame);
}

TEST(PassPanel, NewPassThenDeleteItWithConfirmation) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(6, data);
  auto log = std::make_shared<DialogLog>();
  app->dialogs = std::make_unique<FakeDialogs>(log);
  // Rows 1 and 4 are to fix and row 2 is approved, which gives the count of 2 in the button's
  // label and the list expected of the new pass.
  set_entry(*app, 1, std::string(kStatusFix), std::string("too dark"));
  set_entry(*app, 4, std::string(kStatusFix), std::nullopt);
  set_entry(*app, 2, std::string(kStatusOk), std::nullopt);

  // The accent button names the two rows to fix; a click asks for the pass.
  const std::optional<ImVec2> new_pass_at =
      find_widget(*app, id_in_panel(static_cast<int>(IconKind::History), "Nouvelle passe (2 glyphes)##icon"));
  ASSERT_TRUE(new_pass_at);
  const ActionSlot pass = pass_panel_frames(*app, new_pass_at);
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->word, "pass");
  carry_out(*app, pass);
  collect_version_job(*app, true);  // the pass is made once its copy is ready
  ASSERT_EQ(app->review.passes.size(), 2u);
  EXPECT_EQ(app->review.current, 1u);
  // The new pass lists only the rows that were to fix; the approved row 2 and the rows without a
  // status stay out.
  EXPECT_EQ(app->list, (std::vector<std::size_t>{1, 4}));

  // The second pass offers its deletion; the first answer is No.
  const std::optional<ImVec2> delete_at = find_widget(*app, id_in_panel(std::nullopt, "Supprimer cette passe…"));
  ASSERT_TRUE(delete_at);
  const ActionSlot del = pass_panel_frames(*app, delete_at);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->word, "delete");
  // The same slot is carried out twice: the No leaves both passes in place, the Yes removes the
  // second.
  log->yes_no = {false, true};
  carry_out(*app, del);
  EXPECT_EQ(app->review.passes.size(), 2u);
  carry_out(*app, del);
  EXPECT_EQ(app->review.passes.size(), 1u);
  // With the second pass gone the first is current again, and its list covers all six rows.
  EXPECT_EQ(app->review.current, 0u);
  EXPECT_EQ(app->list.size(), 6u);
  ASSERT_EQ(log->questions.size(), 2u);
  EXPECT_EQ(log->questions[0], "Supprimer la passe 2 ?");
  // The first pass has no deletion button and no pass choice.
  EXPECT_FALSE(find_widget(*app, id_in_panel(std::nullopt, "Supprimer cette passe…")));
}

TEST(PassPanel, ExportRowAndComparisonButtons) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data);
  // The labels below are English, and as they are part of the widget ids the language must be set
  // before the search.
  app->lang = true;
  struct Case {
    int icon;
    const char* label;
    const char* word;
  };
  const Case cases[] = {
      {static_cast<int>(IconKind::Export), "Export##icon", "export"},
      {static_cast<int>(IconKind::Import), "Import##icon", "import"},
      {static_cast<int>(IconKind::Copy), "Copy the list##icon", "copy"},
      {static_cast<int>(IconKind::Folder), "Compare with…##icon", "compare"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::optional<ImVec2> at = find_widget(*app, id_in_panel(c.icon, c.label));
    ASSERT_TRUE(at);
    const ActionSlot slot = pass_panel_frames(*app, at);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->word, c.word);
  }
  // Stop comparing shows only with a previous version.
  EXPECT_FALSE(find_widget(*app, id_in_panel(std::nullopt, "Stop comparing")));
  // Nothing is created at this path: an entry in the list is enough for the button to show.
  current_pass(*app)->before = {"/tmp/nowhere/Old.ufo"};
  const std::optional<ImVec2> stop = find_widget(*app, id_in_panel(std::nullopt, "Stop comparing"));
  ASSERT_TRUE(stop);
  const ActionSlot slot = pass_panel_frames(*app, stop);
  carry_out(*app, slot);
  EXPECT_TRUE(current_pass(*app)->before.empty());
  EXPECT_TRUE(app->review_changed);
}

}  // namespace
}  // namespace pass_panel_test
}  // namespace tv
