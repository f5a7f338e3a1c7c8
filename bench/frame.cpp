// One whole frame of the window (the per-frame update with every panel,
// the toolkit's render and the OpenGL draw) with a large font open, under
// SDL's offscreen driver. Goal: under 4 ms of CPU per frame at p99 with the
// to-fix list scrolled to its middle, on frames that follow a change (a
// status, a note or a mark applied before each), and on filters that show
// no row or a single one.
//
// bench_frame [font.ttf]: without a font, one of 60,000 glyphs is made with
// tests/tools/make_large_font.py (fontTools) in a temporary folder.
//
// bench_frame --new-pass [font]: the longest frame while a new pass copies
// and opens its previous version, beside what the copy and the opening take
// when made in one go on the interface thread. Without a font, a designspace
// of eight masters and 3,400 glyphs is made (tests/tools/large_family.h).
//
// Figures: the interface thread's CPU time for the update and the toolkit's
// render (what the program computes), and the wall time of the whole frame
// with the OpenGL draw, which Mesa's software renderer adds.

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/app/app.h"
#include "control/app/app_new.h"
#include "control/app/comparison.h"
#include "control/app/passes.h"
#include "control/app/version_work.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/ui/fonts.h"
#include "control/ui/frame.h"
#include "control/ui/palette.h"
#include "control/ui/theme.h"
#include "bench_window.h"
#include "../tests/tools/large_family.h"

