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
namespace canvas_input_test {
namespace {

using view_test::app_with;
using view_test::make_source;

// Runs the canvas in real ImGui frames with no window or renderer, in a context of its own for
// each test. The pointer is set as state and not as events, so a click takes at least two calls to
// frame(), one with the button down and one with it up: ImGui finds presses and releases by
// comparing a frame with the one before.
class CanvasFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {1200, 800};
    // ImGui asserts a time step above zero on frames after the first.
    io.DeltaTime = 1.0f / 60.0f;
    // Without a file name ImGui neither loads nor saves window settings, so no run affects the
    // next.
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the font atlas, which has to exist before text can be measured
    // or a frame begun; no renderer is here to do it.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame with the pointer at `at`, the primary button as given.
  void frame(Vec2 at, bool down, const std::function<void()>& body) {
    // Pointer and button are set before NewFrame, which reads them to work out hovering and clicks
    // for this frame.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {at.x, at.y};
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1200, 800});
    // NoMove keeps a drag on the canvas from being taken as a drag of the window.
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
  // A measuring frame: the header and the strip are drawn with a callback that notes two
  // rectangles and reports no press. The pointer at (−1, −1) is outside the window and hovers
  // nothing.
  frame({-1, -1}, false, [&] {
    const ImVec2 a = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ScreenRect canvas{{a.x, a.y}, {a.x + avail.x, a.y + avail.y}};
    ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
    const float yc = draw_row_header(app, painter, canvas, 0);
    // These offsets have to match where the canvas puts the strip; otherwise the presses below
    // land beside the buttons.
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
  // The order matters, as both steps share one App: the first takes the zoom to 3.375, and "fit"
  // is there to press only because the view is zoomed.
  const Step steps[] = {{"zoom in", plus, 2.25f * 1.5f}, {"fit", fit, 1.0f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const Vec2 at = s.target.center();
    // Two frames let the pointer rest over the laid-out button, the third presses it and the
    // fourth releases it.
    for (bool down : {false, false, true, false}) frame(at, down, [&] { draw_review_canvas(app); });
    EXPECT_FLOAT_EQ(app.zoom, s.zoom_after);
  }
}

TEST_F(CanvasFrames, NoteEditorTakesTypingAndClosesOnAClickElsewhere) {
  App app = app_with(make_source({{"a"}}));
  sync_view_to_row(app);
  add_mark(app, 0, "", 50, 50);  // selects the mark and asks for the editor's focus
  ASSERT_TRUE(app.selected_mark);
  // A few frames for the focus request to be taken up and the field to become active; the flag
  // goes back to false once it has been served.
  for (int i = 0; i < 3; ++i) frame({-1, -1}, false, [&] { draw_review_canvas(app); });
  EXPECT_FALSE(app.focus_mark_note);
  // The characters wait in ImGui's input queue until the next frame, where the active field takes
  // them.
  ImGui::GetIO().AddInputCharactersUTF8("trop épais");
  frame({-1, -1}, false, [&] { draw_review_canvas(app); });
  ASSERT_NE(find_entry(app, 0), nullptr);
  EXPECT_EQ(find_entry(app, 0)->m[0].n, "trop épais");
  EXPECT_EQ(app.mark_note_text, "trop épais");
  ASSERT_TRUE(app.selected_mark);
  // A press in the header, away from the field.
  for (bool down : {true, false, false}) frame({5, 5}, down, [&] { draw_review_canvas(app); });
  // The press elsewhere takes the focus from the field, which closes the editor; the note typed
  // before is kept.
  EXPECT_FALSE(app.selected_mark);
  EXPECT_EQ(find_entry(app, 0)->m[0].n, "trop épais");
}

TEST_F(CanvasFrames, MarkModeClickMarksAndDragPans) {
  struct Case {
    const char* what;
    float move;  // how far the pointer goes between press and release
    std::size_t marks;
    bool panned;
  };
  const Case cases[] = {
      {"a click in place", 0, 1, false},
      {"a press that wobbles a pixel", 1, 1, false},
      {"a drag of 40 pixels", 40, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    App app = app_with(make_source({{"a"}}));
    sync_view_to_row(app);
    app.zoom = 2.0f;
    app.mark_mode = true;
    const Vec2 at{300, 500};
    frame(at, false, [&] { draw_review_canvas(app); });
    frame(at, true, [&] { draw_review_canvas(app); });
    // Still pressed: nothing is marked before the release.
    EXPECT_EQ(find_entry(app, 0), nullptr);
    // The move is split in four, so a drag of 40 from x = 300 passes through 310, 320, 330 and 340
    // with the button held.
    for (int i = 1; i <= 4; ++i)
      frame({at.x + c.move * i / 4, at.y}, true, [&] { draw_review_canvas(app); });
    frame({at.x + c.move, at.y}, false, [&] { draw_review_canvas(app); });
    // One more frame after the release: a mark must be added once, not again while the pointer
    // rests there.
    frame({at.x + c.move, at.y}, false, [&] { draw_review_canvas(app); });
    const Entry* e = find_entry(app, 0);
    // A row that was never marked or judged has no entry at all, which counts as no marks.
    EXPECT_EQ(e ? e->m.size() : 0u, c.marks);
    EXPECT_EQ(e != nullptr && e->s == kStatusFix, c.marks > 0);
    EXPECT_EQ(app.pan_center.has_value(), c.panned);
  }
}

// The counts come from three rows: one approved, one to fix and one not yet judged.
TEST_F(CanvasFrames, NoRowToShowHandsTheCardItsTitleAndCountsInACentredRegion) {
  App app = app_with(make_source({{"a"}, {"b"}, {"c"}}));
  set_entry(app, 0, std::string(kStatusOk), std::nullopt);
  set_entry(app, 1, std::string(kStatusFix), std::nullopt);
  app.position = 2;
  app.status_filter = ReviewFilter::Todo;
  struct Case {
    const char* what;
    bool stay;
    ReviewFilter filter;
    const char* title;
  };
  const Case cases[] = {
      {"the end of the list", true, ReviewFilter::All, "End of the list for this filter."},
      {"a filter without rows", false, ReviewFilter::Ok, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.stay = c.stay;
    app.status_filter = c.filter;
    // Moves the first row from approved to fix, so the Ok filter has nothing to show and the
    // counts go from 1 and 1 to 0 and 2. The App carries over from the first case, so the order of
    // the cases matters.
    if (!c.stay) set_entry(app, 0, std::string(kStatusFix), std::nullopt);  // no row approved
    std::vector<std::string> titles;
    StatusCounts seen;
    ImVec2 region_min, region_size;
    frame({-1, -1}, false, [&] {
      // The callback stands in for the card and runs while the region is ImGui's current window,
      // so the position and size it reads are the region's.
      draw_review_canvas(app, {}, [&](App&, std::string_view title, std::uint64_t approved,
                                      std::uint64_t to_fix, std::uint64_t total) {
        titles.emplace_back(title);
        seen = {approved, to_fix, total};
        region_min = ImGui::GetWindowPos();
        region_size = ImGui::GetWindowSize();
      });
    });
    ASSERT_EQ(titles.size(), 1u);
    if (*c.title) {
      EXPECT_EQ(titles[0], c.title);
    }
    EXPECT_EQ(titles[0], *empty_state_message(app));
    EXPECT_EQ(seen.approved, c.stay ? 1u : 0u);
    EXPECT_EQ(seen.to_fix, c.stay ? 1u : 2u);
    EXPECT_EQ(seen.total, 3u);
    EXPECT_FLOAT_EQ(region_size.x, 520.0f);
    EXPECT_FLOAT_EQ(region_size.y, 200.0f);
    // Centred on the window's content region (1200 × 800 less its padding).
    const ImVec2 pad = ImGui::GetStyle().WindowPadding;
    // 260 and 100 are half the region's 520 × 200, so its centre is compared. The padding cancels
    // out: the centre is at 600, 400 whatever its size. One point is allowed for rounding.
    EXPECT_NEAR(region_min.x + 260.0f, pad.x + (1200.0f - 2 * pad.x) / 2, 1.0f);
    EXPECT_NEAR(region_min.y + 100.0f, pad.y + (800.0f - 2 * pad.y) / 2, 1.0f);
    EXPECT_EQ(app.position, 2u);  // drawing leaves the position alone
  }
}

}  // namespace
}  // namespace canvas_input_test
}  // namespace tv

namespace tv {
namespace canvas_input_test {
namespace {

TEST_F(CanvasFrames, TheFirstMarkDoesNotMoveTheCells) {
  App app = app_with(make_source({{"a"}}));
  sync_view_to_row(app);
  // On before the first measurement, so that only the marks differ between the heights compared.
  app.mark_mode = true;
  // Draws the header in a frame of its own and returns the height at which the cells begin.
  const auto cells_top = [&] {
    float y = 0;
    frame({-1, -1}, false, [&] {
      const ImVec2 a = ImGui::GetCursorScreenPos();
      const ImVec2 avail = ImGui::GetContentRegionAvail();
      ImGuiPainter painter(*ImGui::GetWindowDrawList(), FontChooser{});
      y = draw_row_header(app, painter, {{a.x, a.y}, {a.x + avail.x, a.y + avail.y}}, 0);
    });
    return y;
  };
  const float before = cells_top();
  add_mark(app, 0, "", 50, 50);
  EXPECT_EQ(cells_top(), before);
  add_mark(app, 0, "", 80, 50);
  EXPECT_EQ(cells_top(), before);
}

}  // namespace
}  // namespace canvas_input_test
}  // namespace tv
