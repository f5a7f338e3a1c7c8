// The command bar in whole frames of the window without a window: its
// buttons and its note box change the review as the keys do.

#include "control/ui/command_bar.h"

#include <gtest/gtest.h>

#include "control/app/entries.h"
#include "control/ui/widgets.h"
#include "support.h"

namespace tv {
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

}  // namespace
}  // namespace tv
