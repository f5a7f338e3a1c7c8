// The command bar in whole frames of the window without a window: its
// buttons and its note box change the review as the keys do.

#include "control/ui/command_bar.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "control/app/entries.h"
#include "control/app/text.h"
#include "control/ui/fonts.h"
#include "control/ui/widgets.h"
#include "support.h"

namespace tv {
namespace command_bar_test {
namespace {

using ui_test::app_with_rows;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

TEST(ApproveLabel, FollowsTheRowAndTheLanguage) {
  EXPECT_EQ(approve_label(false, true), "Approve · next");
  EXPECT_EQ(approve_label(true, true), "Next");
  EXPECT_EQ(approve_label(false, false), "Valider · suivant");
  EXPECT_EQ(approve_label(true, false), "Suivant");
}

TEST(NoteBoxWidth, WhatIsLeftButAtLeast120) {
  EXPECT_EQ(note_box_width(1000), 794);
  EXPECT_EQ(note_box_width(326), 120);
  EXPECT_EQ(note_box_width(50), 120);
}

TEST(RunCommandAction, TheThreeWordsAndNothingElse) {
  DataDir data;
  auto app = app_with_rows(3, data);
  run_command_action(*app, "fix");
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
  run_command_action(*app, "next");  // a row to fix is not approved
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
  EXPECT_EQ(app->position, 1u);
  run_command_action(*app, "back");
  EXPECT_EQ(app->position, 0u);
  run_command_action(*app, "approve");
  EXPECT_EQ(app->position, 0u);
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
}

TEST(NoteBoxShown, AsTheListShowsIt) {
  Toolkit toolkit;  // the program shapes text only once its atlas is built
  EXPECT_EQ(note_box_shown(""), "");
  EXPECT_EQ(note_box_shown("trop gras, déjà"), "");  // the box draws it itself
  EXPECT_EQ(note_box_shown("\u05D0\u05D1\u05D2"), "\u05D2\u05D1\u05D0");
  EXPECT_EQ(note_box_shown("ab \u05D0\u05D1"), "ab \u05D1\u05D0");
  EXPECT_EQ(note_box_shown("क्ष"), std::string(atlas_text("क्ष")));
  EXPECT_EQ(note_box_shown("\u0644\u0627"), visual_order("\u0644\u0627"));
}

class CommandBarFrames : public ::testing::Test {
 protected:
  DataDir data;
  Toolkit toolkit;
  RecordingFrame window;

