#include "control/ui/frame.h"

#include <SDL_keycode.h>
#include <functional>
#include <string_view>
#include <gtest/gtest.h>

#include "control/app/entries.h"
#include "control/app/passes.h"
#include "control/review/settings.h"
#include "control/ui/draw.h"
#include "control/ui/panels.h"
#include "support.h"

namespace tv {
namespace frame_test {
namespace {

using ui_test::app_with_rows;
using ui_test::app_without_document;
using ui_test::DataDir;
using ui_test::RecordingFrame;
using ui_test::Toolkit;

// Render ends the toolkit's frame, so that the next one can begin, and leaves the draw data that
// drawn_span_at reads afterwards.
void run_frame(App& app, RecordingFrame& frame) {
  update_frame(app, frame);
  ImGui::Render();
}

TEST(UpdateFrame, CtrlWClosesBeforeTheSingleKeysAreRead) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data);
  RecordingFrame frame;
  // Both presses arrive in the same frame. Were X read while the document is still open, it would
  // count as a review key and be gone from the list.
  frame.events.events = {key_down(SDLK_w, {true, false, false}), key_down(SDLK_x)};
  run_frame(*app, frame);
  EXPECT_FALSE(app->source);
  EXPECT_TRUE(frame.began);
  // The X press was not a review key without a document: it stays for the widgets.
  ASSERT_EQ(frame.events.events.size(), 1u);
  EXPECT_EQ(frame.events.events[0].key, SDLK_x);
}

TEST(UpdateFrame, SingleKeysWaitWhileATextFieldHasTheFocus) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data);
  RecordingFrame frame;
  frame.focused = true;
  frame.events.events = {key_down(SDLK_SPACE)};
  run_frame(*app, frame);
  EXPECT_EQ(app->position, 0u);
  EXPECT_EQ(frame.events.events.size(), 1u);
  // The press is not sent again: the first frame left it in the list, and the second one finds it
  // there once the focus is gone.
  frame.focused = false;
  run_frame(*app, frame);
  EXPECT_EQ(app->position, 1u);
  EXPECT_EQ(entry_status_of_row(*app, 0), "ok");
}

// Presses of review keys with the text they produce, as the window
// delivers them.
std::vector<InputEvent> typed(std::string_view text) {
  // One character gives a press carrying its text, a text event and a release. The key code is
  // that of the small letter while the text keeps its case: 'A' becomes key 'a' with text "A".
  // Other characters, such as '+', are their own key code.
  std::vector<InputEvent> out;
  for (char c : text) {
    const std::string one(1, c);
    const int key = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    out.push_back(key_down(key, {}, one));
    out.push_back(text_input(one));
    out.push_back(key_up(key));
  }
  return out;
}

