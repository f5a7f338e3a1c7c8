// The ink engine's union: a typical stroke (100 overlapping nib hulls) and
// the overlapping contours of every glyph of the fonts given as arguments
// (variable fonts keep their overlaps: Karla's or Inter's are good inputs).
// Prints median and worst times; the goal for a stroke is under 1 ms.
//
//   bench_ink [font.ttf …]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour_path.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double pi = 3.14159265358979323846;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
  double median = 0;
  double worst = 0;
  double total = 0;
};

Figures figures(std::vector<double> t) {
  Figures f;
  if (t.empty()) return f;
  std::sort(t.begin(), t.end());
  f.median = t[t.size() / 2];
  f.worst = t.back();
  for (double v : t) f.total += v;
  return f;
}

// The hull of two round nibs of radius r: half a 16-gon round each centre.
tv::Contour nib_hull(tv::Point a, tv::Point b, double r) {
  const double dir = std::atan2(b.y - a.y, b.x - a.x);
  tv::Contour c;
  c.closed = true;
  auto add = [&](tv::Point o, double from) {
    for (int i = 0; i <= 8; ++i) {
      const double t = from + pi * i / 8;
      tv::Node n;
      n.x = o.x + r * std::cos(t);
      n.y = o.y + r * std::sin(t);
      c.nodes.push_back(n);
    }
  };
  add(b, dir - pi / 2);
  add(a, dir + pi / 2);
  return c;
}

// 100 hulls along an S-shaped spine 1000 units long, widths swelling.
std::vector<tv::Contour> stroke(int variant) {
  std::vector<tv::Contour> out;
  tv::Point prev{0, 0};
  for (int k = 1; k <= 100; ++k) {
    const double s = k / 100.0;
    const tv::Point p{1000 * s, 200 * std::sin(2 * pi * s + variant * 0.1)};
    out.push_back(nib_hull(prev, p, 20 + 40 * std::sin(pi * s)));
    prev = p;
  }
  return out;
}

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> times;
  for (int run = 0; run < 200; ++run) {
    std::vector<tv::Contour> pieces = stroke(run);
    const auto start = Clock::now();
    if (!tv::merge_pieces(pieces)) std::printf("stroke %d: union failed\n", run);
    times.push_back(ms_since(start));
  }
  const Figures st = figures(times);
  std::printf("merge_pieces, 100 nib hulls: median %.3f ms, worst %.3f ms (goal under 1 ms)\n", st.median,
              st.worst);

  // The pieces of real strokes of each preset brush, 1000 units of S curve.
  for (const tv::Brush& brush : tv::default_brushes()) {
    tv::Contour s;
    const double xs[] = {0, 0, 600, 600, 0, 0, 600};
    const double ys[] = {0, 300, 200, 500, 500, 800, 800};
    const tv::NodeKind kinds[] = {tv::NodeKind::Move, tv::NodeKind::Off, tv::NodeKind::Off, tv::NodeKind::Curve,
                                  tv::NodeKind::Off, tv::NodeKind::Off, tv::NodeKind::Curve};
    for (int i = 0; i < 7; ++i) {
      tv::Node n;
      n.x = xs[i];
      n.y = ys[i];
      n.kind = kinds[i];
      s.nodes.push_back(n);
    }
    const tv::StrokePieces p = tv::build_stroke_pieces(s, brush);
    std::size_t count = 0;
    for (const tv::PathElement& e : p.pieces.elements) count += e.verb == tv::PathVerb::Move;
    std::vector<double> t;
    for (int run = 0; run < 50; ++run) {
      std::vector<tv::Contour> pieces = tv::contours_from_path(p.pieces);
      const auto start = Clock::now();
      tv::merge_pieces(pieces);
      t.push_back(ms_since(start));
    }
    const Figures f = figures(t);
    std::printf("merge_pieces, \"%s\" stroke (%zu pieces): median %.3f ms, worst %.3f ms\n", brush.name.c_str(),
                count, f.median, f.worst);
  }

  for (int i = 1; i < argc; ++i) {
    auto font = tv::load_compiled_font(read_file(argv[i]));
    if (!font.ok()) {
      std::printf("%s: %s\n", argv[i], font.message().c_str());
      continue;
    }
    std::vector<double> glyph_times;
    std::size_t failures = 0, overlapping = 0;
    for (std::uint32_t g = 0; g < font->glyph_names.size(); ++g) {
      std::vector<tv::Contour> cs = tv::contours_from_path(tv::draw_compiled_glyph(*font, g, {}));
      if (cs.size() < 2) continue;
      ++overlapping;
      const auto start = Clock::now();
      if (!tv::merge_pieces(cs)) ++failures;
      glyph_times.push_back(ms_since(start));
    }
    const Figures f = figures(glyph_times);
    std::printf("%s: merge_pieces of %zu glyphs with two contours or more: median %.3f ms, worst %.3f ms, "
                "total %.1f ms, %zu failed\n",
                argv[i], overlapping, f.median, f.worst, f.total, failures);
  }
  return 0;
}
