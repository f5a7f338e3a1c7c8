#pragma once
// Helpers of the window's tests: an App holding a hand-made document, a
// data folder of its own, a headless toolkit context with the interface
// fonts, and a frame that records what the update asked of the window.

#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/app/app.h"
#include "control/app/passes.h"
#include "control/review/store.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/palette.h"
#include "control/ui/theme.h"
#include "control/view/text_field.h"

namespace tv::ui_test {

// Whether some installed scalable font holds `c`, as fontconfig lists them.
inline bool installed_font_holds(char32_t c) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* set = FcCharSetCreate();
  FcCharSetAddChar(set, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, set);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(set);
  FcPatternDestroy(pattern);
  return found;
}

// The program itself, for the tests that run it.
inline const std::string kProgram = std::string(TV_BUILD_DIR) + "/control/tarvenel-control";

// A fresh data folder, set as TARVENEL_CONTROL_DATA while it lives.
class DataDir {
 public:
  DataDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tv-ui-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    ::setenv("TARVENEL_CONTROL_DATA", path_.c_str(), 1);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    ::unsetenv("TARVENEL_CONTROL_DATA");
  }
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Rows g0, g1, … of a compiled-font document (its context is ready at once).
inline std::unique_ptr<App> app_with_rows(std::size_t n, const DataDir& data,
                                          std::vector<std::string> masters = {"Regular"}) {
  FontSession s;
  s.family = "Essai";
  for (const std::string& m : masters) {
    SessionMaster master;
    master.name = m;
    s.masters.push_back(master);
  }
  for (std::size_t i = 0; i < n; ++i) {
    SessionItem item;
    item.name = "g" + std::to_string(i);
    item.code_points = {static_cast<std::uint32_t>(0xE000 + i)};
    s.row_by_name[item.name] = s.rows.size();
    s.rows.push_back(item);
  }
  auto app = std::make_unique<App>();
  app->dialogs = std::make_unique<StderrDialogs>();
  app->palette = std::make_shared<const Palette>(theme_palette(false));
  app->review = new_review(s.family, {});
  app->review_file = (data.path() / "review.json").string();
  app->document_key = "essai";
  app->source = std::move(s);
  pass_rows(*app);
  return app;
}

inline std::unique_ptr<App> app_without_document() {
  auto app = std::make_unique<App>();
  app->dialogs = std::make_unique<StderrDialogs>();
  app->palette = std::make_shared<const Palette>(theme_palette(false));
  return app;
}

// A toolkit context with the fonts baked and a display, for one test.
class Toolkit {
 public:
  explicit Toolkit(float w = 1200, float h = 800) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(w, h);
    io.DeltaTime = 1.0f / 60;
    install_ui_fonts();
    unsigned char* pixels = nullptr;
    int tw = 0, th = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
    apply_theme(false);
  }
  ~Toolkit() {
    if (ImGui::GetCurrentContext()->WithinFrameScope) ImGui::EndFrame();
    ImGui::DestroyContext();
  }
  void new_frame() { ImGui::NewFrame(); }
  void end_frame() { ImGui::Render(); }
  // A frame with one window over the display, for widgets.
  void begin_window() {
    new_frame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
  }
  void end_window() {
    ImGui::End();
    end_frame();
  }
};

// A frame of the window as the update sees it, recording its requests.
class RecordingFrame : public UiFrame {
 public:
  FrameInput events;
  bool focused = false;
  bool began = false;
  bool closed = false;
  int repaints = 0;
  int screenshot_requests = 0;
  std::optional<RgbaImage> image;  // delivered at the next take
  std::vector<std::string> urls;
  std::optional<std::string> failure;
  float width = 1200, height = 800;
  double time = 0;
  bool feed_toolkit = false;  // the typed text goes to the toolkit

  double input_time() override { return time; }
  std::vector<std::string> dropped_files() override { return {}; }
  void request_repaint() override { ++repaints; }
  void request_repaint_after(double) override {}
  std::int64_t monotonic_ns() override { return 0; }
  FrameInput& input() override { return events; }
  bool text_field_focused() override {
    if (focused || !feed_toolkit) return focused;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
  }
  void begin_panels() override {
    began = true;
    if (!ImGui::GetCurrentContext()) return;
    // What the update left reaches the widgets, as in the window.
    if (feed_toolkit)
      for (const InputEvent& e : events.events)
        if (e.kind == InputKind::Text) type_text(e.text);
    ImGui::NewFrame();
  }
  // The next frame's input: what the update held back, then `typed`.
  void next_input(std::vector<InputEvent> typed) {
    events.events = std::move(events.held);
    events.held.clear();
    for (InputEvent& e : typed) events.events.push_back(std::move(e));
  }
  void request_close() override { closed = true; }
  void open_url(const std::string& url) override { urls.push_back(url); }
  void request_screenshot() override { ++screenshot_requests; }
  std::optional<RgbaImage> take_screenshot() override {
    std::optional<RgbaImage> out = std::move(image);
    image.reset();
    return out;
  }
  std::pair<float, float> window_size() override { return {width, height}; }
  void fail_run(std::string message) override { failure = std::move(message); }
};

// Waits for a child program, killing it past two minutes: its exit status,
// or -1 when it was killed or did not exit normally.
inline int wait_for_program(pid_t pid) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tv::ui_test
