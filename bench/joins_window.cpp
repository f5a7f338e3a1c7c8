// The joins review measured in a window against the batch report: the
// same family opened twice, once measured as the batch report measures it
// (every pair at every master, in one go), once in the joins review of a
// window drawing whole frames (the per-frame update with every panel, the
// toolkit's render and the OpenGL draw, under SDL's offscreen driver, and
// the slices its loop measures between frames) until its last pair is
// measured. Prints both wall times, the frames the window took, the
// longest of them and the ratio; the goals are frames within 16 ms of CPU
// and a window within twice the batch time.
//
// usage: bench_joins_window [FONT...]   (default: Lobster Two Regular, Bold
//        and Italic, one three-master document); BENCH_FRAMES=1 prints
//        every frame of the measuring

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/app/app.h"
#include "control/app/app_new.h"
#include "control/app/documents.h"
#include "control/app/housekeeping.h"
#include "control/main/links_report.h"
#include "control/source/pair_rows.h"
#include "control/source/session.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/palette.h"
#include "control/ui/theme.h"
#include "bench_window.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

using bench::BenchContext;
using bench::BenchFrame;

double since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool context_ready(const tv::App& app) {
  return app.source &&
         tv::poll_context_state(*app.source).kind != tv::ContextStatus::Kind::Compiling;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> fonts(argv + 1, argv + argc);
  if (fonts.empty()) {
    const std::string dir = "/usr/share/fonts/opentype/lobstertwo/";
    fonts = {dir + "LobsterTwo-Regular.otf", dir + "LobsterTwo-Bold.otf",
             dir + "LobsterTwo-Italic.otf"};
  }
  const fs::path tmp = fs::temp_directory_path() / ("tv-bench-joins-window-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("TARVENEL_CONTROL_DATA", (tmp / "data").c_str(), 1);
  ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);

  // The batch report's measuring, on a document of its own.
  std::vector<fs::path> paths(fonts.begin(), fonts.end());
  tv::Result<tv::FontSession> opened = tv::open_font_session(paths, true);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.message().c_str());
    return 1;
  }
  tv::FontSession batch = std::move(opened).value();
  tv::set_pairs_mode(batch, true);
  while (tv::poll_context_state(batch).kind == tv::ContextStatus::Kind::Compiling)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto start = clock_type::now();
  const double batch_cpu0 = thread_cpu_s();
  const std::size_t entries = tv::measure_report_entries(batch).size();
  const double batch_s = since(start);
  const double batch_cpu_s = thread_cpu_s() - batch_cpu0;
  std::printf("%s%s: %zu pairs, %zu measures\n  batch report measuring: %.3f s (CPU %.3f s)\n",
              fs::path(fonts[0]).filename().c_str(), fonts.size() > 1 ? " and more" : "",
              batch.rows.size(), entries, batch_s, batch_cpu_s);

  SDL_Window* window = bench::open_bench_window(1600, 1000);
  if (!window) return 1;

  BenchContext context;
  tv::CliOptions options;
  options.font_paths = fonts;
  std::unique_ptr<tv::App> app = tv::create_app(context, options);
  if (!app->source) {
    std::printf("not opened (%s)\n", app->notice.value_or("").c_str());
    return 1;
  }
  BenchFrame frame(window, true);
  auto draw = [&]() {
    tv::update_frame(*app, frame);
    ImGui::Render();
    bench::present_frame(window);
  };
  // The glyph review first, until the context build is done and the
  // window's first frames are drawn; then the reviewer turns to the joins.
  for (int i = 0; i < 30 || !context_ready(*app); ++i) {
    draw();
    if (!context_ready(*app)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  tv::switch_mode(*app, true);
  const std::size_t units = tv::shown_masters(*app).size() * app->source->rows.size();
  start = clock_type::now();
  const double cpu0 = thread_cpu_s();
  int frames = 0, over = 0;
  double longest_cpu = 0, longest_wall = 0;
  while (app->measure_cursor < units && frames < 100000) {
    const auto f0 = clock_type::now();
    const double c0 = thread_cpu_s();
    frame.start_frame();
    draw();
    ++frames;
    const double cpu_ms = (thread_cpu_s() - c0) * 1e3, wall_ms = since(f0) * 1e3;
    longest_cpu = std::max(longest_cpu, cpu_ms);
    longest_wall = std::max(longest_wall, wall_ms);
    over += cpu_ms > 16.0;
    if (std::getenv("BENCH_FRAMES"))
      std::printf("    frame %d: %.1f ms, CPU %.1f ms, cursor %zu\n", frames, wall_ms, cpu_ms,
                  app->measure_cursor);
    // Between frames, as the window's loop does it (no input comes here).
    tv::measure_joins_before_frame(*app, frame, [&](bool sliced) {
      return sliced && frame.seconds() >= frame.repaint_at();
    });
  }
  const double window_s = since(start);
  const double cpu_s = thread_cpu_s() - cpu0;
  std::printf("  window: %zu measures in %d frames, %.3f s (interface thread CPU %.3f s)\n",
              app->join_measures.size(), frames, window_s, cpu_s);
  std::printf("  frames while measuring: longest CPU %.1f ms (goal: at most 16), %d over 16 ms; "
              "longest wall %.1f ms\n",
              longest_cpu, over, longest_wall);
  std::printf("  window against the batch: %.2f (goal: at most 2); CPU against CPU: %.2f\n",
              window_s / batch_s, cpu_s / batch_cpu_s);
  // What a frame of the joins review costs once everything is measured.
  start = clock_type::now();
  const double c1 = thread_cpu_s();
  for (int i = 0; i < 20; ++i) {
    frame.start_frame();
    draw();
  }
  std::printf("  a frame once measured: %.1f ms (CPU %.1f ms)\n", since(start) * 1e3 / 20,
              (thread_cpu_s() - c1) * 1e3 / 20);
  std::fflush(stdout);
  std::error_code ec;
  fs::remove_all(tmp, ec);
  std::_Exit(0);  // a detached build may still run: no static destructors under it
}
