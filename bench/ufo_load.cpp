// Loads the DejaVu Sans UFO (about 6,000 glyphs, extracted from the Debian
// TTF) and prints glyphs per second, beside ufoLib2 reading the same folder
// eagerly in the same run.
//
// Then both as whole processes, as a user runs them (start, open and a walk
// over every point), in alternating runs.
//
// The per-glyph cost shows in the ratio at different sizes: a few hundred
// glyphs are mostly process start, thousands mostly file reads and parsing.
//
// usage: bench_ufo_load [UFO]   (without a path, the UFO is extracted first)
//        bench_ufo_load --open-once UFO   (one open and walk: the process timed)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ufo/ufo_import.h"
#include "whole_process.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

using bench::median;

namespace {

// Every point of every layer, as a reader of the font would visit them.
std::size_t count_points(const tv::Font& font) {
  std::size_t n = 0;
  for (const tv::Glyph& g : font.glyphs)
    for (const auto& [id, layer] : g.layers)
      for (const tv::Contour& c : layer.contours) n += c.nodes.size();
  return n;
}

// Wall time of one run of `args`, its output discarded; negative on failure.
double run_process(const std::vector<std::string>& args) {
  return bench::run_process(args, true).seconds;
}

void whole_processes(const fs::path& ufo, std::size_t glyphs) {
  const std::vector<std::string> ours = {"/proc/self/exe", "--open-once", ufo.string()};
  const std::vector<std::string> theirs = {
      "/usr/bin/python3", "-c",
      "import sys, ufoLib2\n"
      "f = ufoLib2.Font.open(sys.argv[1], lazy=False)\n"
      "n = 0\n"
      "for layer in f.layers:\n"
      "    for g in layer:\n"
      "        for c in g:\n"
      "            for p in c: n += 1\n"
      "print(n)",
      ufo.string()};
  const std::vector<std::string> empty = {"/bin/true"};
  std::vector<double> a, b, floor;
  for (int i = 0; i < 7; ++i) {
    const double x = run_process(ours), y = run_process(theirs), z = run_process(empty);
    if (x < 0 || y < 0 || z < 0) {
      std::printf("whole processes: a run failed\n");
      return;
    }
    a.push_back(x);
    b.push_back(y);
    floor.push_back(z);
  }
  std::printf("whole process, %zu glyphs, median of 7 alternating runs: ours %.1f ms, ufoLib2 "
              "%.1f ms (open + every point): %.3fx; /bin/true %.1f ms\n",
              glyphs, median(a) * 1e3, median(b) * 1e3, median(a) / median(b), median(floor) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--open-once") {
    tv::Result<tv::Font> font = tv::load_ufo(argv[2]);
    if (!font) {
      std::fprintf(stderr, "%s\n", font.message().c_str());
      return 1;
    }
    std::printf("%zu points\n", count_points(*font));
    return 0;
  }
  fs::path ufo;
  fs::path temp;
  if (argc > 1) {
    ufo = argv[1];
  } else {
    std::string pattern = (fs::temp_directory_path() / "tv-bench-ufo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    temp = pattern;
    fs::path script = fs::path(TV_TOOLS).parent_path() / "core" / "ufo" / "make_real_sources.py";
    std::string command = "/usr/bin/python3 '" + script.string() + "' '" + temp.string() +
                          "' --dejavu-only > /dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "extraction failed: %s\n", command.c_str());
      return 1;
    }
    ufo = temp / "DejaVuSans.ufo";
  }

  const int runs = 5;
  double best = 1e9;
  std::size_t glyphs = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = clock_type::now();
    tv::Result<tv::Font> font = tv::load_ufo(ufo);
    double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    if (!font) {
      std::fprintf(stderr, "%s\n", font.message().c_str());
      return 1;
    }
    glyphs = font->glyphs.size();
    if (seconds < best) best = seconds;
  }
  std::printf("load_ufo: %zu glyphs in %.1f ms (best of %d): %.0f glyphs/s\n", glyphs, best * 1e3,
              runs, glyphs / best);

  // ufoLib2 timed inside Python, so that interpreter start and imports do
  // not count against it.
  std::string python =
      "/usr/bin/python3 -c \"import sys, time, ufoLib2\n"
      "best = 1e9\n"
      "for _ in range(3):\n"
      "    t = time.perf_counter(); f = ufoLib2.Font.open(sys.argv[1], lazy=False)\n"
      "    best = min(best, time.perf_counter() - t)\n"
      "print(best)\" '" + ufo.string() + "'";
  double py = -1;
  if (FILE* p = popen(python.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &py) != 1) py = -1;
    pclose(p);
  }
  if (py > 0) {
    std::printf("ufoLib2 (lazy=False): %.1f ms (best of 3): %.0f glyphs/s\n", py * 1e3, glyphs / py);
    std::printf("ratio: %.1fx\n", py / best);
  } else {
    std::printf("ufoLib2: not measured\n");
  }
  whole_processes(ufo, glyphs);
  if (!temp.empty()) fs::remove_all(temp);
  return 0;
}
