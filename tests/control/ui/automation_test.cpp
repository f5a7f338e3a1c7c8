/*
 * Drives the script player and the screenshot step one simulated frame at a time and checks the
 * app state, input events and recorded requests they leave. play_automation_script works through
 * key_script and then pending_export by counting frames. save_screenshot counts its own frames,
 * holds back while the view is incomplete, asks the frame for a picture, and on a later call finds
 * it in the frame, writes it and closes. The two steps meet in the app: a script or an export
 * still pending keeps the screenshot waiting, up to a time limit.
 */
#include "control/ui/automation.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "control/app/entries.h"
#include "control/source/context.h"
#include "control/ui/frame.h"
#include "control/ui/frame_raster.h"
#include "control/ui/png.h"
#include "control/ui/window.h"
#include "control/view/outline_mesh.h"
#include "control/view/view_fixture.h"
#include "core/base/message.h"
#include "core/model/contour_path.h"
#include "support.h"

namespace tv {
namespace automation_test {
namespace {

using ui_test::app_with_rows;
using ui_test::app_without_document;
using ui_test::DataDir;
using ui_test::RecordingFrame;

// Runs frames of the script until `frames` have been counted.
void run_frames(App& app, unsigned frames, std::vector<FrameInput>* inputs = nullptr) {
  for (unsigned i = 0; i < frames; ++i) {
    // A new input for each frame, so the events of one frame are not seen again in the next.
    FrameInput input;
    play_automation_script(app, input);
    if (inputs) inputs->push_back(std::move(input));
  }
}

// The entries run at frames 20, 24 and 28. The export takes the slot after the last entry, frame
// 32, and not the same frame as that entry.
TEST(AutomationScript, OneEntryEveryFourthFrameFromTheTwentiethThenTheExport) {
  DataDir data;
  auto app = app_with_rows(3, data);
  app->key_script = {"zoom:2", "zoom:3", "zoom:4"};
  app->pending_export = (data.path() / "out.json").string();
  const struct {
    unsigned frame;
    float zoom;
    std::size_t left;
  } steps[] = {{19, 1, 3}, {20, 2, 2}, {23, 2, 2}, {24, 3, 1}, {28, 4, 0}};
  unsigned done = 0;
  for (const auto& s : steps) {
    // The table holds running totals, so only the difference is played: 19, 1, 3, 1 and 4 frames.
    run_frames(*app, s.frame - done);
    done = s.frame;
    SCOPED_TRACE(s.frame);
    EXPECT_FLOAT_EQ(app->zoom, s.zoom);
    EXPECT_EQ(app->key_script.size(), s.left);
  }
  run_frames(*app, 3);  // frames 29 to 31
  EXPECT_TRUE(app->pending_export);
  run_frames(*app, 1);  // frame 32
  EXPECT_FALSE(app->pending_export);
  EXPECT_EQ(app->script_frames, 32u);
}

// The joins' export names each pair's glyphs and verdict, made with the
// built font: written early it would hold empty lists.
TEST(AutomationScript, AJoinsExportWaitsForTheBuildAndTheMeasures) {
  DataDir data;
  auto app = app_with_rows(3, data);
  const std::string out = (data.path() / "joins.json").string();
  app->joins_mode = true;
  app->pending_export = out;
  app->source->model = std::make_shared<const Font>();
  app->source->context = make_context_state(ContextCompiling{});
  // Far more frames than the twenty an export needs at least, so the frame count cannot be what
  // holds it back.
  run_frames(*app, 200);
  EXPECT_TRUE(app->pending_export) << "written while the font was being built";
  EXPECT_EQ(view_incomplete_reason(*app), "export en attente");
  // A failed build ends the first wait. From here only measure_cursor, at 2 of 3 rows, holds the
  // export.
  publish_context_state(*app->source->context, ContextFailed{"échec"});
  app->measure_cursor = 2;
  run_frames(*app, 200);
  EXPECT_TRUE(app->pending_export) << "written before every pair was measured";
  app->measure_cursor = 3;
  // Slots come every fourth frame, so four frames are enough to meet one.
  run_frames(*app, 4);
  EXPECT_FALSE(app->pending_export);
  EXPECT_TRUE(std::filesystem::exists(out));
  // Outside joins mode nothing of the build is exported: no wait.
  auto glyphs = app_with_rows(3, data);
  glyphs->pending_export = (data.path() / "glyphs.json").string();
  glyphs->source->model = std::make_shared<const Font>();
  glyphs->source->context = make_context_state(ContextCompiling{});
  // With no script before it the export takes the first slot, frame 20, although the build is
  // still running.
  run_frames(*glyphs, 20);
  EXPECT_FALSE(glyphs->pending_export);
}

TEST(AutomationScript, WaitsForADocumentButAScreenshotDoesNot) {
  auto app = app_without_document();
  app->key_script = {"x"};
  app->pending_export = "/tmp/never.json";
  run_frames(*app, 100);
  // Frames are not even counted without a document, so the twentieth never comes and both the
  // entry and the export stay where they are.
  EXPECT_EQ(app->script_frames, 0u);
  EXPECT_EQ(app->key_script.size(), 1u);
  // Nothing is open for the script to act on: the picture need not wait.
  EXPECT_TRUE(view_complete(*app));
}

TEST(AutomationScript, KeyEntriesBecomeAPressAndARelease) {
  struct Case {
    const char* entry;
    std::optional<int> key;
  };
  // Key names are matched exactly, so Space is dropped where space is a key, but a single letter
  // gives the same key in either case. An entry without a key here must leave no event at all.
  const Case cases[] = {
      {"x", SDLK_x},        {"X", SDLK_x},         {"+", SDLK_PLUS},        {"0", SDLK_0},
      {"space", SDLK_SPACE}, {"enter", SDLK_RETURN}, {"slash", SDLK_SLASH},  {"escape", SDLK_ESCAPE},
      {"left", SDLK_LEFT},  {"right", SDLK_RIGHT},  {"up", std::nullopt},     {"Space", std::nullopt},
      {"é", std::nullopt},  {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Each case has its own folder and app, so nothing an entry changes reaches the next case.
    DataDir data;
    auto app = app_with_rows(1, data);
    FrameInput input;
    run_script_entry(*app, c.entry, input);
    if (!c.key) {
      EXPECT_TRUE(input.events.empty());
      continue;
    }
    // The events are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(input.events.size(), 2u);
    EXPECT_EQ(input.events[0].kind, InputKind::KeyDown);
    EXPECT_EQ(input.events[0].key, *c.key);
    // X gives the plain key: the capital is not turned into a Shift.
    EXPECT_FALSE(input.events[0].mods.ctrl || input.events[0].mods.shift);
    EXPECT_EQ(input.events[1].kind, InputKind::KeyUp);
  }
}

TEST(AutomationScript, TextEntryTypesItsRest) {
  DataDir data;
  auto app = app_with_rows(1, data);
  FrameInput input;
  run_script_entry(*app, "text:trop fin", input);
  // An empty rest still makes a text event. Both entries add to the same input, so the events must
  // come out in the order of the calls.
  run_script_entry(*app, "text:", input);
  ASSERT_EQ(input.events.size(), 2u);
  EXPECT_EQ(input.events[0].kind, InputKind::Text);
  EXPECT_EQ(input.events[0].text, "trop fin");
  EXPECT_EQ(input.events[1].text, "");
}

TEST(AutomationScript, PointerEntriesMoveAndClick) {
  struct Case {
    const char* entry;
    std::vector<InputKind> kinds;  // empty: dropped
  };
  // The two coordinates are separated by a semicolon, and both must be numbers: when one is
  // missing or unreadable the whole entry is dropped, without even a move.
  const Case cases[] = {
      {"click:263;24.5", {InputKind::PointerMove, InputKind::PointerDown, InputKind::PointerUp}},
      {"hover:263;24.5", {InputKind::PointerMove}},
      {"click:263", {}},
      {"hover:a;b", {}},
      {"click:", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    DataDir data;
    auto app = app_with_rows(1, data);
    FrameInput input;
    run_script_entry(*app, c.entry, input);
    ASSERT_EQ(input.events.size(), c.kinds.size());
    // The accepted entries all name the same place, and each event of a click repeats it, so one
    // pair of numbers serves every case.
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(input.events[i].kind, c.kinds[i]);
      EXPECT_EQ(input.events[i].x, 263.0f);
      EXPECT_EQ(input.events[i].y, 24.5f);
    }
  }
  // The release waits for the next frame, or the toolkit never sees the press.
  FrameInput input;
  DataDir data;
  auto app = app_with_rows(1, data);
  run_script_entry(*app, "click:5;6", input);
  // The call splits the click: input keeps the move and the press, and the release is returned to
  // be played in the following frame.
  const FrameInput later = defer_quick_releases(input);
  ASSERT_EQ(input.events.size(), 2u);
  EXPECT_EQ(input.events[1].kind, InputKind::PointerDown);
  ASSERT_EQ(later.events.size(), 1u);
  EXPECT_EQ(later.events[0].kind, InputKind::PointerUp);
}

TEST(AutomationScript, ZoomEntries) {
  struct Case {
    const char* entry;
    float zoom;
    std::optional<Point> pan;
  };
  // The zoom and the centre after @ are read apart, so zoom:2@x;6 still zooms to 2 and only loses
  // its centre. The zoom is held between 1 and 40: 0.5 gives 1 and 99 gives 40.
  const Case cases[] = {
      {"zoom:3@120;-40", 3, Point{120, -40}},
      {"zoom:0.5", 1, std::nullopt},
      {"zoom:abc", 1, std::nullopt},
      {"zoom:99", 40, std::nullopt},
      {"zoom:1@5;6", 1, Point{5, 6}},  // a pan centre even at zoom 1
      {"zoom:2@x;6", 2, std::nullopt},
      {"zoom:2@5", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    DataDir data;
    auto app = app_with_rows(2, data);
    FrameInput input;
    run_script_entry(*app, c.entry, input);
    EXPECT_FLOAT_EQ(app->zoom, c.zoom);
    EXPECT_EQ(app->pan_center, c.pan);
  }
}

TEST(AutomationScript, ZoomEntryFirstCatchesUpWithTheRow) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->view_row = "g1";  // the canvas last showed another row
  app->selected_mark = 0;
  FrameInput input;
  run_script_entry(*app, "zoom:3", input);
  // The entry first brings view_row to the current row and drops the mark selected on the old one,
  // then sets the zoom. In the other order, catching up with the row would come after the zoom and
  // could undo it.
  EXPECT_EQ(app->view_row, "g0");
  EXPECT_FALSE(app->selected_mark);
  EXPECT_FLOAT_EQ(app->zoom, 3);
}

TEST(AutomationScript, MarkEntries) {
  DataDir data;
  auto app = app_with_rows(2, data);
  FrameInput input;
  // Only the first three semicolons separate parts, so the note keeps its own: the fourth part is
  // "too thin; here", whole.
  run_script_entry(*app, "mark:10;20;circle;too thin; here", input);
  run_script_entry(*app, "mark:10;20;circle", input);  // three parts: nothing
  // Two empty parts still count, which makes four, so this mark is added where the entry before it
  // was not.
  run_script_entry(*app, "mark:x;2.5;;", input);        // unparsable x counts as 0
  const Entry* e = find_entry(*app, 0);
  // The entry is read through this pointer below, so a missing one must end the test.
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->m.size(), 2u);
  EXPECT_EQ(e->m[0].x, 10);
  EXPECT_EQ(e->m[0].y, 20);
  EXPECT_EQ(e->m[0].st, "circle");
  EXPECT_EQ(e->m[0].n, "too thin; here");
  EXPECT_EQ(e->m[1].x, 0);
  EXPECT_EQ(e->m[1].y, 2.5);
  EXPECT_FALSE(app->selected_mark);  // the note was given, the selection taken
  EXPECT_EQ(e->s, "fix");
}

TEST(ParseDecimal, WholeNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // The text must be a number from its first character to its last: one sign at most, a plus
  // included, and an exponent allowed, but no space, no trailing letter and no hexadecimal form.
  const Case cases[] = {{"3", 3},          {"-40", -40},         {"+3.5", 3.5},
                        {"1e2", 100},      {".5", 0.5},          {"", std::nullopt},
                        {"+", std::nullopt}, {"+-3", std::nullopt}, {"3x", std::nullopt},
                        {" 3", std::nullopt}, {"0x10", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal(c.text), c.value);
  }
}

// One red and one blue pixel, both opaque: swapped channels or swapped pixels would show when the
// file is read back.
RgbaImage tiny_image() {
  RgbaImage image;
  image.width = 2;
  image.height = 1;
  image.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
  return image;
}

TEST(SaveScreenshot, AsksAtTheFortiethFrameWritesTheImageAndCloses) {
  DataDir data;
  auto app = app_with_rows(2, data);
  const std::string path = (data.path() / "shot.png").string();
  app->screenshot_path = path;
  app->review_changed = true;
  RecordingFrame frame;
  // Each call counts as one frame, so 39 calls stop just short of the request.
  for (int i = 0; i < 39; ++i) save_screenshot(*app, frame);
  EXPECT_EQ(frame.screenshot_requests, 0);
  EXPECT_EQ(frame.repaints, 39);  // frames keep coming without input
  save_screenshot(*app, frame);
  EXPECT_EQ(frame.screenshot_requests, 1);
  EXPECT_FALSE(frame.closed);

  // The request and the picture are two steps: the image is put in the frame after the request,
  // and the next call finds it, writes it and closes.
  frame.image = tiny_image();
  save_screenshot(*app, frame);
  EXPECT_TRUE(frame.closed);
  EXPECT_FALSE(app->review_changed);
  EXPECT_FALSE(frame.failure);
  EXPECT_TRUE(std::filesystem::exists(data.path() / "review.json"));  // saved: the data folder was given
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The file is decoded again, so a picture that was written but with wrong size or pixels fails
  // too.
  Result<RgbaImage> back = decode_png_rgba(bytes);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->width, 2);
  EXPECT_EQ(back->pixels, tiny_image().pixels);
}

// The picture of the frame just drawn, as a screenshot run's window makes it.
RgbaImage picture_of_frame(const App& app, int w, int h) {
  unsigned char* pixels = nullptr;
  AlphaTexture atlas;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &atlas.width, &atlas.height);
  // These pixels belong to ImGui's font atlas: they are read here and not freed.
  atlas.pixels = pixels;
  return rasterize_frame(*ImGui::GetDrawData(), atlas, w, h, (*app.palette)[kCanvasBg]);
}

// A fill worker that ends while the frame is drawn: the outline drawn from
// its quick picture, nothing pending by the screenshot step. That frame is
// not the screenshot; the next, drawn from the exact fill, is, and the run
// succeeds with it.
TEST(SaveScreenshot, AFrameDrawnFromAQuickPictureIsNotTaken) {
  ui_test::Toolkit toolkit;
  DataDir data;
  App app = view_test::app_with(view_test::make_source({{"light", 100}, {"heavy", 0}}));
  app.dialogs = std::make_unique<StderrDialogs>();
  app.review_file = (data.path() / "review.json").string();
  // A star of 101 points: about 2,400 crossings, too many to fill on the
  // interface thread.
  for (auto& [id, layer] : view_test::edited_model(*app.source).glyphs[1].layers) layer.contours = contours_from_path(view_test::star(101));
  RecordingFrame window;
  window.width = 640;
  window.height = 400;
  ImGui::GetIO().DisplaySize = ImVec2(window.width, window.height);
  // As the window's renderer: a cell past 65,536 vertices.
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // One whole frame. The order matters: update_frame lays out the interface and takes the
  // screenshot step, Render completes the draw data, and only then can the picture be made from
  // it.
  auto frame = [&] {
    window.next_input({});
    update_frame(app, window);
    ImGui::Render();
    return picture_of_frame(app, static_cast<int>(window.width), static_cast<int>(window.height));
  };
  app.position = 0;
  for (int i = 0; i < 4; ++i) frame();  // laid out, the light glyph shown
  app.position = 1;
  app.screenshot_path = (data.path() / "shot.png").string();
  // One short of the asking frame, so the very next frame would be the one taken if nothing held
  // it back.
  app.screenshot_frames = kScreenshotFrame - 1;
  // The hook waits for the exact fills right after a pending one has been drawn. That brings about
  // the race on each run instead of leaving it to the speed of the worker.
  set_pending_fill_drawn_hook(&wait_for_exact_fills);
  const RgbaImage raced = frame();
  // The hook is set outside the app and would stay in place for later frames and tests.
  set_pending_fill_drawn_hook(nullptr);
  // If a fill were still pending, that alone would explain the missing request, and the check
  // below would prove nothing about the quick picture.
  ASSERT_FALSE(exact_fills_pending());
  EXPECT_EQ(window.screenshot_requests, 0) << "the frame drawn from the quick picture was taken";
  const RgbaImage taken = frame();
  ASSERT_EQ(window.screenshot_requests, 1);
  EXPECT_NE(taken.pixels, raced.pixels);  // the quick picture and its label are gone
  window.image = taken;
  // This frame writes the picture. It is compared with the one taken to show that the view had
  // settled and nothing more was going to change.
  const RgbaImage after = frame();
  EXPECT_EQ(after.pixels, taken.pixels);  // the finished view
  EXPECT_TRUE(window.closed);
  EXPECT_FALSE(window.failure) << *window.failure;
  std::ifstream in(*app.screenshot_path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Result<RgbaImage> back = decode_png_rgba(bytes);
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(back->pixels, after.pixels);
}

TEST(SaveScreenshot, WaitsWhileTheViewIsIncomplete) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->screenshot_path = "/nonexistent/shot.png";
  app->pending_export = "/tmp/x.json";
  RecordingFrame frame;
  for (int i = 0; i < 100; ++i) save_screenshot(*app, frame);
  EXPECT_EQ(frame.screenshot_requests, 0);
  // The counter stops one short of the asking frame while the view is incomplete, so the first
  // call after the export is gone asks at once and does not start counting again.
  EXPECT_EQ(app->screenshot_frames, 39u);
  app->pending_export.reset();
  save_screenshot(*app, frame);
  EXPECT_EQ(frame.screenshot_requests, 1);
}

TEST(SaveScreenshot, AViewThatNeverCompletesIsTakenAfterTheBoundAndFails) {
  struct Case {
    const char* what;
    std::vector<std::string> script;
    bool export_pending;
    bool english;
    const char* failure;
  };
  const Case cases[] = {
      {"an export that never runs", {}, true, false, "vue incomplète après 60 s : export en attente"},
      {"a script that never plays", {"space"}, false, false, "vue incomplète après 60 s : script non terminé"},
      {"an export that never runs, in English", {}, true, true, "view incomplete after 60 s: export pending"},
      {"a script that never plays, in English", {"space"}, false, true,
       "view incomplete after 60 s: script not finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataDir data;
    auto app = app_with_rows(2, data);
    const std::string path = (data.path() / "late.png").string();
    app->screenshot_path = path;
    // Only save_screenshot is called in this test, not the script player, so the script and the
    // export stay pending to the end.
    app->key_script = c.script;
    app->lang = c.english;
    if (c.export_pending) app->pending_export = (data.path() / "x.json").string();
    RecordingFrame frame;
    // The clock does not start at 0: a bound compared with the bare time and not with the time
    // waited would be reached 5 s early.
    frame.time = 5.0;
    for (int i = 0; i < 40; ++i) save_screenshot(*app, frame);
    // Half-second steps that stop short of the bound. With the 60 s named in the messages the last
    // t is 64.0, and the call after the loop, at 65.0, is the first to reach it.
    for (double t = 5.0; t < 5.0 + kScreenshotWaitLimit - 0.5; t += 0.5) {
      frame.time = t;
      save_screenshot(*app, frame);
    }
    EXPECT_EQ(frame.screenshot_requests, 0);  // still within the bound
    frame.time = 5.0 + kScreenshotWaitLimit;
    save_screenshot(*app, frame);
    ASSERT_EQ(frame.screenshot_requests, 1);
    frame.image = tiny_image();
    save_screenshot(*app, frame);
    EXPECT_TRUE(frame.closed);
    EXPECT_TRUE(std::filesystem::exists(path));  // the picture as it stood
    // The run fails even though the picture was written: the message says what was still missing
    // when the wait ended.
    ASSERT_TRUE(frame.failure);
    EXPECT_EQ(*frame.failure, c.failure);
  }
}

TEST(SaveScreenshot, ARunFailureEndsTheRunAfterThePicture) {
  auto app = app_without_document();
  DataDir data;
  const std::string path = (data.path() / "welcome.png").string();
  app->screenshot_path = path;
  app->run_failure = "/x/Missing.ufo : dossier introuvable";
  RecordingFrame frame;
  for (int i = 0; i < 40; ++i) save_screenshot(*app, frame);
  ASSERT_EQ(frame.screenshot_requests, 1);
  frame.image = tiny_image();
  save_screenshot(*app, frame);
  EXPECT_TRUE(std::filesystem::exists(path));
  // A failure met earlier in the run does not stop the picture. It is handed to the frame,
  // unchanged, when the picture has been written.
  EXPECT_EQ(frame.failure, app->run_failure);
  EXPECT_TRUE(frame.closed);
}

TEST(SaveScreenshot, WaitsForTheBuildAtTheWaitingRate) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->screenshot_path = (data.path() / "shot.png").string();
  app->source->model = std::make_shared<const Font>();  // a source document, its build still running
  app->source->context = make_context_state(ContextCompiling{});
  RecordingFrame frame;
  for (int i = 0; i < 39; ++i) save_screenshot(*app, frame);
  EXPECT_EQ(frame.repaints, 39);  // the script's frames come at once
  for (int i = 0; i < 20; ++i) save_screenshot(*app, frame);
  EXPECT_EQ(frame.repaints, 39);  // then only the housekeeping's rate
  EXPECT_EQ(frame.screenshot_requests, 0);
  // A failed build ends the wait as well: the view then counts as complete and the next call asks
  // for the picture.
  publish_context_state(*app->source->context, ContextFailed{"échec"});
  save_screenshot(*app, frame);
  EXPECT_EQ(frame.screenshot_requests, 1);
}

// A screenshot run's source is built only once its view shows the font.
TEST(SaveScreenshot, ABuildNotStartedIsStartedOnlyForAViewThatShowsTheFont) {
  struct Case {
    const char* view;
    bool context_line;
    bool joins;
    SideTab tab;
    ReviewFilter filter;
    bool shows;
  };
  const Case cases[] = {
      {"cells with their context line", true, false, SideTab::Review, ReviewFilter::All, true},
      {"cells without it", false, false, SideTab::Review, ReviewFilter::All, false},
      {"no cells: nothing to fix", true, false, SideTab::Review, ReviewFilter::Fix, false},
      {"the Font page", false, false, SideTab::Font, ReviewFilter::All, true},
      {"the joins", false, true, SideTab::Review, ReviewFilter::All, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    DataDir data;
    auto app = app_with_rows(2, data);
    app->screenshot_path = (data.path() / "shot.png").string();
    app->source->model = std::make_shared<const Font>();  // no master: its build ends at once, without the compiler
    // Deferred means that no build has started. The test sees whether save_screenshot starts one
    // by polling for a change of this state.
    app->source->context = make_context_state(ContextDeferred{});
    app->settings.context = c.context_line;
    app->joins_mode = c.joins;
    app->side_tab = c.tab;
    app->status_filter = c.filter;
    EXPECT_EQ(view_shows_context_font(*app), c.shows);
    RecordingFrame frame;
    // One frame short of the request, so a build the view needs has to be started before the
    // picture is due.
    for (int i = 0; i < 39; ++i) save_screenshot(*app, frame);
    const ContextStatus::Kind kind = poll_context_state(*app->source).kind;
    if (c.shows) {
      // Only the departure from Deferred is checked: this build ends at once, so it may be running
      // or over by the time of the poll.
      EXPECT_NE(kind, ContextStatus::Kind::Deferred);
    } else {
      EXPECT_EQ(kind, ContextStatus::Kind::Deferred);
      save_screenshot(*app, frame);
      EXPECT_EQ(frame.screenshot_requests, 1);  // taken without waiting
      // Asking for the picture must not start the build either.
      EXPECT_EQ(poll_context_state(*app->source).kind, ContextStatus::Kind::Deferred);
    }
  }
}

TEST(SaveScreenshot, AFailedBuildSaysWhyOnStandardError) {
  DataDir data;
  auto app = app_with_rows(2, data);
  app->screenshot_path = (data.path() / "shot.png").string();
  app->source->model = std::make_shared<const Font>();
  app->source->context = make_context_state(
      ContextFailed{"la fonte n'a pas pu être compilée pour le contexte", "glyph names referenced but missing: Euro"});
  RecordingFrame frame;
  // With an image already in the frame the first call writes it and closes, so no frames need to
  // be counted.
  frame.image = tiny_image();
  ::testing::internal::CaptureStderr();
  save_screenshot(*app, frame);
  // Only the second text of ContextFailed, the reason, is printed. The first is replaced by a
  // shorter sentence without "pour le contexte".
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "la fonte n'a pas pu être compilée : glyph names referenced but missing: Euro\n");
  EXPECT_TRUE(frame.closed);
}

// The library's messages are worded in the interface language there too.
TEST(SaveScreenshot, AFailedBuildSaysWhyInTheInterfaceLanguage) {
  for (bool english : {false, true}) {
    SCOPED_TRACE(english);
    DataDir data;
    auto app = app_with_rows(2, data);
    app->lang = english;
    app->screenshot_path = (data.path() / "shot.png").string();
    app->source->model = std::make_shared<const Font>();
    // Both rounds build the state from the same two message keys and differ only in lang, so the
    // whole line, reason included, has to follow that setting.
    app->source->context = make_context_state(ContextFailed{message(MessageKey::build_context_failed),
                                                            message(MessageKey::build_nothing_to_export)});
    RecordingFrame frame;
    frame.image = tiny_image();
    ::testing::internal::CaptureStderr();
    save_screenshot(*app, frame);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              english ? "the font could not be built: the font holds no glyph to export\n"
                      : "la fonte n'a pas pu être compilée : la fonte ne contient aucun glyphe à exporter\n");
  }
}

TEST(SaveScreenshot, AnUnwritablePathFailsTheRun) {
  auto app = app_without_document();
  app->screenshot_path = "/nonexistent-folder/shot.png";
  RecordingFrame frame;
  frame.image = tiny_image();
  save_screenshot(*app, frame);
  ASSERT_TRUE(frame.failure);
  // Only the start is compared. The reason that follows the path is left open.
  EXPECT_EQ(frame.failure->rfind("capture non écrite : /nonexistent-folder/shot.png : ", 0), 0u)
      << *frame.failure;
  EXPECT_TRUE(frame.closed);  // the window still closes
}

TEST(SaveScreenshot, NothingOutsideAScreenshotRun) {
  auto app = app_without_document();
  RecordingFrame frame;
  // More calls than the forty that lead to a request. Without a screenshot_path there is no
  // repaint either, so an ordinary run is not kept redrawing.
  for (int i = 0; i < 50; ++i) save_screenshot(*app, frame);
  EXPECT_EQ(frame.repaints, 0);
  EXPECT_EQ(frame.screenshot_requests, 0);
}

}  // namespace
}  // namespace automation_test
}  // namespace tv
