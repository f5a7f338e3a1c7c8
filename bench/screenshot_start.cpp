// A screenshot run of a compiled font as a whole process, beside fontTools
// reading the same font and drawing every glyph with a pen
// (bench/fonttools_draw.py), in alternating runs: median wall time and peak
// resident memory of each, and their ratio.
//
// usage: bench_screenshot_start [FONT] [RUNS] [PROGRAM] [OPTION...]
//   (DejaVu Sans, 9 runs and this build's program by default; PROGRAM
//   measures another build of it, "-" this one; each OPTION goes to the
//   program, but --settings=JSON is written as the data folder's settings:
//   --settings='{"context": false}' takes a picture without the context
//   line, which a source then does not build for)

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "whole_process.h"

using bench::median;


int main(int argc, char** argv) {
  const std::string font =
      argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("tv-bench-start-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  // Without a display, as CI takes its pictures; nothing of the user's.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("TARVENEL_CONTROL_NO_RESCUE", "", 1);
  setenv("TARVENEL_CONTROL_DATA", (scratch / "data").c_str(), 1);
  const std::string program = argc > 3 && std::string(argv[3]) != "-"
                                  ? argv[3]
                                  : std::string(TV_BUILD_DIR) + "/control/tarvenel-control";
  std::vector<std::string> ours = {program, font, "--screenshot=" + (scratch / "shot.png").string()};
  for (int i = 4; i < argc; ++i) {
    const std::string option = argv[i];
    if (option.rfind("--settings=", 0) != 0) {
      ours.push_back(option);
      continue;
    }
    std::filesystem::create_directories(scratch / "data");
    std::FILE* f = std::fopen((scratch / "data" / "settings.json").c_str(), "w");
    if (f) {
      std::fputs(option.c_str() + 11, f);
      std::fclose(f);
    }
  }
  const std::vector<std::string> peer = {"/usr/bin/python3",
                                         std::string(TV_BENCH_DIR) + "/fonttools_draw.py", font};
  // fontTools draws compiled fonts only: a source is timed alone.
  const std::string ext = std::filesystem::path(font).extension().string();
  const bool compiled = ext == ".ttf" || ext == ".otf" || ext == ".woff" || ext == ".woff2";
  std::vector<const std::vector<std::string>*> programs = {&ours};
  if (compiled) programs.push_back(&peer);
  std::vector<double> our_s, our_mb, peer_s, peer_mb;
  for (int i = 0; i < runs; ++i) {
    for (const std::vector<std::string>* args : programs) {
      const bench::ProcessRun r = bench::run_process(*args);
      if (r.seconds < 0) {
        std::fprintf(stderr, "failed: %s\n", (*args)[0].c_str());
        std::filesystem::remove_all(scratch);
        return 1;
      }
      (args == &ours ? our_s : peer_s).push_back(r.seconds);
      (args == &ours ? our_mb : peer_mb).push_back(r.peak_mb);
    }
  }
  std::filesystem::remove_all(scratch);
  std::printf("%s, %d alternating runs (medians)\n", font.c_str(), runs);
  std::printf("  screenshot run     %6.3f s  %6.1f MB peak\n", median(our_s), median(our_mb));
  if (!compiled) return 0;
  std::printf("  fontTools draw     %6.3f s  %6.1f MB peak\n", median(peer_s), median(peer_mb));
  std::printf("  ratio              %6.2f x\n", median(our_s) / median(peer_s));
  return 0;
}