TEST(UpdateFrame, AFieldAskedToOpenTakesWhatIsTypedFromThatFrameOn) {
  struct Case {
    const char* what;
    // Null means that the field is opened by a click instead. A function that does nothing leaves
    // the opening to the first key typed.
    std::function<void(App&)> ask;  // before the first frame
    std::string first;             // typed in the frame of the request
    std::function<std::string(const App&)> field;
    std::string expected;
  };
  // Every letter below is a review key: x and c mark to fix, space
  // approves, a, g, p, r, l, 0, + and - switch or zoom.
  const std::string later = " xc a1 glr0+-";
  // A key that opens a field is not part of its text: "nxc p" leaves "xc p". The fields opened by
  // a request or a click keep every character, as "cxl" and "qnote" show.
  const Case cases[] = {
      {"key N", [](App&) {}, "nxc p",
       [](const App& a) { return a.note_text; }, "xc p" + later},
      {"key /", [](App&) {}, "/x a",
       [](const App& a) { return a.goto_text; }, "x a" + later},
      {"Write a note", [](App& a) { a.focus_note = true; }, "cxl",
       [](const App& a) { return a.note_text; }, "cxl" + later},
      {"go-to", [](App& a) { a.focus_goto = true; }, "rx ",
       [](const App& a) { return a.goto_text; }, "rx " + later},
      {"mark note", [](App& a) { add_mark(a, 0, "Regular", 50, 50); }, "corner",
       [](const App& a) { return a.mark_note_text; }, "corner" + later},
      {"mark note after a click", nullptr, "corner",
       [](const App& a) { return a.mark_note_text; }, "corner" + later},
      {"note box after a click", nullptr, "qnote",
       [](const App& a) { return a.note_text; }, "qnote" + later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir data;
    Toolkit toolkit;
    auto app = app_with_rows(3, data);
    RecordingFrame frame;
    frame.feed_toolkit = true;
    run_frame(*app, frame);  // the panels appear
    if (c.ask) {
      c.ask(*app);
    } else {
      // A click in mark mode on the cell (the mark comes with the release),
      // or in the note box; the window gives a click a frame of its own.
      const bool mark = std::string_view(c.what).starts_with("mark");
      // The label decides where the click goes, so a case that clicks on the cell must keep a name
      // starting with "mark".
      app->mark_mode = mark;
      const FrameLayout l = frame_layout(frame.width, frame.height, true);
      ImGuiIO& io = ImGui::GetIO();
      io.MousePos = mark ? ImVec2(450, 400) : ImVec2(600, l.command.y + l.command.h / 2);
      // The first frame only moves the pointer there with the button up; the press and the release
      // follow in a frame each.
      for (bool down : {false, true, false}) {
        io.MouseDown[0] = down;
        run_frame(*app, frame);
      }
      // Without exactly one new mark there would be no mark note to type into, so the case stops
      // here.
      if (mark) {
        ASSERT_NE(find_entry(*app, 0), nullptr);
        ASSERT_EQ(find_entry(*app, 0)->m.size(), 1u);
      }
      app->mark_mode = false;  // as before the click, for the checks below
      io.MousePos = ImVec2(-1, -1);
    }
    // The mark cases already have one mark at this point, so the later check compares with this
    // count and not with zero. A row without an entry counts as zero.
    const std::size_t marks_before = find_entry(*app, 0) ? find_entry(*app, 0)->m.size() : 0;
    frame.next_input(typed(c.first));
    run_frame(*app, frame);
    frame.next_input(typed(later));
    run_frame(*app, frame);
    frame.next_input({});
    run_frame(*app, frame);
    EXPECT_EQ(c.field(*app), c.expected);
    // The review is as it was.
    EXPECT_EQ(app->position, 0u);
    EXPECT_FALSE(app->joins_mode);
    EXPECT_FALSE(app->mark_mode);
    EXPECT_FALSE(app->show_before);
    EXPECT_EQ(app->zoom, 1.0f);
    EXPECT_EQ(app->settings.points, Settings{}.points);
    const Entry* e = find_entry(*app, 0);
    EXPECT_EQ(e ? e->m.size() : 0u, marks_before);
    EXPECT_EQ(entry_status_of_row(*app, 1), "");
  }
}

TEST(UpdateFrame, EscapeClosesAnOpenMenuAndLeavesMarkMode) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(3, data);
  app->mark_mode = true;
  // The menu is opened in a complete frame of its own, so that update_frame starts with it already
  // open.
  ImGui::NewFrame();
  ImGui::OpenPopup("menu");
  ImGui::BeginPopup("menu");
  ImGui::EndPopup();
  ImGui::Render();
  // With these two flags the empty name asks for any popup at any level. If none were open, the
  // first Escape would have no menu to close and the test would prove nothing.
  ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
  RecordingFrame frame;
  frame.events.events = {key_down(SDLK_ESCAPE)};
  run_frame(*app, frame);
  EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel));
  EXPECT_TRUE(app->mark_mode);  // the press was the menu's
  frame.events.events = {key_down(SDLK_ESCAPE)};
  run_frame(*app, frame);
  EXPECT_FALSE(app->mark_mode);
}

