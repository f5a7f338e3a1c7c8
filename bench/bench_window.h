#pragma once
// The window context and frame of the benchmarks that draw whole frames of
// the real window under SDL's offscreen driver, with nothing of a desktop.

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/app/app.h"
#include "control/app/app_new.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/palette.h"
#include "control/ui/theme.h"

namespace bench {

class BenchContext : public tv::AppContext {
 public:
  void install_ui_fonts() override { tv::install_ui_fonts(); }
  void apply_theme(bool light) override { tv::apply_theme(light); }
  std::shared_ptr<const tv::Palette> theme_palette(bool light) override {
    return std::make_shared<const tv::Palette>(tv::theme_palette(light));
  }
  std::vector<tv::WordmarkLetter> build_wordmark() override { return {}; }
  std::unique_ptr<tv::Dialogs> make_dialogs() override {
    return std::make_unique<tv::StderrDialogs>();
  }
};

// A frame whose input time stands still (`live_clock` false: every frame the
// same) or runs from its making, for work paced by time.
class BenchFrame : public tv::UiFrame {
 public:
  explicit BenchFrame(SDL_Window* w, bool live_clock = false) : window_(w), live_clock_(live_clock) {}
  double input_time() override {
    return live_clock_ ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()
                       : 0.0;
  }
  std::vector<std::string> dropped_files() override { return {}; }
  // Kept as the window keeps them, for work between frames.
  void request_repaint() override { repaint_at_ = seconds(); }
  void request_repaint_after(double s) override { repaint_at_ = std::min(repaint_at_, seconds() + s); }
  std::int64_t monotonic_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  tv::FrameInput& input() override { return input_; }
  bool text_field_focused() override { return false; }
  void begin_panels() override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
  }
  void request_close() override {}
  void open_url(const std::string&) override {}
  void request_screenshot() override {}
  std::optional<tv::RgbaImage> take_screenshot() override { return std::nullopt; }
  std::pair<float, float> window_size() override {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  void fail_run(std::string) override {}

  // The loop's side, as the window's: a frame forgets the requests made
  // before it.
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void start_frame() { repaint_at_ = seconds() + 3600; }
  double repaint_at() const { return repaint_at_; }

 private:
  double repaint_at_ = 0;
  SDL_Window* window_;
  bool live_clock_;
  tv::FrameInput input_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// An OpenGL 3.3 window of `width` by `height` with the toolkit set up on it,
// as the program's window starts; null (and why, printed) when none opens.
inline SDL_Window* open_bench_window(int width, int height) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("SDL: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::printf("no OpenGL window: %s\n", SDL_GetError());
    return nullptr;
  }
  SDL_GL_SetSwapInterval(0);
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  return window;
}

// The frame the toolkit rendered, drawn into the window and waited for, as
// the program's window shows it.
inline void present_frame(SDL_Window* window) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  glViewport(0, 0, w, h);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glFinish();
  SDL_GL_SwapWindow(window);
}

}  // namespace bench
