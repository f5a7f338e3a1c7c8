// Loads the DejaVu Sans UFO (about 6,000 glyphs, extracted from the Debian
// TTF) and prints glyphs per second, beside ufoLib2 reading the same folder
// eagerly in the same run.
//
// usage: bench_ufo_load [UFO]   (without a path, the UFO is extracted first)

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/ufo/ufo_import.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

int main(int argc, char** argv) {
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
  if (!temp.empty()) fs::remove_all(temp);
  return 0;
}