TEST(UpdateFrame, KeepsTheWindowSizeWhenItMovedByMoreThanAPoint) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_without_document();
  app->settings.window_w = 1200;
  app->settings.window_h = 800;
  RecordingFrame frame;
  frame.width = 1201;
  frame.height = 799;
  run_frame(*app, frame);
  EXPECT_EQ(app->settings.window_w, 1200);
  // The width is now 2 away from the stored 1200, where 1201 was only 1 away. The height is stored
  // along with it, although 799 is still within a point of 800.
  frame.width = 1202;
  run_frame(*app, frame);
  EXPECT_EQ(app->settings.window_w, 1202);
  EXPECT_EQ(app->settings.window_h, 799);
  app->screenshot_path = (data.path() / "s.png").string();
  // This is 98 points from the stored width, so only the screenshot path can be what keeps 1202.
  frame.width = 1300;
  run_frame(*app, frame);
  EXPECT_EQ(app->settings.window_w, 1202);  // not in a screenshot run
}

TEST(CarryOutRequests, ThemeLanguageHelpAndQuit) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_without_document();
  RecordingFrame frame;
  TopBarRequests r;
  r.theme = true;
  r.language = true;
  r.help_page = true;
  r.quit = true;
  carry_out_requests(*app, r, frame);
  EXPECT_EQ(*app->palette, theme_palette(true));
  EXPECT_TRUE(current_theme_style().light);
  EXPECT_TRUE(app->lang);
  EXPECT_EQ(app->settings.lang, Language::En);
  EXPECT_TRUE(frame.closed);
  ASSERT_EQ(frame.urls.size(), 1u);
  EXPECT_EQ(frame.urls[0], std::string(kHelpSite) + "en/outils.html");
  // Read back from the file: the request itself saves both choices, without waiting for the window
  // to close.
  const Settings saved = load_settings();
  EXPECT_EQ(saved.theme, Theme::Light);
  EXPECT_EQ(saved.lang, Language::En);
}

TEST(CarryOutRequests, InTableOrder) {
  DataDir data;
  Toolkit toolkit;
  auto app = app_with_rows(4, data);
  RecordingFrame frame;
  TopBarRequests r;
  r.to_fix = true;   // the current row, g0, becomes to fix
  r.approve = true;  // runs before: g0 approved, then g1 is current
  // The order is the function's own, not that of the assignments above. The other way round, row 0
  // would be the one given "fix".
  carry_out_requests(*app, r, frame);
  EXPECT_EQ(entry_status_of_row(*app, 0), "ok");
  EXPECT_EQ(entry_status_of_row(*app, 1), "fix");
}

TEST(OnWindowClose, SavesTheSettingsExceptInAScreenshotRun) {
  DataDir data;
  auto app = app_without_document();
  app->settings.window_w = 1500;
  // The screenshot run has to come first, since the second close creates the file whose absence is
  // checked here.
  app->screenshot_path = "x.png";
  on_window_close(*app);
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
  app->screenshot_path.reset();
  on_window_close(*app);
  EXPECT_EQ(load_settings().window_w, 1500);
}

