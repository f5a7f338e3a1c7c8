// The ink engine's union: a typical stroke (100 overlapping nib hulls) and
// the overlapping contours of every glyph of the compiled fonts given as
// arguments (variable fonts keep their overlaps: Karla's or Inter's are good
// inputs). Prints median and worst times; the goal for a stroke is under 1 ms.
//
// Then the inking of every inked layer of a font of 40 glyphs and 120
// strokes made here (and of the .tarvenel sources given), cold (stroke cache
// emptied before each glyph) and warm (served from the cache), for display
// and for the build. Goals: under 5 ms a glyph cold, under 0.1 ms warm, so
// that reloading an inked font stays interactive. The cold goals are per
// core: the CPU time of every thread of the process for a glyph, median and
// mean, under 5 ms, which is what inking it takes on one core whatever the
// threads; the time taken is printed beside it (run under `taskset -c 7`
// to ink on one core, where the two agree). Then the canvas's picture of
// each glyph as a font of two masters draws it, cold at every frame.
//
// First, the goal table: every preset brush on every ordinary spine, inked
// for display with a cold cache, against the exact sweep of the nib: nodes
// (at most twice a designer's), curves, arcs a ring of a circle (4), distance
// to the sweep (at most half the accuracy and 2 units, and where it is
// reached), the worst turn at a smooth node (0.5°) and the time (5 ms);
// then strokes drawn together (melted junctions, the sample's "n"), one
// tapered stroke melted at every 10° and an X melted at other angles, for
// display and for the build.
//
//   bench_ink [font.ttf | source.tarvenel …]
//
// Then cut ends: their goal rows, and a seeded random table of strokes with
// cuts (BENCH_INK_RANDOM_CUTS strokes a preset, 100 by default) counting
// empty, half-lost, past-cut and refused glyphs.
//
// BENCH_INK_NO_TABLE skips the goal tables; BENCH_INK_DISPLAY_ONLY and
// BENCH_INK_BUILD_ONLY run the cold display or build case alone;
// BENCH_INK_TAPS_ONLY the rows of short taps, pressure curves, tablet jitter
// and long straight sides, their random table and that of straight strokes
// whose pressure each master sets freely (and of such strokes with a curve
// among their lines), alone (BENCH_INK_VERBOSE prints
// each random tap, ramp or such stroke that misses a goal); BENCH_INK_CUTS_ONLY
// the cut rows and their random table alone (BENCH_INK_CUTS_LIST prints
// every stroke of it that misses, marking where the outline's edge lies
// inside the ink, a hole or a side short of the sweep, apart from ink drawn
// out; BENCH_INK_CUTS_ROUND draws every end of
// that table round, to tell the faults of the sides from those of the cuts).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/parallel.h"
#include "core/compiled/compiled_font.h"
#include "core/fontbuild/build.h"
#include "core/fontbuild/interpolation.h"
#include "core/fontbuild/ufo_export.h"
#include "core/geom/bezier.h"
#include "core/geom/winding.h"
#include "core/ink/ink.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour_path.h"
#include "core/native/reader.h"
#include "exact_sweep.h"
#include "ink_measures.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double pi = 3.14159265358979323846;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The random tables' numbers: a linear congruential sequence of their own
// seed, so that each table draws the same strokes on every machine.
struct SeededUniform {
  std::uint32_t seed;
  double operator()(double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * (static_cast<double>(seed >> 8) / static_cast<double>(1u << 24));
  }
};

// The CPU time of every thread of the process, in ms.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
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

tv::Node node(double x, double y, tv::NodeKind k, std::optional<double> w = {}) {
  tv::Node n;
  n.x = x;
  n.y = y;
  n.kind = k;
  n.w = w;
  return n;
}

// 40 glyphs of three strokes each (a bowl, a stem, a hook), every glyph
// with its own numbers and one of the six preset brushes, so that no two
// strokes share a key.
std::vector<tv::Layer> made_inked_layers() {
  using K = tv::NodeKind;
  const std::vector<tv::Brush> brushes = tv::default_brushes();
  std::vector<tv::Layer> out;
  for (int i = 0; i < 40; ++i) {
    const double d = i * 3.0;
    tv::Layer l;
    l.width = 600;
    l.ink = brushes[static_cast<std::size_t>(i) % brushes.size()];
    tv::Contour bowl, stem, hook;
    bowl.nodes = {node(300, 50 + d, K::Move, 0.6), node(500, 50, K::Off), node(520 + d, 450, K::Off),
                  node(300, 480, K::Curve, 1.0), node(120, 500 - d, K::Off), node(80, 60, K::Off),
                  node(300 - d, 40, K::Curve, 0.7)};
    stem.nodes = {node(520 + d / 3, 700, K::Move, 1.0), node(520, 40 + d, K::Line, 0.8)};
    hook.nodes = {node(520, 40 + d, K::Move), node(540, -100, K::Off), node(400 + d, -200, K::Off),
                  node(220, -150, K::Curve, 0.4)};
    l.contours = {bowl, stem, hook};
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<tv::Layer> inked_layers_of(const tv::Font& font) {
  std::vector<tv::Layer> out;
  for (const tv::Glyph& g : font.glyphs) {
    for (const auto& [key, layer] : g.layers) {
      if (layer.ink) out.push_back(layer);
    }
  }
  return out;
}

std::size_t stroke_count(const std::vector<tv::Layer>& layers) {
  std::size_t n = 0;
  for (const tv::Layer& l : layers) {
    for (const tv::Contour& c : l.contours) n += !c.closed;
  }
  return n;
}

// `goal` 0: the times alone, judged elsewhere.
void print_line(const char* what, const std::vector<double>& t, double goal) {
  const Figures f = figures(t);
  const double mean = t.empty() ? 0 : f.total / t.size();
  std::printf("  %-22s median %8.3f ms, mean %8.3f ms, worst %8.3f ms, total %9.1f ms", what, f.median, mean,
              f.worst, f.total);
  if (goal > 0.0) {
    std::printf("  (goal under %g ms: %s)", goal, f.worst < goal ? "met" : mean < goal ? "met on average" : "missed");
  }
  std::printf("\n");
}

// A cold goal, held per core: the CPU time of all threads a glyph, median
// and mean.
void print_per_core(const char* what, const std::vector<double>& cpu, double goal) {
  const Figures f = figures(cpu);
  const double mean = cpu.empty() ? 0 : f.total / cpu.size();
  const bool met = f.median < goal && mean < goal;
  std::printf("  %-22s median %8.3f ms, mean %8.3f ms of CPU a glyph, all threads  (goal on one core, median and "
              "mean under %g ms: %s)\n",
              what, f.median, mean, goal, met ? "met" : "missed");
}

// Per glyph: cold for display (cache emptied first), warm for display (the
// same again), cold for the build (`ink_layer`).
void bench_inking(std::string_view name, const std::vector<tv::Layer>& layers, bool per_glyph) {
  std::printf("%.*s: inking %zu inked layers, %zu strokes\n", static_cast<int>(name.size()), name.data(),
              layers.size(), stroke_count(layers));
  std::vector<double> cold, warm, build, cold_cpu, build_cpu;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    tv::stroke_cache_clear();
    auto start = Clock::now();
    double cpu = cpu_ms();
    const tv::Layer shown = tv::ink_layer_full(layers[i], false);
    cold.push_back(ms_since(start));
    cold_cpu.push_back(cpu_ms() - cpu);
    start = Clock::now();
    const tv::Layer again = tv::ink_layer_full(layers[i], false);
    warm.push_back(ms_since(start));
    if (again != shown) std::printf("  layer %zu: the warm result differs\n", i);
    tv::stroke_cache_clear();
    start = Clock::now();
    cpu = cpu_ms();
    const tv::Layer built = tv::ink_layer(layers[i]);
    build.push_back(ms_since(start));
    build_cpu.push_back(cpu_ms() - cpu);
    if (per_glyph) {
      std::printf("  layer %2zu: %zu strokes → %zu contours; display cold %7.3f ms, warm %6.3f ms; build %7.3f ms\n",
                  i, stroke_count({layers[i]}), shown.contours.size(), cold.back(), warm.back(), build.back());
    }
  }
  const std::size_t cores = tv::usable_cores();
  std::printf("  cold goals per core (the CPU time of all threads; this run may use %zu core%s), then the time taken:\n",
              cores, cores == 1 ? "" : "s");
  print_per_core("display, cold, CPU:", cold_cpu, 5.0);
  print_per_core("build, cold, CPU:", build_cpu, 5.0);
  print_line("display, cold, taken:", cold, 0.0);
  print_line("build, cold, taken:", build, 0.0);
  print_line("display, warm cache:", warm, 0.1);

  // The canvas of a font of two masters draws the plain expansion of the
  // shown master at every frame, cut where both masters cut: no cache.
  std::vector<double> masters;
  for (const tv::Layer& l : layers) {
    tv::Glyph g;
    g.layers["a"] = l;
    tv::Layer other = l;
    for (tv::Contour& c : other.contours) {
      for (tv::Node& n : c.nodes) n.x += 7.0;
    }
    g.layers["b"] = std::move(other);
    const auto start = Clock::now();
    const tv::ShownInk shown = tv::ink_layer_shown(g.layers["a"], &g, 2);
    masters.push_back(ms_since(start));
  }
  print_line("display, two masters:", masters, 5.0);
}

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One master of a font of several masters as the build writes it, against
// the exact sweep of its nib: the figures every two-master row judges.
struct MasterFigures {
  tv::test::OutlineFigures f;
  double off = 0.0, limit = 0.0, ms = 0.0;
  tv::Point where{};
  int allowed = 0;
};

MasterFigures measure_master(const tv::Glyph& g, const tv::Layer& layer, const tv::test::Spine& sp) {
  MasterFigures m;
  const auto start = Clock::now();
  const tv::Layer got = tv::ink_layer_for_font(g, layer, 2);
  m.ms = ms_since(start);
  m.f = tv::test::measure_outline(got.contours);
  m.off = tv::test::hausdorff_of_fill_to_ink(got.contours, tv::test::exact_layer_ink(layer, 0.5), &m.where);
  m.limit = std::min(tv::test::accuracy_of(*layer.ink) / 2.0, 2.0);
  m.allowed = 2 * sp.designer_nodes(*layer.ink);
  return m;
}

}  // namespace

