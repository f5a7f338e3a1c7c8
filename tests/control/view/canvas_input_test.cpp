// The canvas in a live toolkit frame without a window: presses on the zoom
// buttons, which lie over the last cell, reach the buttons.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/view/canvas.h"
#include "control/view/imgui_painter.h"
#include "view_fixture.h"

namespace tv {
namespace {

using view_test::app_with;
using view_test::make_source;

class CanvasFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {1200, 800};
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame with the pointer at `at`, the primary button as given.
  void frame(Vec2 at, bool down, const std::function<void()>& body) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {at.x, at.y};
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1200, 800});
    ImGui::Begin("canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    body();
    ImGui::End();
    ImGui::Render();
  }
};

TEST_F(CanvasFrames, ZoomButtonsOverTheCellTakeThePress) {
  App app = app_with(make_source({{"a"}}, {"Light", "Bold"}));
  sync_view_to_row(app);  // so that the first frame keeps the zoom
  app.zoom = 2.25f;
  // The buttons where the canvas lays them out, measured in the same fonts.
  ScreenRect plus, fit;
  frame({-1, -1}, false, [&] {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ScreenRect canvas{{a.x, a.y}, {a.x + avail.x, a.y + avail.y}};
    ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
    const float yc = draw_row_header(app, painter, canvas, 0);
    draw_zoom_strip(app, painter, canvas.max.x - 20.0f, yc + 22.0f,
                    [&](ScreenRect r, std::string_view id, std::string_view) {
                      if (id == kZoomIn) plus = r;
                      if (id == kZoomFit) fit = r;
                      return false;
                    });
  });
  ASSERT_GT(plus.width(), 0.0f);
  struct Step {
    const char* what;
    ScreenRect target;
    float zoom_after;
  };
  const Step steps[] = {{"zoom in", plus, 2.25f * 1.5f}, {"fit", fit, 1.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const Vec2 at = s.target.center();
    for (bool down : {false, false, true, false}) frame(at, down, [&] { draw_review_canvas(app); });
    EXPECT_FLOAT_EQ(app.zoom, s.zoom_after);
  }
}

TEST_F(CanvasFrames, NoteEditorTakesTypingAndClosesOnAClickElsewhere) {
  App app = app_with(make_source({{"a"}}));
  sync_view_to_row(app);
  add_mark(app, 0, "", 50, 50);  // selects the mark and asks for the editor's focus
  ASSERT_TRUE(app.selected_mark);
  for (int i = 0; i < 3; ++i) frame({-1, -1}, false, [&] { draw_review_canvas(app); });
  EXPECT_FALSE(app.focus_mark_note);
  ImGui::GetIO().AddInputCharactersUTF8("trop épais");
  frame({-1, -1}, false, [&] { draw_review_canvas(app); });
  ASSERT_NE(find_entry(app, 0), nullptr);
  EXPECT_EQ(find_entry(app, 0)->m[0].n, "trop épais");
  EXPECT_EQ(app.mark_note_text, "trop épais");
  ASSERT_TRUE(app.selected_mark);
  // A press in the header, away from the field.
  for (bool down : {true, false, false}) frame({5, 5}, down, [&] { draw_review_canvas(app); });
  EXPECT_FALSE(app.selected_mark);
  EXPECT_EQ(find_entry(app, 0)->m[0].n, "trop épais");
}

}  // namespace
}  // namespace tv
