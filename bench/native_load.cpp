// Native load speed: the full typed load of a large .tarvenel file against a
// plain DOM parse of the same bytes with RapidJSON, on the same run.
//
//   bench_native_load [FILE.tarvenel]
//
// Without a file, DejaVu Sans is converted with six masters (tens of MB)
// into a temporary folder first. The goal is a typed load within 2x of the
// DOM parse.

#include <rapidjson/document.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/native/reader.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best time of `runs` calls; what a call returns is freed outside the timing,
// so that only the reading is measured.
template <class F>
double best_of(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    auto kept = f();
    best = std::min(best, seconds_since(t0));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path path;
  std::filesystem::path temp_dir;
  if (argc > 1) {
    path = argv[1];
  } else {
    char tmpl[] = "/tmp/tv-bench-native-XXXXXX";
    temp_dir = ::mkdtemp(tmpl);
    path = temp_dir / "DejaVuSans-6masters.tarvenel";
    std::string cmd = std::string("/usr/bin/python3 ") + TV_TOOLS +
                      "/make_native_font.py /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " +
                      path.string() + " --masters 6";
    std::printf("generating %s\n", path.c_str());
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "the converter failed\n");
      return 1;
    }
  }

  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("%s: %.1f MB\n", path.c_str(), mb);

  const int runs = 7;
  std::size_t glyphs = 0;
  bool ok = true;
  double typed = best_of(runs, [&] {
    tv::Result<tv::Font> r = tv::parse_font_text(text);
    ok = ok && r.ok();
    if (r.ok()) glyphs = r->glyphs.size();
    return r;
  });
  double file = best_of(runs, [&] {
    tv::Result<tv::Font> r = tv::load_font_file(path);
    ok = ok && r.ok();
    return r;
  });
  bool dom_ok = true;
  double dom = best_of(runs, [&] {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse(text.data(), text.size());
    dom_ok = dom_ok && !d->HasParseError();
    return d;
  });
  double dom_exact = best_of(runs, [&] {
    auto d = std::make_unique<rapidjson::Document>();
    d->Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    dom_ok = dom_ok && !d->HasParseError();
    return d;
  });

  if (!temp_dir.empty()) std::filesystem::remove_all(temp_dir);
  if (!ok || !dom_ok) {
    std::fprintf(stderr, "a parse failed\n");
    return 1;
  }
  std::printf("glyphs: %zu (best of %d runs)\n", glyphs, runs);
  std::printf("parse_font_text (typed):         %7.1f MB/s  %6.1f ms\n", mb / typed, typed * 1e3);
  std::printf("load_font_file (read + typed):   %7.1f MB/s  %6.1f ms\n", mb / file, file * 1e3);
  std::printf("RapidJSON DOM:                   %7.1f MB/s  %6.1f ms\n", mb / dom, dom * 1e3);
  std::printf("RapidJSON DOM, full precision:   %7.1f MB/s  %6.1f ms\n", mb / dom_exact,
              dom_exact * 1e3);
  std::printf("ratio typed / DOM: %.2f (goal: at most 2)\n", typed / dom);
  std::printf("ratio typed / DOM full precision: %.2f\n", typed / dom_exact);
  std::printf("ratio load_font_file / parse_font_text: %.2f (goal: at most 1.2)\n", file / typed);
  return 0;
}