TEST(FrameLayout, PanelsTakeTheirEdgesInOrder) {
  // The top bar takes 50 and the filter 32, so the middle starts at 82. The status bar's 24 and
  // the command bar's 44 come off the bottom: 800 - 24 - 44 = 732, which leaves 650 in height. The
  // side panel takes 284 of the width, leaving 916.
  const FrameLayout open = frame_layout(1200, 800, true);
  EXPECT_EQ(open.top, (Rect{0, 0, 1200, 50}));
  EXPECT_EQ(open.filter, (Rect{0, 50, 1200, 32}));
  EXPECT_EQ(open.status, (Rect{0, 776, 1200, 24}));
  EXPECT_EQ(open.command, (Rect{0, 732, 1200, 44}));
  EXPECT_EQ(open.side, (Rect{916, 82, 284, 650}));
  EXPECT_EQ(open.central, (Rect{0, 82, 916, 650}));
  // Without a document only the top and status bars remain: 800 - 50 - 24 = 726.
  const FrameLayout closed = frame_layout(1200, 800, false);
  EXPECT_EQ(closed.filter, (Rect{}));
  EXPECT_EQ(closed.central, (Rect{0, 50, 1200, 726}));
  // The four bars need 150 points in height and get 60, so nothing is left for the middle; the
  // side panel shrinks from 284 to the full width of 100.
  const FrameLayout tiny = frame_layout(100, 60, true);  // never negative
  EXPECT_EQ(tiny.central.h, 0);
  EXPECT_EQ(tiny.side.w, 100);
}

}  // namespace
}  // namespace frame_test
}  // namespace tv

namespace tv {
namespace frame_test {
namespace {

// The horizontal extent on screen of what a window draws at height y: its
// triangles' vertices of that colour near that row, cut by the clip rectangle they are
// drawn with.
std::pair<float, float> drawn_span_at(const char* window, float y, ImU32 color) {
  // The bounds start the wrong way round, so a rule that was not drawn at all returns 1e9 and -1e9
  // and fails both checks of the caller.
  float lo = 1e9f, hi = -1e9f;
  const ImDrawData& data = *ImGui::GetDrawData();
  for (int i = 0; i < data.CmdListsCount; ++i) {
    const ImDrawList& list = *data.CmdLists[i];
    if (list._OwnerName == nullptr || std::string_view(list._OwnerName) != window) continue;
    for (const ImDrawCmd& c : list.CmdBuffer) {
      for (unsigned k = 0; k < c.ElemCount; ++k) {
        // ElemCount counts indices, three to a triangle, and each index is relative to the
        // command's own VtxOffset.
        const ImDrawVert& v = list.VtxBuffer[c.VtxOffset + list.IdxBuffer[c.IdxOffset + k]];
        // A line's quad reaches its fringe, 1.5 points either side.
        if (std::abs(v.pos.y - y) > 2.0f || v.col != color) continue;
        // A line that starts at 0 under a clip rectangle starting at 8 counts from 8, as that is
        // what shows on screen.
        lo = std::min(lo, std::max(v.pos.x, c.ClipRect.x));
        hi = std::max(hi, std::min(v.pos.x, c.ClipRect.z));
      }
    }
  }
  return {lo, hi};
}

TEST(Panels, SeparatorRulesRunFromEdgeToEdge) {
  for (const float width : {980.0f, 1600.0f}) {
    SCOPED_TRACE(width);
    DataDir data;
    Toolkit toolkit(width, 640);
    auto app = app_with_rows(3, data);
    RecordingFrame frame;
    // The same size as the toolkit's, and the one given to frame_layout below, so that the rows
    // searched are those drawn.
    frame.width = width;
    frame.height = 640;
    run_frame(*app, frame);
    const FrameLayout l = frame_layout(width, 640, true);
    struct Rule {
      const char* window;
      float y;
    };
    // The top and filter bars have their rule along the bottom edge, the command and status bars
    // along the top. Half a point inward is the middle of a line one point thick: 49.5 for a top
    // bar ending at 50.
    const Rule rules[] = {{"##top", l.top.bottom() - 0.5f},
                          {"##filter", l.filter.bottom() - 0.5f},
                          {"##command", l.command.y + 0.5f},
                          {"##status", l.status.y + 0.5f}};
    for (const Rule& r : rules) {
      SCOPED_TRACE(r.window);
      const auto [lo, hi] = drawn_span_at(r.window, r.y, u32((*app->palette)[kBorder]));
      EXPECT_LE(lo, 0.0f);
      EXPECT_GE(hi, width - 1);
    }
  }
}

}  // namespace
}  // namespace frame_test
}  // namespace tv
