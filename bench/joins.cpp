// Measures how letters join over every pair of each font given: the pairs
// are composed first (shaping and outlines are not timed), then
// analyze_join runs on each pair at the first master, three times, keeping
// each pair's best time. Prints the pair count, the median and the 99th
// percentile and the worst time per pair, and which pair is the worst; the
// interface measures within 12 ms of each frame, so the worst pair should
// stay under 4 ms.
//
// usage: bench_joins [FONT...]   (default: Lobster Two Regular and Amiri)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "control/links/join_measure.h"
#include "control/source/pair_rows.h"
#include "control/source/session.h"
#include "control/source/shaping.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

bool bench_font(const std::string& path) {
  tv::Result<tv::FontSession> r = tv::open_font_session({fs::path(path)}, false);
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), r.message().c_str());
    return false;
  }
  tv::FontSession s = std::move(r).value();
  tv::set_pairs_mode(s, true);
  struct Sample {
    std::string name;
    tv::PairOutlines outlines;
    double ms = 1e9;
  };
  std::vector<Sample> samples;
  for (std::size_t row = 0; row < s.rows.size(); ++row) {
    std::optional<tv::PairOutlines> o = tv::pair_outlines(s, row, 0);
    if (o && !o->ligature) samples.push_back({s.rows[row].name, std::move(*o)});
  }
  if (samples.empty()) {
    std::printf("%s: no pair to measure\n", path.c_str());
    return true;
  }
  std::size_t with_gap = 0, with_hits = 0, with_knot = 0;
  const auto all_start = clock_type::now();
  for (int run = 0; run < 3; ++run) {
    for (Sample& sample : samples) {
      const auto start = clock_type::now();
      const tv::JoinMeasure m =
          tv::analyze_join(sample.outlines.first, sample.outlines.second, s.units_per_em);
      const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
      sample.ms = std::min(sample.ms, ms);
      if (run == 0) {
        with_gap += m.gap.has_value();
        with_hits += !m.hits.empty();
        with_knot += m.knot.has_value();
      }
    }
  }
  const double all = std::chrono::duration<double>(clock_type::now() - all_start).count() / 3;
  std::vector<double> times;
  for (const Sample& sample : samples) times.push_back(sample.ms);
  std::sort(times.begin(), times.end());
  const auto worst = std::max_element(samples.begin(), samples.end(),
                                      [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
  std::printf("%s\n  %zu pairs (%zu with a gap, %zu crossing, %zu with a knot), %.3f s in all\n",
              fs::path(path).filename().c_str(), samples.size(), with_gap, with_hits, with_knot, all);
  std::printf("  per pair: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms (%s)\n",
              times[times.size() / 2], times[times.size() * 99 / 100], worst->ms,
              worst->name.c_str());
  std::printf("  worst against the 4 ms goal: %.2f\n", worst->ms / 4.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> fonts(argv + 1, argv + argc);
  if (fonts.empty())
    fonts = {"/usr/share/fonts/opentype/lobstertwo/LobsterTwo-Regular.otf",
             "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf"};
  bool ok = true;
  for (const std::string& f : fonts) ok = bench_font(f) && ok;
  return ok ? 0 : 1;
}