namespace {

// Strokes at the edges of what a brush is given, against the exact sweep:
// widths of a unit or less (filling within a quarter of the sweep's area),
// cuts that lean towards each other, and strokes of more samples than the
// spine keeps (reaching their last node).
void edge_rows(int& met, int& rows) {
  using tv::NodeKind;
  using tv::test::node;
  auto row = [&](const char* what, const char* path, const tv::Layer& given, const std::vector<tv::Contour>& got,
                 double area_share) {
    // A font of two masters draws every nib round and without taper: the
    // sweep of that nib is its reference.
    tv::Layer layer = given;
    if (std::string_view(path) == "two masters") {
      layer.ink->nib = tv::Nib::Round;
      layer.ink->taper = 0.0;
    }
    const tv::test::ExactInk ink = tv::test::exact_layer_ink(layer, 0.25);
    tv::Point where{};
    const double off = tv::test::hausdorff_of_fill_to_ink(got, ink, &where);
    const double swept = tv::test::ink_area(ink);
    const double filled = tv::test::fill_area(got, ink);
    const double limit = std::max(std::min(tv::test::accuracy_of(*layer.ink) / 2.0, 2.0), 1.5);
    const bool ok = !got.empty() && off <= limit && std::abs(filled - swept) <= area_share * swept;
    met += ok;
    ++rows;
    std::printf("  %-34s %-11s area %8.1f of %8.1f (±%2.0f %%)  off %6.2f (≤ %4.2f)  %s  (farthest at %.0f, %.0f)\n",
                what, path, filled, swept, 100.0 * area_share, off, limit, ok ? "met" : "missed", where.x, where.y);
  };
  auto every_path = [&](const char* what, const tv::Layer& layer, double area_share, bool two_masters) {
    tv::Glyph g;
    g.name = "x";
    g.layers["a"] = layer;
    g.layers["b"] = layer;
    tv::stroke_cache_clear();
    row(what, "display", layer, tv::ink_layer_full(layer, false).contours, area_share);
    row(what, "one master", layer, tv::ink_layer(layer).contours, area_share);
    if (two_masters) row(what, "two masters", layer, tv::ink_layer_for_font(g, g.layers.at("a"), 2).contours, area_share);
  };
  const std::pair<const char*, std::vector<tv::Contour>> thin[] = {
      {"dot", {tv::test::open_contour({node(300, 300, NodeKind::Move)})}},
      {"diagonal", {tv::test::line_stroke(100, 100, 400, 350)}},
      {"line crossing an S", {tv::test::s_stroke(), tv::test::line_stroke(40, 250, 460, 450)}},
      {"S", {tv::test::s_stroke()}},
  };
  for (double width : {0.5, 1.0, 0.0, -5.0}) {
    for (const auto& [name, strokes] : thin) {
      tv::Brush b = tv::default_brushes()[0];
      b.min = b.max = width;
      char what[64];
      std::snprintf(what, sizeof what, "width %g, %s", width, name);
      every_path(what, tv::test::inked(strokes, b), 0.25, true);
    }
  }
  for (std::size_t preset : {0u, 4u, 5u}) {
    for (auto [start, end] : {std::pair{150.0, 30.0}, std::pair{30.0, 150.0}}) {
      const tv::Brush b = tv::default_brushes()[preset];
      const tv::Contour stroke = tv::test::open_contour(
          {node(270, 300, NodeKind::Move, {}, start), node(330, 300, NodeKind::Line, {}, end)});
      char what[64];
      std::snprintf(what, sizeof what, "%s, cuts %g° %g°", b.name.c_str(), start, end);
      every_path(what, tv::test::inked({stroke}, b), 0.02, true);
    }
  }
  const tv::Brush feutre = tv::default_brushes()[0];
  const double step = tv::test::step_of(feutre);
  for (int count : {2100, 5000}) {
    // Spread over a length a few units past a whole number of steps.
    const double length = std::round(2.0 * (count - 1) / step) * step + 3.0;
    std::vector<tv::Node> n;
    for (int i = 0; i < count; ++i) {
      n.push_back(node(100 + length * i / (count - 1), 300, i == 0 ? NodeKind::Move : NodeKind::Line));
    }
    char what[64];
    std::snprintf(what, sizeof what, "line of %d nodes", count);
    every_path(what, tv::test::inked({tv::test::open_contour(std::move(n))}, feutre), 0.02, false);
  }
}

}  // namespace