namespace {

using bench::BenchContext;
using bench::BenchFrame;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// The scroll area of the glyph list, once a frame has made it.
ImGuiWindow* glyph_list_window() {
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (std::string(w->Name).find("/##glyph-list_") != std::string::npos) return w;
  return nullptr;
}

struct Figures {
  double cpu_median, cpu_p99, wall_median, wall_p99;
};

// `change`, when given, is applied before each frame and timed with it: the
// change itself costs what a key press costs the frame.
Figures run_frames(tv::App& app, BenchFrame& frame, SDL_Window* window, bool middle, int count,
                   const std::function<void(int)>& change = {}) {
  std::vector<double> cpu, wall;
  for (int i = 0; i < count + 20; ++i) {
    if (middle) {
      if (ImGuiWindow* w = glyph_list_window()) ImGui::SetScrollY(w, w->ScrollMax.y / 2);
    }
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_ms();
    if (change) change(i);
    tv::update_frame(app, frame);
    ImGui::Render();
    const double c1 = thread_cpu_ms();
    bench::present_frame(window);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (i >= 20) {  // the first frames fill the caches
      cpu.push_back(c1 - c0);
      wall.push_back(ms);
    }
  }
  return {percentile(cpu, 0.5), percentile(cpu, 0.99), percentile(wall, 0.5), percentile(wall, 0.99)};
}

// Frames drawn while a new pass is made ready, each timed whole.
int new_pass_figures(std::string font, const std::filesystem::path& tmp) {
  if (font.empty()) {
    const auto t0 = std::chrono::steady_clock::now();
    font = tv::large_family::write(tmp / "family", 8, 3400, 160).string();
    std::printf("made %s (8 masters, 3,400 glyphs) in %.0f ms\n", font.c_str(),
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("TARVENEL_CONTROL_DATA", (tmp / "data").c_str(), 1);
  ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
  SDL_Window* window = bench::open_bench_window(1400, 900);
  if (!window) return 1;
  BenchContext context;
  tv::CliOptions options;
  options.font_paths = {font};
  std::unique_ptr<tv::App> app = tv::create_app(context, options);
  if (!app->source) {
    std::printf("%s: not opened (%s)\n", font.c_str(), app->notice.value_or("").c_str());
    return 1;
  }
  std::printf("%s: %zu rows, %zu masters\n", font.c_str(), app->source->rows.size(), app->source->masters.size());
  BenchFrame frame(window);
  run_frames(*app, frame, window, false, 0);
  for (std::size_t row = 0; row < app->source->rows.size(); row += 3)
    tv::set_entry(*app, row, std::string(tv::kStatusFix), std::string("note"));

  // As it was: the copy and its opening in one go on the interface thread.
  const auto inline0 = std::chrono::steady_clock::now();
  const std::vector<std::string> copies = tv::snapshot_source(app->source->paths, app->document_key, 99);
  const auto copied = std::chrono::steady_clock::now();
  auto opened = tv::open_font_session(std::vector<std::filesystem::path>(copies.begin(), copies.end()), false);
  const auto inline1 = std::chrono::steady_clock::now();
  std::printf("  in one go on the interface thread: copy %.0f ms, opening %.0f ms (%s)\n",
              std::chrono::duration<double, std::milli>(copied - inline0).count(),
              std::chrono::duration<double, std::milli>(inline1 - copied).count(), opened.ok() ? "opened" : "failed");

  const auto t0 = std::chrono::steady_clock::now();
  double longest_cpu = 0, longest_wall = 0;
  int frames = 0;
  tv::new_pass(*app);
  while (app->version_job || app->changed_rows_stale || frames == 0) {
    const auto f0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_ms();
    tv::update_frame(*app, frame);
    ImGui::Render();
    const double c1 = thread_cpu_ms();
    bench::present_frame(window);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - f0).count();
    if (c1 - c0 > 16.0 && std::getenv("TARVENEL_PROFILE"))
      std::printf("  frame %d: %.1f ms of CPU%s\n", frames, c1 - c0, app->version_job ? "" : " (the pass made)");
    longest_cpu = std::max(longest_cpu, c1 - c0);
    longest_wall = std::max(longest_wall, wall);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("  new pass in the background: ready in %.0f ms over %d frames; longest frame %.1f ms of CPU, "
              "%.1f ms whole; pass %zu, previous version %s\n",
              total, frames, longest_cpu, longest_wall, app->review.current + 1,
              app->compare_source ? "open" : ("not open: " + app->compare_error).c_str());
  // Pass 3 from pass 2: the comparison with pass 2's copy is let go too.
  for (std::size_t p = 0; p < app->list.size(); p += 2)
    tv::set_entry(*app, app->list[p], std::string(tv::kStatusFix), std::string("note"));
  const auto t1 = std::chrono::steady_clock::now();
  longest_cpu = 0;
  frames = 0;
  tv::new_pass(*app);
  while (app->version_job || app->changed_rows_stale || frames == 0) {
    const double c0 = thread_cpu_ms();
    tv::update_frame(*app, frame);
    ImGui::Render();
    const double spent = thread_cpu_ms() - c0;
    if (spent > 16.0 && std::getenv("TARVENEL_PROFILE"))
      std::printf("  frame %d: %.1f ms of CPU%s\n", frames, spent, app->version_job ? "" : " (the pass made)");
    longest_cpu = std::max(longest_cpu, spent);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::printf("  pass 3 after pass 2: ready in %.0f ms over %d frames; longest frame %.1f ms of CPU\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count(), frames,
              longest_cpu);
  std::printf("  goal: every frame under 16 ms while the pass is made ready\n");
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path tmp =
      std::filesystem::temp_directory_path() / ("tv-bench-frame-" + std::to_string(::getpid()));
  std::filesystem::create_directories(tmp);
  if (argc > 1 && std::string(argv[1]) == "--new-pass") {
    const int status = new_pass_figures(argc > 2 ? argv[2] : "", tmp);
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
    std::_Exit(status);
  }
  std::string font = argc > 1 ? argv[1] : "";
  if (font.empty()) {
    font = (tmp / "large.ttf").string();
    const std::string cmd = std::string(TV_TOOLS) + "/make_large_font.py " + font + " 60000";
    if (std::system(cmd.c_str()) != 0) {
      std::printf("could not make the large font (needs /usr/bin/python3 with fontTools)\n");
      return 1;
    }
  }
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ::setenv("TARVENEL_CONTROL_DATA", (tmp / "data").c_str(), 1);
  ::setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
  SDL_Window* window = bench::open_bench_window(1400, 900);
  if (!window) return 1;

  BenchContext context;
  tv::CliOptions options;
  options.font_paths = {font};
  const auto open0 = std::chrono::steady_clock::now();
  std::unique_ptr<tv::App> app = tv::create_app(context, options);
  const double open_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - open0).count();
  if (!app->source) {
    std::printf("%s: not opened (%s)\n", font.c_str(), app->notice.value_or("").c_str());
    return 1;
  }
  std::printf("%s: %zu rows, opened in %.0f ms; window 1400 x 900\n", font.c_str(),
              app->source->rows.size(), open_ms);
  BenchFrame frame(window);
  const int n = 300;
  auto report = [](const char* what, const Figures& f) {
    std::printf("  %-46s CPU median %.2f ms, p99 %.2f ms; whole frame median %.2f ms, p99 %.2f ms\n",
                what, f.cpu_median, f.cpu_p99, f.wall_median, f.wall_p99);
  };
  app->list_tab = tv::ListTab::Fix;
  // The first character of each new script in a note, as typed into the
  // box: the frame that types it, then the one the window builds the atlas
  // for (its new glyphs and their texture), both timed.
  {
    for (int i = 0; i < 20; ++i) {
      tv::update_frame(*app, frame);
      ImGui::Render();
    }
    const std::pair<const char*, const char*> scripts[] = {
        {"CJK", "\u5B57"},  {"Devanagari", "\u0915"}, {"Thai", "\u0E01"},
        {"Arabic", "\u0628"}, {"Greek", "\u03BB"},  {"a second CJK", "\u6C34"},
    };
    std::string note;
    double worst = 0;
    for (const auto& [what, text] : scripts) {
      note += std::string(" ") + text;
      double typed_ms = 0, built_ms = 0, install_ms = 0, upload_ms = 0;
      bool whole = false;
      for (int k = 0; k < 2; ++k) {
        const double c0 = thread_cpu_ms();
        if (k == 0) {
          app->note_text = note;
          tv::apply_note(*app);
        }
        // As the window does before a frame that draws a new character.
        if (tv::ui_fonts_out_of_date()) {
          const std::size_t builds = tv::ui_atlas_builds();
          const double i0 = thread_cpu_ms();
          tv::install_ui_fonts();
          ImGui::GetIO().Fonts->ClearInputData();
          const double i1 = thread_cpu_ms();
          ImGui_ImplOpenGL3_DestroyFontsTexture();
          ImGui_ImplOpenGL3_CreateFontsTexture();
          install_ms = i1 - i0;
          whole = tv::ui_atlas_builds() != builds;
          upload_ms = thread_cpu_ms() - i1;
        }
        tv::update_frame(*app, frame);
        ImGui::Render();
        (k == 0 ? typed_ms : built_ms) = thread_cpu_ms() - c0;
      }
      worst = std::max({worst, typed_ms, built_ms});
      std::printf("  first %-12s character in a note: typed frame %.1f ms CPU, next frame %.1f ms CPU"
                  " (atlas %.1f ms%s, its texture %.1f ms)\n",
                  what, typed_ms, built_ms, install_ms, whole ? " built whole" : "", upload_ms);
    }
    std::printf("  goal: the frame of a new script's first character under 50 ms of CPU (worst %.1f ms)\n", worst);
    app->note_text.clear();
    tv::set_entry(*app, app->list[app->position], std::nullopt, std::nullopt);
  }
  report("fresh review, nothing to fix", run_frames(*app, frame, window, false, n));
  for (std::size_t row = 0; row < app->source->rows.size(); ++row)
    tv::set_entry(*app, row, std::string(tv::kStatusFix), std::string("note"));
  app->position = app->list.size() / 2;
  report("every row to fix, list scrolled to the middle", run_frames(*app, frame, window, true, n));
  app->list_tab = tv::ListTab::Groups;
  report("every row to fix, Groups page", run_frames(*app, frame, window, false, n));
  app->side_tab = tv::SideTab::Font;
  report("every row to fix, Groups and Font pages", run_frames(*app, frame, window, false, n));

  // Frames after a change, every row to fix, the list at its middle.
  app->side_tab = tv::SideTab::Review;
  app->list_tab = tv::ListTab::Fix;
  const std::size_t rows = app->source->rows.size();
  auto row_at = [&](int i) { return app->list[(app->list.size() / 2 + static_cast<std::size_t>(i) * 7919) % app->list.size()]; };
  report("a status changed before each frame", run_frames(*app, frame, window, true, n, [&](int i) {
           tv::set_entry(*app, row_at(i), std::string(i % 2 ? tv::kStatusOk : tv::kStatusFix), std::nullopt);
         }));
  report("a note changed before each frame", run_frames(*app, frame, window, true, n, [&](int i) {
           tv::set_entry(*app, row_at(i), std::string(tv::kStatusFix), "note " + std::to_string(i));
         }));
  report("a mark added before each frame", run_frames(*app, frame, window, true, n, [&](int i) {
           tv::add_mark(*app, row_at(i), std::string(), 100.0 + i, 200.0);
         }));
  // Filters that show nothing, and a single row.
  for (std::size_t row = 0; row < rows; ++row)
    tv::set_entry(*app, row, std::string(tv::kStatusFix), std::string("note"));
  app->status_filter = tv::ReviewFilter::Ok;
  report("every row to fix, filter Approved (none shown)", run_frames(*app, frame, window, false, n));
  tv::set_entry(*app, app->list[app->list.size() / 2], std::string(tv::kStatusOk), std::nullopt);
  report("filter Approved, one row shown", run_frames(*app, frame, window, false, n));
  std::printf("  rows shown by the filter: %zu\n", tv::shown_row_count(*app));
  app->status_filter = tv::ReviewFilter::All;
  std::printf("  goal: under 4 ms of CPU per frame at p99 (the middle of the list, the changes, the filters)\n");
  std::fflush(stdout);
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);
  std::_Exit(0);  // a detached build may still run: no static destructors under it
}