  void frame(App& app, ImVec2 at, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
    update_frame(app, window);
    ImGui::Render();
  }
  void click(App& app, ImVec2 at) {
    frame(app, at, false);
    frame(app, at, true);
    frame(app, at, false);
  }
  // The bar is 44 high above the 24 of the status bar, with 12 of margin.
  static constexpr float kCenterY = 800 - 24 - 22;
  static float button_width(const char* label) { return text_width(label, UiFont{}) + 36; }
  static ImVec2 back_button() { return ImVec2(12 + button_width("Previous") / 2, kCenterY); }
  static ImVec2 fix_button() {
    return ImVec2(12 + button_width("Previous") + 8 + button_width("To fix") / 2, kCenterY);
  }
  static ImVec2 approve_button(const char* label) {
    return ImVec2(1200 - 12 - button_width(label) / 2, kCenterY);
  }
};

TEST_F(CommandBarFrames, ButtonsApproveMarkAndGoBack) {
  auto app = app_with_rows(4, data);
  app->lang = true;
  click(*app, approve_button("Approve · next"));
  EXPECT_EQ(entry_status_of_row(*app, 0), "ok");
  EXPECT_EQ(app->position, 1u);
  click(*app, fix_button());
  EXPECT_EQ(entry_status_of_row(*app, 1), "fix");
  // On a row to fix the button reads Next and does not approve it.
  click(*app, approve_button("Next"));
  EXPECT_EQ(entry_status_of_row(*app, 1), "fix");
  EXPECT_EQ(app->position, 2u);
  click(*app, back_button());
  EXPECT_EQ(app->position, 1u);
}

TEST_F(CommandBarFrames, TypingANoteMarksTheRowAndEnterGoesOn) {
  auto app = app_with_rows(3, data);
  app->lang = false;
  run_command_action(*app, "next");  // g0 approved
  run_command_action(*app, "back");
  ASSERT_EQ(entry_status_of_row(*app, 0), "ok");
  frame(*app, ImVec2(-1, -1), false);  // the panels appear
  app->focus_note = true;
  frame(*app, ImVec2(-1, -1), false);
  EXPECT_TRUE(app->focus_note);  // asked, not yet given: the keys are the box's
  frame(*app, ImVec2(-1, -1), false);  // the focus comes a frame after it is asked
  EXPECT_NE(ImGui::GetActiveID(), 0u);
  EXPECT_FALSE(app->focus_note);
  ImGui::GetIO().AddInputCharactersUTF8(" ");
  frame(*app, ImVec2(-1, -1), false);
  EXPECT_EQ(entry_status_of_row(*app, 0), "ok");  // blank: still approved
  ImGui::GetIO().AddInputCharactersUTF8("trop gras");
  frame(*app, ImVec2(-1, -1), false);
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
  ASSERT_NE(find_entry(*app, 0), nullptr);
  EXPECT_EQ(find_entry(*app, 0)->n, "trop gras");
  // Enter: on to the next row, the row to fix stays to fix.
  ImGuiIO& io = ImGui::GetIO();
  io.KeyMap[ImGuiKey_Enter] = 13;
  io.KeysDown[13] = true;
  frame(*app, ImVec2(-1, -1), false);
  io.KeysDown[13] = false;
  frame(*app, ImVec2(-1, -1), false);
  EXPECT_EQ(app->position, 1u);
  EXPECT_EQ(entry_status_of_row(*app, 0), "fix");
}

// The left edges of the glyph `c` drawn in the command bar by the last frame.
std::vector<float> drawn_in_bar(ImWchar c) {
  std::vector<float> xs;
  const ImFontGlyph* g = font_for(UiFamily::Proportional, 12.5f)->FindGlyphNoFallback(c);
  if (!g) return xs;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.uv.x == g->U0 && v.uv.y == g->V0 && v.pos.y > 700 && v.pos.y < 776 && (v.col >> 24) != 0)
        xs.push_back(v.pos.x);
  return xs;
}

TEST_F(CommandBarFrames, AHebrewNoteReadsAsWrittenOnceTheBoxLetsGo) {
  auto app = app_with_rows(3, data);
  frame(*app, ImVec2(-1, -1), false);
  app->focus_note = true;
  frame(*app, ImVec2(-1, -1), false);
  frame(*app, ImVec2(-1, -1), false);
  ASSERT_NE(ImGui::GetActiveID(), 0u);
  ImGui::GetIO().AddInputCharactersUTF8("\u05D0\u05D1\u05D2");  // alef, bet, gimel
  // As the window does: what is typed joins the atlas before the next frame.
  for (int i = 0; i < 2; ++i) {
    frame(*app, ImVec2(-1, -1), false);
    if (ui_fonts_out_of_date()) install_ui_fonts();
  }
  frame(*app, ImVec2(-1, -1), false);
  // While typed: in the order of the keys, alef first on the left.
  ASSERT_EQ(drawn_in_bar(0x05D0).size(), 1u);
  ASSERT_EQ(drawn_in_bar(0x05D2).size(), 1u);
  EXPECT_LT(drawn_in_bar(0x05D0)[0], drawn_in_bar(0x05D2)[0]);
  // Once the box lets go (a click on the status bar): gimel on the left, as
  // it reads; the note itself is kept as typed.
  click(*app, ImVec2(600, 790));
  frame(*app, ImVec2(-1, -1), false);
  EXPECT_EQ(ImGui::GetActiveID(), 0u);
  ASSERT_EQ(drawn_in_bar(0x05D0).size(), 1u);
  ASSERT_EQ(drawn_in_bar(0x05D2).size(), 1u);
  EXPECT_GT(drawn_in_bar(0x05D0)[0], drawn_in_bar(0x05D2)[0]);
  ASSERT_NE(find_entry(*app, 0), nullptr);
  EXPECT_EQ(find_entry(*app, 0)->n, "\u05D0\u05D1\u05D2");
  EXPECT_EQ(app->note_text, "\u05D0\u05D1\u05D2");
}

}  // namespace
}  // namespace command_bar_test
}  // namespace tv