void goal_table() {
  std::printf("goal table (display inking, cold cache):\n");
  int met = 0, rows = 0;
  for (const tv::Brush& b : tv::default_brushes()) {
    for (const tv::test::Spine& sp : tv::test::ordinary_spines()) {
      const tv::Layer layer = tv::test::inked({sp.stroke}, b);
      tv::stroke_cache_clear();
      const auto start = Clock::now();
      const tv::Layer got = tv::ink_layer_full(layer, false);
      const double ms = ms_since(start);
      const tv::test::OutlineFigures f = tv::test::measure_outline(got.contours);
      tv::Point where{};
      const double off = tv::test::hausdorff_to_ink(got.contours, tv::test::exact_layer_ink(layer, 0.5), &where);
      const double limit = std::min(tv::test::accuracy_of(b) / 2.0, 2.0);
      const int allowed = 2 * sp.designer_nodes(b) + 2 * tv::test::tip_segments(b, sp);
      // A straight stroke of a broad nib is a polygon by right; a round
      // nib's circle keeps at most four arcs a ring, and a taper's tip two more.
      const bool polygon_by_right = b.nib == tv::Nib::Broad && (sp.name == "line" || sp.name == "n stem");
      const int ring_limit = 4 + tv::test::tip_segments(b, sp);
      const bool rings_ok = sp.name != "circle" || b.nib != tv::Nib::Round || f.most_segments_in_a_ring <= ring_limit;
      const bool ok = (f.curves > 0 || polygon_by_right) && rings_ok && f.on_curve <= allowed && off <= limit &&
                      f.worst_kink <= 0.5 && ms < 5.0;
      met += ok;
      ++rows;
      std::printf("  %-16s %-8s nodes %3d (≤ %2d) curves %3d  ring %2d  off %5.2f (≤ %4.2f)  kink %5.2f°  %6.2f ms  %s"
                  "  (farthest at %.0f, %.0f)\n",
                  b.name.c_str(), sp.name.c_str(), f.on_curve, allowed, f.curves, f.most_segments_in_a_ring, off, limit,
                  f.worst_kink, ms, ok ? "met" : "missed", where.x, where.y);
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // A font of two masters draws its sections overlapping, each master as
  // the build writes it; the round brush without taper, light and bold.
  std::printf("goal table (a font of two masters, what it fills):\n");
  met = rows = 0;
  tv::Brush light = tv::default_brushes()[0];
  tv::Brush bold = light;
  bold.min *= 1.6;
  bold.max *= 1.6;
  for (const tv::test::Spine& sp : tv::test::ordinary_spines()) {
    tv::Glyph g;
    g.layers["light"] = tv::test::inked({sp.stroke}, light);
    g.layers["bold"] = tv::test::inked({sp.stroke}, bold);
    for (const char* master : {"light", "bold"}) {
      const auto [f, off, limit, ms, where, allowed] = measure_master(g, g.layers.at(master), sp);
      const bool rings_ok = sp.name != "circle" || f.most_segments_in_a_ring <= 4;
      const bool ok = rings_ok && f.on_curve <= allowed && off <= limit && f.worst_kink <= 0.5 && ms < 5.0;
      met += ok;
      ++rows;
      std::printf("  %-6s %-8s nodes %3d (≤ %2d) curves %3d  ring %2d  off %5.2f (≤ %4.2f)  kink %5.2f°  %6.2f ms  %s"
                  "  (farthest at %.0f, %.0f)\n",
                  master, sp.name.c_str(), f.on_curve, allowed, f.curves, f.most_segments_in_a_ring, off, limit,
                  f.worst_kink, ms, ok ? "met" : "missed", where.x, where.y);
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // Rows added since: the Crayon arc, a straight stroke of 600 nodes for
  // every preset (display), and dense strokes in a font of two masters.
  std::printf("goal table (later rows):\n");
  met = rows = 0;
  std::vector<tv::Node> line600;
  for (int i = 0; i < 600; ++i) {
    line600.push_back(tv::test::node(60 + 1.5 * i, 300, i == 0 ? tv::NodeKind::Move : tv::NodeKind::Line));
  }
  const tv::Contour crayon_arc =
      tv::test::open_contour({tv::test::node(120, 120, tv::NodeKind::Move), tv::test::node(120, 330, tv::NodeKind::Off),
                              tv::test::node(260, 520, tv::NodeKind::Off), tv::test::node(540, 540, tv::NodeKind::Curve)});
  struct Later {
    const char* name;
    tv::Contour stroke;
    int designer;
    bool two_masters;
    std::vector<tv::Brush> brushes;
  };
  std::vector<tv::Node> arc301, sine512;
  const tv::BezierSegment quarter = tv::BezierSegment::cubic({100, 100}, {100, 175}, {125, 200}, {200, 200});
  for (int i = 0; i < 301; ++i) {
    const tv::Point p = tv::point_at(quarter, i / 300.0);
    arc301.push_back(tv::test::node(p.x, p.y, i == 0 ? tv::NodeKind::Move : tv::NodeKind::Line));
  }
  for (int i = 0; i < 512; ++i) {
    sine512.push_back(tv::test::node(100 + i, 400 + 100 * std::sin(i / 100.0), i == 0 ? tv::NodeKind::Move : tv::NodeKind::Line));
  }
  const Later later[] = {
      {"Crayon arc", crayon_arc, 8, false, {tv::default_brushes()[1]}},
      {"600 nodes", tv::test::open_contour(line600), 6, false, tv::default_brushes()},
      {"arc, 301 nodes", tv::test::open_contour(arc301), 8, true, {tv::default_brushes()[0]}},
      {"sine, 512 nodes", tv::test::open_contour(sine512), 12, true, {tv::default_brushes()[0]}},
  };
  for (const Later& row : later) {
    for (const tv::Brush& b : row.brushes) {
      tv::Brush heavy = b;
      heavy.min *= 1.6;
      heavy.max *= 1.6;
      tv::Glyph g;
      g.layers["light"] = tv::test::inked({row.stroke}, b);
      g.layers["bold"] = tv::test::inked({row.stroke}, heavy);
      for (const char* master : {"light", "bold"}) {
        if (!row.two_masters && std::string_view(master) == "bold") continue;
        const tv::Layer& layer = g.layers.at(master);
        tv::stroke_cache_clear();
        const auto start = Clock::now();
        const tv::Layer got = row.two_masters ? tv::ink_layer_for_font(g, layer, 2) : tv::ink_layer_full(layer, false);
        const double ms = ms_since(start);
        const tv::test::OutlineFigures f = tv::test::measure_outline(got.contours);
        tv::Point where{};
        const double off =
            tv::test::hausdorff_of_fill_to_ink(got.contours, tv::test::exact_layer_ink(layer, 0.5), &where);
        const double limit = std::min(tv::test::accuracy_of(*layer.ink) / 2.0, 2.0);
        const bool ok = f.on_curve <= 2 * row.designer && off <= limit && f.worst_kink <= 0.5;
        met += ok;
        ++rows;
        std::printf("  %-16s %-16s %-5s nodes %3d (≤ %2d) curves %3d  off %5.2f (≤ %4.2f)  kink %5.2f°  %6.2f ms  %s"
                    "  (farthest at %.0f, %.0f)\n",
                    b.name.c_str(), row.name, row.two_masters ? master : "", f.on_curve, 2 * row.designer, f.curves,
                    off, limit, f.worst_kink, ms, ok ? "met" : "missed", where.x, where.y);
      }
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // Strokes drawn together on one layer of a font of one master, every
  // preset, for display and as the build writes them: melted T and X, whose
  // tapered tips lie in the melt, and the sample's "n" at both weights.
  std::printf("goal table (strokes drawn together, one master):\n");
  met = rows = 0;
  auto drawing_row = [&](bool build, const tv::Brush& b, const tv::test::Drawing& d) {
    const tv::Layer layer = tv::test::drawn(d, b);
    tv::stroke_cache_clear();
    const auto start = Clock::now();
    const tv::Layer got = build ? tv::ink_layer(layer) : tv::ink_layer_full(layer, false);
    const double ms = ms_since(start);
    const tv::test::OutlineFigures f = tv::test::measure_outline(got.contours);
    tv::Point where{};
    const double off = tv::test::hausdorff_to_ink(got.contours, tv::test::exact_layer_ink(layer, 0.5), &where);
    const double limit = std::min(tv::test::accuracy_of(b) / 2.0, 2.0);
    const int allowed = 2 * tv::test::designer_count(d, b);
    const bool ok = f.curves > 0 && f.on_curve <= allowed && off <= limit && f.worst_kink <= 0.5;
    met += ok;
    ++rows;
    std::printf("  %-7s %-16s %-10s nodes %3d (≤ %2d) curves %3d  off %5.2f (≤ %4.2f)  kink %5.2f°  %6.2f ms  %s"
                "  (farthest at %.0f, %.0f)\n",
                build ? "build" : "display", b.name.c_str(), d.name.c_str(), f.on_curve, allowed, f.curves, off,
                limit, f.worst_kink, ms, ok ? "met" : "missed", where.x, where.y);
  };
  for (const bool build : {false, true}) {
    for (const tv::Brush& b : tv::default_brushes()) {
      for (const tv::test::Drawing& d : tv::test::junction_drawings()) drawing_row(build, b, d);
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // A drawing of each brush (of the tapered ones alone when asked) at every
  // melt and at each of the directions from `from` to `to` degrees.
  auto angle_table = [&](const char* title, int from, int to, int step, bool tapered_only, auto drawing) {
    std::printf("goal table (%s):\n", title);
    met = rows = 0;
    for (const bool build : {false, true}) {
      for (const tv::Brush& b : tv::default_brushes()) {
        if (tapered_only && !(b.taper > 0.0)) continue;
        for (double melt : {0.3, 0.5, 1.0}) {
          for (int degrees = from; degrees <= to; degrees += step) drawing_row(build, b, drawing(degrees, melt));
        }
      }
    }
    std::printf("  %d of %d rows meet every goal\n", met, rows);
  };
  // One straight stroke of a tapered brush, melted, every 10° about its
  // middle: the melt rounds the corners where each tip's neck meets its
  // flanks, which no stroke crosses. Two round ends of three nodes; the
  // melt adds two at each tip.
  angle_table("one stroke melted, every 10°, one master", 0, 180, 10, true, [](int degrees, double melt) {
    char name[32];
    std::snprintf(name, sizeof name, "%d° m%.1f", degrees, melt);
    return tv::test::Drawing{name, {tv::test::line_at(degrees, 220.0)}, melt, 6, 2};
  });
  // An X whose two strokes cross at other angles than the table's, every
  // preset melted: the notches narrow as the strokes near upright, and the
  // nib ends of the broad presets meet at the sides.
  angle_table("an X at other angles, melted, one master", 20, 85, 13, false, [](int degrees, double melt) {
    tv::test::Drawing d = tv::test::crossing_at(degrees, melt);
    char name[32];
    std::snprintf(name, sizeof name, "X %d° m%.1f", degrees, melt);
    d.name = name;
    return d;
  });

  // Fonts of two masters of the other presets, drawn as the expansion
  // draws them (round, without taper), light and bold (1.6 times, and
  // heavier): nibs wider than the spine's curve, whose inner side folds
  // back on itself, and the narrow Crayon, whose round caps have short
  // handles. The rows of the test InkGoals/TwoMastersOfTheOtherPresets.
  std::printf("goal table (two masters of the other presets):\n");
  met = rows = 0;
  for (const tv::test::TwoMasterRow& row : tv::test::two_master_rows()) {
    const char* spine_name = row.spine;
    tv::Brush b = tv::default_brushes()[row.preset];
    b.nib = tv::Nib::Round;
    b.taper = 0.0;
    tv::Brush heavy = b;
    heavy.min *= row.bold;
    heavy.max *= row.bold;
    for (const tv::test::Spine& sp : tv::test::ordinary_spines()) {
      if (sp.name != spine_name) continue;
      tv::Glyph g;
      g.layers["light"] = tv::test::inked({sp.stroke}, b);
      g.layers["bold"] = tv::test::inked({sp.stroke}, heavy);
      for (const char* master : {"light", "bold"}) {
        const auto [f, off, limit, ms, where, allowed] = measure_master(g, g.layers.at(master), sp);
        const bool ok = f.on_curve <= allowed && off <= limit && f.worst_kink <= 0.5;
        met += ok;
        ++rows;
        std::printf("  %-16s %-6s %.1f× %-5s nodes %3d (≤ %2d) curves %3d  off %5.2f (≤ %4.2f)  kink %5.2f°  %6.2f ms"
                    "  %s  (farthest at %.0f, %.0f)\n",
                    b.name.c_str(), sp.name.c_str(), row.bold, master, f.on_curve, allowed, f.curves, off, limit,
                    f.worst_kink, ms, ok ? "met" : "missed", where.x, where.y);
      }
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);
  std::printf("goal table (thin widths, leaning cuts, strokes of many samples):\n");
  met = rows = 0;
  edge_rows(met, rows);
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // Strokes of two masters whose ink once differed between the masters or
  // left the sweep: straight Crayon strokes at angles where rounding bent a
  // side in one master only, a V of other presets, a tablet's jittered
  // stroke, a doubled node at a corner, pressure that jumps from none to
  // full every 15 units, and a dense stroke whose pressure varies. Each
  // master against the sweep of the round nib without taper that the
  // expansion draws, both masters with the same nodes; then every
  // two-master row of these tables built as one variable font.
  std::printf("goal table (two masters: same nodes, on the sweep):\n");
  met = rows = 0;
  struct Pair {
    std::string name;
    tv::Contour stroke;
    tv::Brush light;
    double bold;
    int most_nodes;
  };
  std::vector<Pair> pairs;
  pairs.push_back({"Crayon (120,140)-(560,380)", tv::test::line_stroke(120, 140, 560, 380), tv::default_brushes()[1],
                   1.5, 8});
  for (int degrees : {25, 35, 55, 65, 115, 125, 145, 155}) {
    for (double bold : {1.5, 1.4}) {
      char name[40];
      std::snprintf(name, sizeof name, "Crayon %d° ×%.1f", degrees, bold);
      pairs.push_back({name, tv::test::line_at(degrees, 220.0), tv::default_brushes()[1], bold, 8});
    }
  }
  const tv::Contour v = tv::test::open_contour({tv::test::node(100, 600, tv::NodeKind::Move),
                                                tv::test::node(300, 100, tv::NodeKind::Line),
                                                tv::test::node(500, 600, tv::NodeKind::Line)});
  for (std::size_t preset : {1u, 2u, 3u}) pairs.push_back({tv::default_brushes()[preset].name + " V", v, tv::test::round_without_taper(preset), 1.5, 24});
  pairs.push_back({"tablet, 1,000 nodes", tv::test::tablet_stroke(1000, 2.5, 0.15, nullptr), tv::test::round_without_taper(0), 1.6, 60});
  const tv::Contour apex = tv::test::open_contour(
      {tv::test::node(100, 100, tv::NodeKind::Move), tv::test::node(300, 300, tv::NodeKind::Line),
       tv::test::node(300, 300, tv::NodeKind::Line), tv::test::node(500, 100, tv::NodeKind::Line)});
  pairs.push_back({"doubled apex", apex, tv::test::round_without_taper(0), 1.6, 20});
  std::vector<tv::Node> jumps;
  for (int i = 0; i <= 24; ++i) {
    jumps.push_back(tv::test::node(100 + 15 * i, 300, i == 0 ? tv::NodeKind::Move : tv::NodeKind::Line,
                                   i % 2 == 0 ? 0.0 : 1.0));
  }
  pairs.push_back({"pressure 0/1 every 15", tv::test::open_contour(std::move(jumps)), tv::test::round_without_taper(2), 1.6, 0});
  pairs.push_back({"dense, pressure varying",
                   tv::test::tablet_stroke(400, 2.5, 0.0, [](double t) { return 0.5 + 0.5 * std::sin(6.0 * pi * t); }),
                   tv::test::round_without_taper(0), 1.6, 48});
  for (const Pair& row : pairs) {
    tv::Brush heavy = row.light;
    heavy.min *= row.bold;
    heavy.max *= row.bold;
    tv::Glyph g;
    g.layers["light"] = tv::test::inked({row.stroke}, row.light);
    g.layers["bold"] = tv::test::inked({row.stroke}, heavy);
    std::vector<std::vector<tv::NodeKind>> shapes;
    for (const char* master : {"light", "bold"}) {
      const tv::Layer& layer = g.layers.at(master);
      const auto start = Clock::now();
      const tv::Layer got = tv::ink_layer_for_font(g, layer, 2);
      const double ms = ms_since(start);
      tv::Layer swept = layer;
      swept.ink->nib = tv::Nib::Round;
      swept.ink->taper = 0.0;
      tv::Point where{};
      const double off = tv::test::hausdorff_of_fill_to_ink(got.contours, tv::test::exact_layer_ink(swept, 0.5), &where);
      const double limit = std::min(tv::test::accuracy_of(*layer.ink) / 2.0, 2.0);
      const tv::test::OutlineFigures f = tv::test::measure_outline(got.contours);
      std::vector<tv::NodeKind> kinds;
      for (const tv::Contour& c : got.contours) {
        for (const tv::Node& n : c.nodes) kinds.push_back(n.kind);
        kinds.push_back(tv::NodeKind::Move);
      }
      shapes.push_back(std::move(kinds));
      const bool same = shapes.size() < 2 || shapes[0] == shapes[1];
      const bool ok = same && off <= limit && f.worst_kink <= 0.5 && (row.most_nodes == 0 || f.on_curve <= row.most_nodes);
      met += ok;
      ++rows;
      std::printf("  %-26s %-5s contours %2zu nodes %4d (≤ %2d) curves %3d  off %6.2f (≤ %4.2f)  kink %5.2f°  %7.2f ms"
                  "  %s%s  (farthest at %.0f, %.0f)\n",
                  row.name.c_str(), master, got.contours.size(), f.on_curve, row.most_nodes, f.curves, off, limit,
                  f.worst_kink, ms, ok ? "met" : "missed", same ? "" : ", the masters differ", where.x, where.y);
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);

  // Every two-master row above, one glyph each, built as one variable font.
  tv::Font font;
  font.info.family = "Encre";
  font.masters.clear();
  font.axes.push_back({});
  font.axes.back().tag = "wght";
  font.axes.back().name = "Weight";
  font.axes.back().min = 100;
  font.axes.back().default_value = 100;
  font.axes.back().max = 900;
  for (const char* id : {"light", "bold"}) {
    tv::Master m;
    m.id = id;
    m.name = id;
    m.location["wght"] = std::string_view(id) == "light" ? 100 : 900;
    font.masters.push_back(m);
  }
  auto add_glyph = [&](const tv::Contour& stroke, const tv::Brush& light, double bold) {
    tv::Brush heavy = light;
    heavy.min *= bold;
    heavy.max *= bold;
    tv::Glyph g;
    g.name = "g" + std::to_string(font.glyphs.size());
    g.export_ = true;
    g.layers["light"] = tv::test::inked({stroke}, light);
    g.layers["bold"] = tv::test::inked({stroke}, heavy);
    font.glyphs.push_back(std::move(g));
  };
  for (const Pair& row : pairs) add_glyph(row.stroke, row.light, row.bold);
  for (const tv::test::Spine& sp : tv::test::ordinary_spines()) add_glyph(sp.stroke, tv::default_brushes()[0], 1.6);
  for (const tv::test::TwoMasterRow& row : tv::test::two_master_rows()) {
    for (const tv::test::Spine& sp : tv::test::ordinary_spines()) {
      if (sp.name == row.spine) add_glyph(sp.stroke, tv::test::round_without_taper(row.preset), row.bold);
    }
  }
  add_glyph(tv::test::open_contour(arc301), tv::default_brushes()[0], 1.6);
  add_glyph(tv::test::open_contour(sine512), tv::default_brushes()[0], 1.6);
  tv::rebuild_glyph_index(font);
  const auto start = Clock::now();
  const tv::BuildResult built = tv::compile_font(font);
  std::printf("goal table (every two-master row, %zu glyphs, built as one variable font): %s in %.0f ms%s%s\n",
              font.glyphs.size(), built.ok() ? "built" : "refused", ms_since(start), built.ok() ? "" : ": ",
              built.ok() ? "" : built.message().c_str());
}

namespace {

// Cut ends against the exact sweep: the overshooting curve and the stroke
// back over its cut start in one master (display), the arch and the cup
// with leaning cuts in two (area within 5 % of the sweep's, both masters
// with the same nodes).
void cut_end_rows() {
  std::printf("goal table (cut ends):\n");
  int met = 0, rows = 0;
  for (const tv::Brush& b : tv::default_brushes()) {
    for (const tv::test::Spine& sp : tv::test::cut_end_spines()) {
      const tv::Layer layer = tv::test::inked({sp.stroke}, b);
      tv::stroke_cache_clear();
      const std::vector<tv::Contour> got = tv::ink_layer_full(layer, false).contours;
      const tv::test::ExactInk ink = tv::test::exact_layer_ink(layer, 0.5);
      tv::Point where{};
      const double off = tv::test::hausdorff_of_fill_to_ink(got, ink, &where);
      const double filled = tv::test::fill_area(got, ink), area = tv::test::ink_area(ink);
      const double limit = std::min(tv::test::accuracy_of(b) / 2.0, 2.0);
      const bool ok = off <= limit && std::abs(filled - area) <= 0.05 * area;
      met += ok;
      ++rows;
      std::printf("  %-16s %-24s one master  off %6.2f (≤ %4.2f)  area %7.0f of %7.0f  %s  (farthest at %.0f, %.0f)\n",
                  b.name.c_str(), sp.name.c_str(), off, limit, filled, area, ok ? "met" : "missed", where.x, where.y);
    }
  }
  for (std::size_t preset : {0u, 1u, 2u, 3u}) {
    for (const tv::test::Spine& sp : tv::test::leaning_cut_spines()) {
      const tv::Brush light = tv::test::round_without_taper(preset);
      tv::Brush heavy = light;
      heavy.min *= 1.6;
      heavy.max *= 1.6;
      tv::Glyph g;
      g.layers["light"] = tv::test::inked({sp.stroke}, light);
      g.layers["bold"] = tv::test::inked({sp.stroke}, heavy);
      std::vector<std::vector<tv::NodeKind>> shapes;
      for (const char* master : {"light", "bold"}) {
        const tv::Layer& layer = g.layers.at(master);
        const std::vector<tv::Contour> got = tv::ink_layer_for_font(g, layer, 2).contours;
        const tv::test::ExactInk ink = tv::test::exact_layer_ink(layer, 0.5);
        const double off = tv::test::hausdorff_of_fill_to_ink(got, ink);
        const double filled = tv::test::fill_area(got, ink), area = tv::test::ink_area(ink);
        std::vector<tv::NodeKind> kinds;
        for (const tv::Contour& c : got) {
          for (const tv::Node& n : c.nodes) kinds.push_back(n.kind);
          kinds.push_back(tv::NodeKind::Move);
        }
        shapes.push_back(std::move(kinds));
        const bool same = shapes.size() < 2 || shapes[0] == shapes[1];
        const bool ok = same && std::abs(filled - area) <= 0.05 * area;
        met += ok;
        ++rows;
        std::printf("  %-16s %-24s %-5s       off %6.2f  area %7.0f of %7.0f (×%.2f)  %s%s\n", light.name.c_str(),
                    sp.name.c_str(), master, off, filled, area, area > 0 ? filled / area : 0.0, ok ? "met" : "missed",
                    same ? "" : ", the masters differ");
      }
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);
}

// Seeded random strokes with cut ends: per preset, `count` spines of one to
// three curves with random pressure and a cut at random angles at either
// end (or both), in one master (display) and in two (the bold master's
// nodes moved by up to 12 units, so that its end directions differ).
// Counted against the exact sweep: empty outlines, outlines that keep less
// than half the sweep's area, outlines whose farthest point from the sweep
// (beyond the limit by 2 units) is ink they draw past a cut line, and
// two-master glyphs whose masters do not have the same nodes (the build
// refuses them). Every count's goal is 0. Outlines as far off elsewhere
// (ink missing, or drawn where no cut is) are counted beside them.
void random_cut_table() {
  const char* given = std::getenv("BENCH_INK_RANDOM_CUTS");
  const int count = given ? std::max(1, std::atoi(given)) : 100;
  SeededUniform uniform{63u};
  auto random_stroke = [&] {
    const int curves = 1 + static_cast<int>(uniform(0.0, 2.999));
    std::vector<tv::Node> nodes;
    tv::Point at{uniform(100, 500), uniform(100, 500)};
    nodes.push_back(tv::test::node(at.x, at.y, tv::NodeKind::Move, uniform(0.0, 1.0)));
    for (int c = 0; c < curves; ++c) {
      for (int k = 0; k < 2; ++k) nodes.push_back(tv::test::node(uniform(50, 650), uniform(50, 650), tv::NodeKind::Off));
      at = {uniform(100, 500), uniform(100, 500)};
      nodes.push_back(tv::test::node(at.x, at.y, tv::NodeKind::Curve, uniform(0.0, 1.0)));
    }
    const double which = uniform(0.0, 3.0);
    if (which < 2.0) nodes.front().cap = uniform(0.0, 180.0);
    if (which >= 1.0) nodes.back().cap = uniform(0.0, 180.0);
    return tv::test::open_contour(std::move(nodes));
  };
  // The cut lines of a stroke: the end node, the normal of its line on the
  // side the stroke leaves it, and how far from the end node the nibs of
  // the end's own reach can leave ink beyond it (the widest nib, run along
  // the stroke until it has crossed the line).
  struct CutLine {
    tv::Point at, m;
    double near = 0.0;
  };
  auto cut_lines = [](const tv::Contour& c, const tv::Brush& b) {
    std::vector<CutLine> out;
    for (bool at_end : {false, true}) {
      const tv::Node& e = at_end ? c.nodes.back() : c.nodes.front();
      const tv::Node& q = at_end ? c.nodes[c.nodes.size() - 2] : c.nodes[1];
      if (!e.cap) continue;
      const tv::Point u = tv::Point{e.x - q.x, e.y - q.y};
      if (!(tv::length(u) > 1e-9)) continue;
      const double t = *e.cap * pi / 180.0;
      tv::Point m{std::sin(t), -std::cos(t)};
      if (tv::dot(m, u) < 0) m = m * -1.0;
      // A line within about 10° of the stroke's direction cuts nothing:
      // that end is round.
      const double k = tv::dot(m, u) / tv::length(u);
      if (k < 0.17) continue;
      double r = std::max(b.min, b.max) / 2.0;
      if (b.nib == tv::Nib::Broad) r = std::hypot(r, std::max(b.edge, 1.0) / 2.0);
      out.push_back({{e.x, e.y}, m, r * (2.0 + 1.0 / k) + 2.0});
    }
    return out;
  };
  struct Counts {
    int layers = 0, empty = 0, lost_half = 0, past_cut = 0, refused = 0;
    int off = 0;  // farther than the limit from the sweep, but not past a cut
  };
  // BENCH_INK_CUTS_LIST prints each stroke that misses, to be reduced.
  const bool list = std::getenv("BENCH_INK_CUTS_LIST") != nullptr;
  // BENCH_INK_CUTS_ROUND draws the same strokes with round ends.
  const bool round_ends = std::getenv("BENCH_INK_CUTS_ROUND") != nullptr;
  const char* case_name = "";
  const tv::Glyph* glyph = nullptr;  // the glyph of two masters being judged
  auto print_stroke = [&](const char* why, const tv::Layer& layer, double off, tv::Point where) {
    if (!list) return;
    std::printf("    %s %s: off %.2f at (%.0f, %.0f), w %.0f/%.0f:", case_name, why, off, where.x, where.y,
                layer.ink->min, layer.ink->max);
    auto nodes = [](const tv::Layer& l) {
      for (const tv::Node& n : l.contours.front().nodes) {
        std::printf(" %s(%.1f,%.1f", n.kind == tv::NodeKind::Off ? "o" : "n", n.x, n.y);
        if (n.w) std::printf(" w%.2f", *n.w);
        if (n.cap) std::printf(" cap%.1f", *n.cap);
        std::printf(")");
      }
    };
    nodes(layer);
    if (glyph) {
      for (const auto& [name, l] : glyph->layers) {
        if (&l == &layer) continue;
        std::printf("  | other master:");
        nodes(l);
      }
    }
    std::printf("\n");
  };
  auto judge = [&](Counts& n, const std::vector<tv::Contour>& got, const tv::Layer& layer) {
    ++n.layers;
    const tv::test::ExactInk ink = tv::test::exact_layer_ink(layer, 0.5);
    const double area = tv::test::ink_area(ink);
    const double filled = got.empty() ? 0.0 : tv::test::fill_area(got, ink);
    if (area > 0 && !(filled > 0)) {
      ++n.empty;
      print_stroke("empty", layer, 0.0, {});
      return;
    }
    tv::Point where{};
    const double off = tv::test::hausdorff_of_fill_to_ink(got, ink, &where);
    if (filled < 0.5 * area) {
      ++n.lost_half;
      print_stroke("lost half", layer, off, where);
    }
    if (off > std::min(tv::test::accuracy_of(*layer.ink) / 2.0, 2.0) + 2.0) {
      // Ink past a cut: a unit from the farthest point, the outline fills
      // what the sweep leaves empty beyond a cut line, within the end's
      // reach (not the outline missing ink the sweep has, nor a pinhole of
      // the sweep filled far from the end, whichever side of a line that
      // lies).
      tv::OutlinePath fill;
      for (const tv::Contour& c : got) tv::append_contour_path(c, fill);
      bool counted = false;
      for (const CutLine& cut : cut_lines(layer.contours.front(), *layer.ink)) {
        for (int k = 0; k < 16 && !counted; ++k) {
          const double a = 2.0 * pi * k / 16.0;
          const tv::Point q = where + tv::Point{std::cos(a), std::sin(a)} * 1.0;
          if (tv::dot(cut.m, q - cut.at) > 1.0 && tv::length(q - cut.at) <= cut.near &&
              tv::winding_number(fill, q) != 0 && !tv::test::ink_covers(ink, q)) {
            counted = true;
          }
        }
        if (counted) break;
      }
      if (counted) {
        ++n.past_cut;
        print_stroke("past a cut", layer, off, where);
      } else {
        ++n.off;
        // Told apart in the list: the outline's edge lying inside the ink
        // (a hole, or a side short of the sweep's edge) or ink drawn out.
        bool inside = true;
        for (int k = 0; k < 16 && inside; ++k) {
          const double a = 2.0 * pi * k / 16.0;
          inside = tv::test::ink_covers(ink, where + tv::Point{std::cos(a), std::sin(a)} * 1.5);
        }
        print_stroke(inside ? "off elsewhere, edge inside the ink" : "off elsewhere", layer, off, where);
      }
    }
  };
  std::printf("random cut ends (%d strokes a preset, seed 63; goal 0 in every count):\n", count);
  for (std::size_t preset = 0; preset < tv::default_brushes().size(); ++preset) {
    Counts one, two;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      tv::Contour stroke = random_stroke();
      if (round_ends) {
        for (tv::Node& n : stroke.nodes) n.cap.reset();
      }
      const tv::Layer layer = tv::test::inked({stroke}, tv::default_brushes()[preset]);
      tv::stroke_cache_clear();
      const std::string name = tv::default_brushes()[preset].name + " #" + std::to_string(i);
      case_name = name.c_str();
      judge(one, tv::ink_layer_full(layer, false).contours, layer);
      tv::Contour moved = stroke;
      for (tv::Node& n : moved.nodes) {
        n.x += uniform(-12.0, 12.0);
        n.y += uniform(-12.0, 12.0);
      }
      const tv::Brush light = tv::test::round_without_taper(preset);
      tv::Brush heavy = light;
      heavy.min *= 1.6;
      heavy.max *= 1.6;
      tv::Glyph g;
      g.name = "r";
      g.layers["light"] = tv::test::inked({stroke}, light);
      g.layers["bold"] = tv::test::inked({moved}, heavy);
      const tv::Layer a = tv::ink_for_export(g, g.layers.at("light"));
      const tv::Layer b = tv::ink_for_export(g, g.layers.at("bold"));
      const std::string name2 = name + " two masters";
      case_name = name2.c_str();
      glyph = &g;
      judge(two, tv::ink_layer_for_font(g, g.layers.at("light"), 2).contours, g.layers.at("light"));
      judge(two, tv::ink_layer_for_font(g, g.layers.at("bold"), 2).contours, g.layers.at("bold"));
      if (tv::compare_layers(a, b).has_value()) {
        ++two.refused;
        print_stroke("refused", g.layers.at("light"), 0.0, {});
      }
      glyph = nullptr;
    }
    std::printf("  %-16s one master: %d layers, %d empty, %d lost half, %d past a cut (%d off elsewhere);"
                "  two masters: %d layers, %d empty, %d lost half, %d past a cut (%d off elsewhere), %d of %d glyphs "
                "refused  (%.0f ms)\n",
                tv::default_brushes()[preset].name.c_str(), one.layers, one.empty, one.lost_half, one.past_cut, one.off,
                two.layers, two.empty, two.lost_half, two.past_cut, two.off, two.refused, count, ms_since(start));
  }
}


// Both masters of a glyph as the build writes them, each against the sweep
// of the round nib without taper the expansion draws.
struct MastersOnSweep {
  bool empty = false, same = true;
  double off = 0.0, area_miss = 0.0;  // the worse master's; area as a share of the sweep
  std::size_t contours = 0;
  int nodes = 0;
  double kink = 0.0;  // the largest turn at a smooth node, in degrees
};

MastersOnSweep masters_on_sweep(const tv::Contour& light_stroke, const tv::Contour& bold_stroke,
                                const tv::Brush& light, double bold) {
  tv::Brush heavy = light;
  heavy.min *= bold;
  heavy.max *= bold;
  tv::Glyph g;
  g.name = "x";
  g.layers["light"] = tv::test::inked({light_stroke}, light);
  g.layers["bold"] = tv::test::inked({bold_stroke}, heavy);
  MastersOnSweep out;
  std::vector<std::vector<tv::NodeKind>> shapes;
  for (const char* master : {"light", "bold"}) {
    const tv::Layer& layer = g.layers.at(master);
    const std::vector<tv::Contour> got = tv::ink_layer_for_font(g, layer, 2).contours;
    tv::Layer swept = layer;
    swept.ink->nib = tv::Nib::Round;
    swept.ink->taper = 0.0;
    const tv::test::ExactInk ink = tv::test::exact_layer_ink(swept, 0.5);
    out.empty = out.empty || got.empty();
    if (!got.empty()) out.off = std::max(out.off, tv::test::hausdorff_of_fill_to_ink(got, ink));
    const double swept_area = tv::test::ink_area(ink);
    if (swept_area > 0.0) {
      out.area_miss = std::max(out.area_miss, std::abs(tv::test::fill_area(got, ink) - swept_area) / swept_area);
    }
    out.contours = std::max(out.contours, got.size());
    const tv::test::OutlineFigures figures = tv::test::measure_outline(got);
    out.nodes = std::max(out.nodes, figures.on_curve);
    out.kink = std::max(out.kink, figures.worst_kink);
    std::vector<tv::NodeKind> kinds;
    for (const tv::Contour& c : got) {
      for (const tv::Node& n : c.nodes) kinds.push_back(n.kind);
      kinds.push_back(tv::NodeKind::Move);
    }
    shapes.push_back(std::move(kinds));
  }
  out.same = shapes[0] == shapes[1];
  return out;
}

// Short taps in every preset, the pressure curve between nodes and heavy
// tablet jitter in two masters, and long straight strokes in one master.
void taps_pressure_jitter_rows() {
  std::printf("goal table (two masters: taps, the pressure curve, tablet jitter; one master: long straight sides):\n");
  int met = 0, rows = 0;
  auto row = [&](const std::string& what, const MastersOnSweep& m, double limit, double area_share,
                 std::size_t most_contours) {
    const bool ok = !m.empty && m.same && m.off <= limit && m.area_miss <= area_share &&
                    (most_contours == 0 || m.contours <= most_contours);
    met += ok;
    ++rows;
    std::printf("  %-40s contours %3zu nodes %4d  off %6.2f (≤ %4.2f)  area off %5.1f %% (≤ %2.0f %%)  %s%s%s\n",
                what.c_str(), m.contours, m.nodes, m.off, limit, 100.0 * m.area_miss, 100.0 * area_share,
                ok ? "met" : "missed", m.empty ? ", nothing drawn" : "", m.same ? "" : ", the masters differ");
  };
  using tv::NodeKind;
  using tv::test::node;
  for (std::size_t preset = 0; preset < tv::default_brushes().size(); ++preset) {
    const tv::Brush b = tv::test::round_without_taper(preset);
    const double limit = std::min(tv::test::accuracy_of(b) / 2.0, 2.0);
    for (double len : {0.5, 1.0, 1.5, 1.9}) {
      const tv::Contour tap = tv::test::line_stroke(300, 300, 300 + len, 300);
      row(b.name + ", tap " + std::to_string(len).substr(0, 3), masters_on_sweep(tap, tap, b, 1.6), limit, 0.05, 1);
    }
    const tv::Contour diagonal = tv::test::line_stroke(300, 300, 300 + std::sqrt(0.5), 300 + std::sqrt(0.5));
    row(b.name + ", diagonal of a unit", masters_on_sweep(diagonal, diagonal, b, 1.6), limit, 0.05, 1);
  }
  const tv::Brush soft = tv::test::round_without_taper(3);
  const std::pair<const char*, tv::Contour> ramps[] = {
      {"ramp 0→1, line", tv::test::open_contour({node(100, 300, NodeKind::Move, 0.0), node(500, 300, NodeKind::Line, 1.0)})},
      {"ramp 0→1, arc", tv::test::open_contour({node(100, 100, NodeKind::Move, 0.0), node(100, 400, NodeKind::Off),
                                                node(200, 500, NodeKind::Off), node(500, 500, NodeKind::Curve, 1.0)})},
  };
  for (const auto& [name, stroke] : ramps) {
    row(soft.name + ", " + name, masters_on_sweep(stroke, stroke, soft, 1.6), 2.0, 0.03, 0);
  }
  const tv::Brush feutre = tv::test::round_without_taper(0);
  for (double sigma : {0.5, 1.0, 2.0}) {
    const tv::Contour stroke = tv::test::tablet_stroke(1000, 2.5, sigma * std::sqrt(3.0), nullptr);
    const double limit = std::min(tv::test::accuracy_of(feutre) / 2.0, 2.0) + 3.0 * sigma;
    // The sweep of the scattered nodes is wider than the smooth stroke by
    // the scatter: its area is not judged.
    row("tablet, 1,000 nodes, jitter σ " + std::to_string(sigma).substr(0, 3),
        masters_on_sweep(stroke, stroke, feutre, 1.6), limit, 1.0, 1);
  }
  const tv::Brush crayon = tv::default_brushes()[1];
  const double crayon_limit = std::min(tv::test::accuracy_of(crayon) / 2.0, 2.0);
  for (double length : {2000.0, 10000.0, 26600.0}) {
    for (double degrees : {7.0, 25.0, 43.0, 97.0, 109.0, 115.0, 133.0, 160.0, 175.0}) {
      const double a = degrees * pi / 180.0;
      const tv::Layer layer = tv::test::inked(
          {tv::test::line_stroke(100, 300, std::round(100 + length * std::cos(a)), std::round(300 + length * std::sin(a)))},
          crayon);
      tv::stroke_cache_clear();
      const auto start = Clock::now();
      const std::vector<tv::Contour> got = tv::ink_layer(layer).contours;
      const double ms = ms_since(start);
      const double off = tv::test::hausdorff_of_fill_to_ink(got, tv::test::exact_layer_ink(layer, 0.5));
      const bool ok = !got.empty() && off <= crayon_limit;
      met += ok;
      ++rows;
      std::printf("  Crayon, one master, %5.0f units at %3.0f°        off %6.2f (≤ %4.2f)  %6.1f ms  %s\n", length,
                  degrees, off, crayon_limit, ms, ok ? "met" : "missed");
    }
  }
  std::printf("  %d of %d rows meet every goal\n", met, rows);
}

// Seeded random glyphs of two masters, 100 a preset: taps of 0.2 to 3 units
// at any angle and strokes of two or three nodes whose pressure ramps at
// random, the bold master 1.2 to 3 times as wide. Counted: glyphs a master
// of which draws nothing, whose masters differ in their nodes, and whose
// ink lies farther from the sweep than the fit's goal (taps) or 2 units
// (ramps). Each count's goal is 0.
void random_taps_and_ramps_table() {
  SeededUniform uniform{63u};
  using tv::NodeKind;
  using tv::test::node;
  // BENCH_INK_VERBOSE prints every glyph that misses.
  const bool verbose = std::getenv("BENCH_INK_VERBOSE") != nullptr;
  int glyphs = 0, empty = 0, differ = 0, far_taps = 0, far_ramps = 0;
  double worst_tap = 0.0, worst_ramp = 0.0;
  const auto start = Clock::now();
  for (std::size_t preset = 0; preset < tv::default_brushes().size(); ++preset) {
    const tv::Brush b = tv::test::round_without_taper(preset);
    const double limit = std::min(tv::test::accuracy_of(b) / 2.0, 2.0);
    for (int i = 0; i < 100; ++i) {
      const bool tap = i % 2 == 0;
      const double bold = uniform(1.2, 3.0);
      tv::Contour stroke;
      if (tap) {
        const double len = uniform(0.2, 3.0), a = uniform(0.0, 2.0 * pi);
        stroke = tv::test::line_stroke(300, 300, 300 + len * std::cos(a), 300 + len * std::sin(a));
      } else {
        std::vector<tv::Node> nodes;
        const int count = i % 4 == 1 ? 2 : 3;
        double x = 100, y = 300;
        for (int k = 0; k < count; ++k) {
          nodes.push_back(node(std::round(x), std::round(y), k == 0 ? NodeKind::Move : NodeKind::Line, uniform(0.0, 1.0)));
          const double a = uniform(0.0, 2.0 * pi), len = uniform(50.0, 400.0);
          x += len * std::cos(a);
          y += len * std::sin(a);
        }
        stroke = tv::test::open_contour(std::move(nodes));
      }
      const MastersOnSweep m = masters_on_sweep(stroke, stroke, b, bold);
      if (verbose && (m.empty || !m.same || m.off > (tap ? limit : 2.0))) {
        std::printf("    %s ×%.2f off %.2f%s%s:", b.name.c_str(), bold, m.off, m.empty ? " empty" : "",
                    m.same ? "" : " differ");
        for (const tv::Node& n : stroke.nodes) std::printf(" (%.2f %.2f w %.3f)", n.x, n.y, n.w.value_or(1.0));
        std::printf("\n");
      }
      ++glyphs;
      empty += m.empty;
      differ += !m.same;
      if (tap) {
        far_taps += m.off > limit;
        worst_tap = std::max(worst_tap, m.off);
      } else {
        far_ramps += m.off > 2.0;
        worst_ramp = std::max(worst_ramp, m.off);
      }
    }
  }
  std::printf("random table (two masters, taps and pressure ramps, %d glyphs, %.0f ms): %d empty, %d whose masters "
              "differ, %d taps past the fit's goal (worst %.2f), %d ramps past 2 units (worst %.2f)\n",
              glyphs, ms_since(start), empty, differ, far_taps, worst_tap, far_ramps, worst_ramp);
}

// Seeded random straight strokes of three to five lines in two masters,
// each master setting each node's pressure freely (tenths, 0 to 1), the
// bold master's nib 1.6 times as wide, at any direction on whole units:
// nodes 4 to 18 units apart (the discs of one node often hold the next's)
// and 10 to 240 apart. Counted per preset: glyphs whose masters differ in
// their nodes (the variable build refuses them), glyphs more than 4 units
// off the sweep in either master, and the worst distance. Goals: 0, 0.
void random_free_pressure_table() {
  SeededUniform uniform{64u};
  using tv::NodeKind;
  using tv::test::node;
  const bool verbose = std::getenv("BENCH_INK_VERBOSE") != nullptr;
  const auto start = Clock::now();
  int glyphs = 0;
  std::printf("random table (two masters, straight strokes with free pressure at every node, 40 a preset):\n");
  for (std::size_t preset = 0; preset < tv::default_brushes().size(); ++preset) {
    const tv::Brush b = tv::test::round_without_taper(preset);
    int differ = 0, far = 0;
    double worst = 0.0;
    for (int i = 0; i < 40; ++i) {
      const bool close = i % 2 == 0;
      const int count = 3 + i / 2 % 3;
      const double a = uniform(0.0, 2.0 * pi);
      std::vector<tv::Node> light, bold;
      double run = 0.0;
      for (int k = 0; k < count; ++k) {
        if (k > 0) run += close ? uniform(4.0, 18.0) : uniform(10.0, 240.0);
        const double x = std::round(300.0 + run * std::cos(a)), y = std::round(300.0 + run * std::sin(a));
        const NodeKind kind = k == 0 ? NodeKind::Move : NodeKind::Line;
        light.push_back(node(x, y, kind, std::round(uniform(0.0, 10.0)) / 10.0));
        bold.push_back(node(x, y, kind, std::round(uniform(0.0, 10.0)) / 10.0));
      }
      const tv::Contour ls = tv::test::open_contour(light), bs = tv::test::open_contour(bold);
      const MastersOnSweep m = masters_on_sweep(ls, bs, b, 1.6);
      if (verbose && (!m.same || m.off > 4.0)) {
        std::printf("    %s off %.2f%s:", b.name.c_str(), m.off, m.same ? "" : " differ");
        for (std::size_t k = 0; k < light.size(); ++k) {
          std::printf(" (%.0f %.0f w %.1f/%.1f)", light[k].x, light[k].y, light[k].w.value_or(1.0),
                      bold[k].w.value_or(1.0));
        }
        std::printf("\n");
      }
      ++glyphs;
      differ += !m.same;
      far += m.off > 4.0;
      worst = std::max(worst, m.off);
    }
    std::printf("  %-16s masters with other nodes %2d, more than 4 units off %2d of 40, worst %6.2f\n",
                b.name.c_str(), differ, far, worst);
  }
  std::printf("  (%d glyphs, %.0f ms)\n", glyphs, ms_since(start));
}


// The same free pressure on strokes of three to five nodes, 40 to 240 units
// apart at any direction on whole units, one of whose segments is a curve
// whose handles stand 14 to 26 units off its chord. Counted per preset as
// above, with the smooth nodes turning by more than 2 degrees.
void random_mixed_free_pressure_table() {
  SeededUniform uniform{65u};
  using tv::NodeKind;
  using tv::test::node;
  const bool verbose = std::getenv("BENCH_INK_VERBOSE") != nullptr;
  const auto start = Clock::now();
  int glyphs = 0;
  std::printf("random table (two masters, free pressure at every node, lines and a curve, 40 a preset):\n");
  for (std::size_t preset = 0; preset < tv::default_brushes().size(); ++preset) {
    const tv::Brush b = tv::test::round_without_taper(preset);
    int differ = 0, far = 0, kinked = 0;
    double worst = 0.0, worst_kink = 0.0;
    for (int i = 0; i < 40; ++i) {
      const int count = 3 + i % 3;
      const double a = uniform(0.0, 2.0 * pi);
      const int curve_at = 1 + static_cast<int>(uniform(0.0, count - 1.0 - 1e-9));
      const double bulge = (uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0) * uniform(14.0, 26.0);
      std::vector<tv::Node> light, bold;
      double run = 0.0, px = 0.0, py = 0.0;
      for (int k = 0; k < count; ++k) {
        if (k > 0) run += uniform(40.0, 240.0);
        const double x = std::round(300.0 + run * std::cos(a)), y = std::round(300.0 + run * std::sin(a));
        if (k == curve_at) {
          const double dx = x - px, dy = y - py, chord = std::hypot(dx, dy);
          for (const double t : {1.0 / 3.0, 2.0 / 3.0}) {
            const tv::Node h = node(std::round(px + dx * t - dy / chord * bulge),
                                    std::round(py + dy * t + dx / chord * bulge), NodeKind::Off);
            light.push_back(h);
            bold.push_back(h);
          }
        }
        const NodeKind kind = k == 0 ? NodeKind::Move : k == curve_at ? NodeKind::Curve : NodeKind::Line;
        light.push_back(node(x, y, kind, std::round(uniform(0.0, 10.0)) / 10.0));
        bold.push_back(node(x, y, kind, std::round(uniform(0.0, 10.0)) / 10.0));
        px = x;
        py = y;
      }
      const tv::Contour ls = tv::test::open_contour(light), bs = tv::test::open_contour(bold);
      const MastersOnSweep m = masters_on_sweep(ls, bs, b, 1.6);
      if (verbose && (!m.same || m.off > 4.0 || m.kink > 2.0)) {
        std::printf("    %s off %.2f kink %.1f%s:", b.name.c_str(), m.off, m.kink, m.same ? "" : " differ");
        for (std::size_t k = 0; k < light.size(); ++k) {
          if (light[k].kind == NodeKind::Off) {
            std::printf(" [%.0f %.0f]", light[k].x, light[k].y);
          } else {
            std::printf(" (%.0f %.0f w %.1f/%.1f)", light[k].x, light[k].y, light[k].w.value_or(1.0),
                        bold[k].w.value_or(1.0));
          }
        }
        std::printf("\n");
      }
      ++glyphs;
      differ += !m.same;
      far += m.off > 4.0;
      kinked += m.kink > 2.0;
      worst = std::max(worst, m.off);
      worst_kink = std::max(worst_kink, m.kink);
    }
    std::printf("  %-16s masters with other nodes %2d, more than 4 units off %2d of 40, worst %6.2f,"
                " smooth nodes turning %2d (worst %5.1f°)\n",
                b.name.c_str(), differ, far, worst, kinked, worst_kink);
  }
  std::printf("  (%d glyphs, %.0f ms)\n", glyphs, ms_since(start));
}

}  // namespace

int main(int argc, char** argv) {
  const bool display_only = std::getenv("BENCH_INK_DISPLAY_ONLY") != nullptr;
  if (display_only || std::getenv("BENCH_INK_BUILD_ONLY")) {
    // One cold case alone, for a profiler or an instruction count.
    std::vector<double> cold, cpu;
    for (const tv::Layer& l : made_inked_layers()) {
      tv::stroke_cache_clear();
      const auto start = Clock::now();
      const double from = cpu_ms();
      const tv::Layer inked = display_only ? tv::ink_layer_full(l, false) : tv::ink_layer(l);
      cold.push_back(ms_since(start));
      cpu.push_back(cpu_ms() - from);
    }
    print_per_core(display_only ? "display, cold, CPU:" : "build, cold, CPU:", cpu, 5.0);
    print_line(display_only ? "display, cold, taken:" : "build, cold, taken:", cold, 0.0);
    return 0;
  }
  if (std::getenv("BENCH_INK_TAPS_ONLY")) {
    // The rows of taps, pressure curves, jitter and long sides alone.
    taps_pressure_jitter_rows();
    random_taps_and_ramps_table();
    random_free_pressure_table();
    random_mixed_free_pressure_table();
    return 0;
  }
  if (std::getenv("BENCH_INK_CUTS_ONLY")) {
    // The rows of cut ends and their random table alone.
    cut_end_rows();
    random_cut_table();
    return 0;
  }
  if (!std::getenv("BENCH_INK_NO_TABLE")) {
    goal_table();
    cut_end_rows();
    random_cut_table();
    taps_pressure_jitter_rows();
    random_taps_and_ramps_table();
    random_free_pressure_table();
    random_mixed_free_pressure_table();
  }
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

  bench_inking("40 glyphs made here", made_inked_layers(), true);

  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).ends_with(".tarvenel")) {
      auto source = tv::load_font_file(argv[i]);
      if (!source.ok()) {
        std::printf("%s: %s\n", argv[i], source.message().c_str());
      } else {
        bench_inking(argv[i], inked_layers_of(*source), false);
      }
      continue;
    }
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
