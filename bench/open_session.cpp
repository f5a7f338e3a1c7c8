// Opens DejaVu Sans (about 6,000 glyphs) as a review session, then a
// two-master designspace extracted from DejaVu Sans and Sans Bold, and
// prints the time to a session with its rows built and to the outlines of
// every row at every master; the designspace opening is compared with
// loading its two UFOs alone.
//
// usage: bench_open_session PATH ...   (any font files or sources: each is
//        opened as a session and timed the same way)
//        bench_open_session [FOLDER]   (a folder made by
//        tests/core/ufo/make_real_sources.py --dejavu-only; made when absent)

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "control/source/outlines.h"
#include "control/source/session.h"
#include "core/ufo/ufo_import.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

// Best of `runs`, in seconds.
double best_of(int runs, const std::function<void()>& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = clock_type::now();
    work();
    best = std::min(best, std::chrono::duration<double>(clock_type::now() - start).count());
  }
  return best;
}

bool measure(const char* label, const fs::path& path, double* open_seconds) {
  std::size_t rows = 0, masters = 0, elements = 0;
  bool failed = false;
  const double open = best_of(5, [&] {
    if (failed) return;
    tv::Result<tv::FontSession> s = tv::open_font_session({path}, false);
    if (!s.ok()) {
      std::fprintf(stderr, "%s: %s\n", label, s.message().c_str());
      failed = true;
      return;
    }
    rows = s->rows.size();
    masters = s->masters.size();
  });
  if (failed) return false;
  tv::Result<tv::FontSession> s = tv::open_font_session({path}, false);
  const double outlines = best_of(3, [&] {
    elements = 0;
    for (std::size_t m = 0; m < s->masters.size(); ++m)
      for (const tv::SessionItem& row : s->rows)
        if (auto o = tv::glyph_outline(*s, row.name, m)) elements += o->elements.size();
  });
  std::printf("%s: %zu rows, %zu masters: ready in %.1f ms; outlines of all rows at all masters "
              "in %.1f ms (%zu elements)\n",
              label, rows, masters, open * 1e3, outlines * 1e3, elements);
  if (open_seconds) *open_seconds = open;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  fs::path temp;
  if (argc > 1 && !fs::exists(fs::path(argv[1]) / "DejaVu.designspace")) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed += !measure(argv[i], argv[i], nullptr);
    return failed ? 1 : 0;
  }
  if (argc > 1) {
    folder = argv[1];
  } else {
    std::string pattern = (fs::temp_directory_path() / "tv-bench-session-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    temp = folder = pattern;
    const fs::path script = fs::path(TV_TOOLS).parent_path() / "core" / "ufo" / "make_real_sources.py";
    const std::string command =
        "/usr/bin/python3 '" + script.string() + "' '" + folder.string() + "' --dejavu-only > /dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "extraction failed: %s\n", command.c_str());
      return 1;
    }
  }

  if (!measure("DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr)) return 1;
  double designspace = 0;
  if (!measure("DejaVu.designspace", folder / "DejaVu.designspace", &designspace)) return 1;
  const double ufos = best_of(5, [&] {
    tv::load_ufo(folder / "DejaVuSans.ufo");
    tv::load_ufo(folder / "DejaVuSans-Bold.ufo");
  });
  std::printf("its two UFOs loaded alone: %.1f ms; session / UFO loads: %.2fx (goal: under 3x)\n",
              ufos * 1e3, designspace / ufos);
  if (!temp.empty()) fs::remove_all(temp);
  return 0;
}
