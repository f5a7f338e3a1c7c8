#include "core/ink/silhouette_fit.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/geom/svg_path.h"
#include "core/geom/traced_flatten.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/polygon_simplify.h"
#include "core/ink/raster_mask.h"
#include "core/model/contour_path.h"

namespace tv {

thread_local bool optimised_fit_allowed = true;

namespace {

constexpr double infinite_distance = 1.34e154;
constexpr std::size_t optimised_point_limit = 400;
// About 26°: a broad nib's outline turns by 30° at the ends of a straight
// stroke, and a tapered tip is a corner; the nib's facets turn far less.
constexpr double first_corner_angle = 0.45;  // both fits
constexpr double retry_corner_angle = 0.3;
constexpr double mask_difference_limit = 0.03;

std::atomic<CurveFitRun> seam_run{&fit_curves};
std::atomic<std::int64_t> seam_limit_ns{1'500'000'000};

bool env_set(const char* name) { return std::getenv(name) != nullptr; }

std::string fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// As p − nearest_on_edge(p, a, b) squared, inlined: the checks call it for
// every point against every nearby edge.
inline double squared_distance(Point p, Point a, Point b) {
  const Point ab = b - a;
  const double len2 = dot(ab, ab);
  Point q = a;
  if (!(len2 < 1e-12)) q = a + ab * std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
  const Point d = p - q;
  return dot(d, d);
}

// Edges sorted into square cells so that the nearest edge of a point is
// found by searching outwards from its cell: the fit and its polygon have
// hundreds of edges each, and comparing every pair dominated the check.
class EdgeGrid {
 public:
  explicit EdgeGrid(std::vector<std::pair<Point, Point>> edges) : edges_(std::move(edges)) {
    if (edges_.empty()) return;
    Box box = point_box(edges_[0].first);
    for (const auto& [a, b] : edges_) box = include(include(box, a), b);
    x0_ = box.x0;
    y0_ = box.y0;
    const double w = box.x1 - box.x0;
    const double h = box.y1 - box.y0;
    const double side = std::sqrt(static_cast<double>(edges_.size()));
    cell_ = std::max({w / side, h / side, 1e-6});
    nx_ = std::min<std::size_t>(static_cast<std::size_t>(w / cell_) + 1, 4096);
    ny_ = std::min<std::size_t>(static_cast<std::size_t>(h / cell_) + 1, 4096);
    // The cells' edges in one array, each cell's in increasing order: one
    // pass counts them, the second files them.
    first_.assign(nx_ * ny_ + 1, 0);
    std::vector<std::size_t> next;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (std::size_t c = 0; c + 1 < first_.size(); ++c) first_[c + 1] += first_[c];
        filed_.resize(first_.back());
        next.assign(first_.begin(), first_.end() - 1);
      }
      for (std::uint32_t i = 0; i < edges_.size(); ++i) {
        const auto& [a, b] = edges_[i];
        const std::size_t cx0 = column(std::min(a.x, b.x)), cx1 = column(std::max(a.x, b.x));
        const std::size_t cy0 = row(std::min(a.y, b.y)), cy1 = row(std::max(a.y, b.y));
        for (std::size_t y = cy0; y <= cy1; ++y) {
          for (std::size_t x = cx0; x <= cx1; ++x) {
            const std::size_t cell = y * nx_ + x;
            if (pass == 0) {
              ++first_[cell + 1];
            } else {
              filed_[next[cell]++] = i;
            }
          }
        }
      }
    }
  }

  bool empty() const { return edges_.empty(); }

  // The distance from p to the nearest edge when it exceeds `known`; when
  // it does not, some distance of at most `known` (the search stops at the
  // first edge that near): the checks want only the largest distance.
  double distance(Point p, double known = -1.0) const {
    const double enough = known >= 0.0 ? known * known : -1.0;
    const std::ptrdiff_t cx = static_cast<std::ptrdiff_t>(column(p.x));
    const std::ptrdiff_t cy = static_cast<std::ptrdiff_t>(row(p.y));
    const std::ptrdiff_t most = static_cast<std::ptrdiff_t>(std::max(nx_, ny_));
    double best = std::numeric_limits<double>::infinity();
    for (std::ptrdiff_t r = 0; r <= most; ++r) {
      for (std::ptrdiff_t y = cy - r; y <= cy + r; ++y) {
        if (y < 0 || y >= static_cast<std::ptrdiff_t>(ny_)) continue;
        const bool edge_row = y == cy - r || y == cy + r;
        for (std::ptrdiff_t x = cx - r; x <= cx + r; x += edge_row ? 1 : 2 * r) {
          if (x >= 0 && x < static_cast<std::ptrdiff_t>(nx_)) {
            const std::size_t cell = static_cast<std::size_t>(y) * nx_ + static_cast<std::size_t>(x);
            for (std::size_t k = first_[cell]; k < first_[cell + 1]; ++k) {
              const auto& [a, b] = edges_[filed_[k]];
              best = std::min(best, squared_distance(p, a, b));
            }
            if (best <= enough) return std::sqrt(best);
          }
          if (r == 0) break;
        }
      }
      // Everything nearer than the border of the searched square is found.
      const double left = p.x - (x0_ + static_cast<double>(cx - r) * cell_);
      const double right = x0_ + static_cast<double>(cx + r + 1) * cell_ - p.x;
      const double below = p.y - (y0_ + static_cast<double>(cy - r) * cell_);
      const double above = y0_ + static_cast<double>(cy + r + 1) * cell_ - p.y;
      const double reach = std::min({left, right, below, above});
      if (reach > 0.0 && best <= reach * reach) break;
    }
    return std::sqrt(best);
  }

 private:
  std::size_t column(double x) const { return clamp_index((x - x0_) / cell_, nx_); }
  std::size_t row(double y) const { return clamp_index((y - y0_) / cell_, ny_); }
  static std::size_t clamp_index(double v, std::size_t n) {
    if (!(v > 0.0)) return 0;
    return std::min(static_cast<std::size_t>(v), n - 1);
  }

  std::vector<std::pair<Point, Point>> edges_;
  std::vector<std::size_t> first_;  // where each cell's edges begin in filed_
  std::vector<std::uint32_t> filed_;
  double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
  std::size_t nx_ = 1, ny_ = 1;
};

// Steps 6: the end point of every element, without a repeated start.
std::vector<Point> polygon_of(const OutlinePath& path) {
  std::vector<Point> out;
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
      case PathVerb::Line:
        out.push_back(e.pts[0]);
        break;
      case PathVerb::Quad:
        out.push_back(e.pts[1]);
        break;
      case PathVerb::Cubic:
        out.push_back(e.pts[2]);
        break;
      case PathVerb::Close:
        break;
    }
  }
  if (out.size() >= 2 && length(out.back() - out.front()) < 1e-6) out.pop_back();
  return out;
}

// A turn of more than about 70° within 4 units (the round end of a tapered
// stroke, a unit or two across) becomes one corner where the edges on
// either side meet: curves that small cannot keep their shape on whole units.
std::vector<Point> sharpen_tips(std::vector<Point> p) {
  constexpr double span = 4.0;
  constexpr double tip_width = 2.0;
  constexpr double tight = 1.2;
  const std::size_t n = p.size();
  if (n < 6) return p;
  std::vector<char> gone(n, 0);
  std::vector<Point> moved = p;
  for (std::size_t i = 0; i < n; ++i) {
    if (gone[i]) continue;
    double arc = 0.0, turn = turning_angle(p, i);
    std::size_t j = i;
    while (j + 1 < i + n / 2 && turn < tight) {
      const double step = length(p[(j + 1) % n] - p[j % n]);
      if (arc + step > span) break;
      arc += step;
      ++j;
      turn += turning_angle(p, j % n);
    }
    if (j == i || turn < tight) continue;
    const Point a0 = p[(i + n - 1) % n], a1 = p[i];
    const Point b0 = p[j % n], b1 = p[(j + 1) % n];
    const Point da = a1 - a0, db = b1 - b0;
    const double den = cross(da, db);
    Point tip = lerp(a1, b0, 0.5);
    if (std::abs(den) > 1e-9) {
      // An edge runs on to the corner no farther than its own length or a
      // tip's width: a short one is a chord of a curve (a sliver's rounded
      // end on its cut line), and run on 3 units it left the corner 1.3
      // units out of the ink.
      const Point x = a0 + da * (cross(b0 - a0, db) / den);
      auto runs_on = [&](Point from, Point edge) { return length(x - from) <= std::fmax(length(edge), tip_width); };
      if (length(x - tip) <= span && runs_on(a1, da) && runs_on(b0, db)) tip = x;
    }
    moved[i] = tip;
    for (std::size_t k = i + 1; k <= j; ++k) gone[k % n] = 1;
    i = j;
  }
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i) {
    if (!gone[i]) out.push_back(moved[i]);
  }
  return out.size() >= 3 ? out : p;
}

// Step 7: the polygon thinned within `tolerance`, its long edges cut into
// pieces of at most 6 units so that the fit sees where the straight parts
// run; empty when fewer than 3 points survive. (Smoothing the polygon here
// moved it by up to several units off the silhouette near its corners.)
std::vector<Point> thin(const std::vector<Point>& polygon, double tolerance) {
  std::vector<Point> p = sharpen_tips(simplify_polygon(polygon, tolerance));
  if (p.size() < 3) return {};
  // Edges of 6 units at most, unless that would make more points than the
  // fit and the clean-up can take in a moment: a stroke thousands of times
  // the size of a glyph has longer edges instead.
  constexpr double max_dense_points = 5000.0;
  double perimeter = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) perimeter += length(p[(i + 1) % p.size()] - p[i]);
  const double longest_edge = std::fmax(6.0, perimeter / max_dense_points);
  std::vector<Point> dense;
  dense.reserve(p.size() * 2);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point a = p[i], b = p[(i + 1) % p.size()];
    const double parts = std::ceil(length(b - a) / longest_edge);
    const int n = parts >= 1.0 && parts < 1e6 ? static_cast<int>(parts) : 1;
    for (int k = 0; k < n; ++k) dense.push_back(lerp(a, b, static_cast<double>(k) / n));
  }
  std::vector<Point> kept;
  kept.reserve(dense.size());
  for (Point q : dense) {
    if (kept.empty() || length(q - kept.back()) >= 0.5) kept.push_back(q);
  }
  if (kept.size() >= 3 && length(kept.back() - kept.front()) < 0.5) kept.pop_back();
  return kept;
}

OutlinePath polygon_path(std::span<const Point> p) {
  OutlinePath path;
  if (p.empty()) return path;
  path.move_to(p[0]);
  for (std::size_t i = 1; i < p.size(); ++i) path.line_to(p[i]);
  path.close();
  return path;
}

// How many cells of the two masks differ (over the shorter; with `b`
// empty, how many of `a` are set), eight cells at a time: a mask has up to
// 40,000 and every fit is compared.
std::size_t differing_cells(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  const bool against_empty = b.empty();
  const std::size_t n = against_empty ? a.size() : std::min(a.size(), b.size());
  std::size_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data() + i, 8);
    if (!against_empty) std::memcpy(&y, b.data() + i, 8);
    // Every bit of a byte of the difference gathered into its lowest bit.
    std::uint64_t d = x ^ y;
    d |= d >> 4;
    d |= d >> 2;
    d |= d >> 1;
    // The eight low bits summed into the top byte.
    count += static_cast<std::size_t>(((d & 0x0101010101010101u) * 0x0101010101010101u) >> 56);
  }
  for (; i < n; ++i) count += a[i] != (against_empty ? 0 : b[i]);
  return count;
}

// The raster grid every mask of one silhouette is drawn on.
struct CheckGrid {
  std::size_t width = 1;
  std::vector<double> rows;
  double x0 = 0.0;
  double scale = 0.5;
  std::vector<std::uint8_t> polygon_mask;
  double filled = 1.0;
  double allowed = 1.0;  // cells a fit may differ by

  std::size_t differing(const OutlinePath& fit) const {
    const std::vector<std::uint8_t> mask = rasterize_path(fit, width, rows, x0, scale);
    return polygon_mask.empty() ? 0 : differing_cells(mask, polygon_mask);
  }
};

std::size_t saturating_count(double v) {
  if (!(v >= 1.0)) return 1;
  if (v >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(v);
}

// A fit may differ from the polygon by 3 % of its cells, or by a band a
// quarter of the fit's goal wide along its edges: on a small counter (the
// eye of a loop) a fit well within its goal already differs by more than
// 3 %, and the polygon kept instead is a row of kinks.
CheckGrid check_grid(const OutlinePath& polygon, std::span<const Point> ring, double goal) {
  CheckGrid g;
  const Box box = inflate(path_bounds(polygon).value_or(Box{}), 2.0);
  const double w = box.x1 - box.x0;
  const double h = box.y1 - box.y0;
  g.scale = std::min(2.0, std::sqrt(40000.0 / std::max(w * h, 1.0)));
  g.width = saturating_count(std::ceil(w * g.scale));
  const std::size_t height = saturating_count(std::ceil(h * g.scale));
  g.x0 = box.x0;
  g.rows.resize(height);
  for (std::size_t j = 0; j < height; ++j) g.rows[j] = box.y0 + (double(j) + 0.5) / g.scale;
  g.polygon_mask = rasterize_path(polygon, g.width, g.rows, g.x0, g.scale);
  const std::size_t set = differing_cells(g.polygon_mask, {});
  g.filled = static_cast<double>(std::max<std::size_t>(set, 1));
  double perimeter = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) perimeter += length(ring[(i + 1) % ring.size()] - ring[i]);
  g.allowed = std::max(mask_difference_limit * g.filled, 0.25 * goal * perimeter * g.scale * g.scale);
  return g;
}

// A fit as the checks see it; the mask is only drawn when asked or needed.
struct Verdict {
  double deviation = 0.0;
  double mask_percent = 0.0;
  bool accepted = false;
};

Verdict judge(std::span<const Point> polygon, const OutlinePath& fit, const CheckGrid& grid,
              double deviation_limit, bool tracing) {
  Verdict v;
  v.deviation = fit_deviation(polygon, fit);
  const bool close_enough = v.deviation <= deviation_limit;
  if (close_enough || tracing) {
    const double differing = static_cast<double>(grid.differing(fit));
    const double ratio = differing / grid.filled;
    v.mask_percent = ratio * 100.0;
    v.accepted = close_enough && !(differing > grid.allowed);
  }
  return v;
}

std::size_t element_count(const OutlinePath& p) { return p.elements.size(); }

// A fit on the calling thread; the polygon itself when the fitter gives up.
// A straight side kept as one line asks for at least this many units of it:
// the lines of the pieces' hulls, not the chords of a flattened arc.
double straight_edge_of(double accuracy) { return std::max(6.0, 8.0 * accuracy); }

OutlinePath fit_here(const OutlinePath& polygon, double accuracy, double corner_angle, bool straight_sides) {
  CurveFitSettings settings;
  settings.accuracy = accuracy;
  settings.corner_angle = corner_angle;
  settings.mode = CurveFitMode::Subdivision;
  if (straight_sides) settings.straight_edge = straight_edge_of(accuracy);
  Result<CurveFit> fit = seam_run.load()(polygon, settings);
  if (!fit) return polygon;
  return std::move(fit->path);
}

// Step 9's worker: the optimised fit when it answers in time, none
// otherwise. A miss switches the optimised fit off on this thread.
std::optional<OutlinePath> fit_on_worker(const OutlinePath& polygon, double accuracy, bool straight_sides) {
  CurveFitSettings settings;
  settings.accuracy = accuracy;
  settings.corner_angle = first_corner_angle;
  settings.mode = CurveFitMode::Optimising;
  if (straight_sides) settings.straight_edge = straight_edge_of(accuracy);
  std::promise<FitMessage> sender;
  std::future<FitMessage> receiver = sender.get_future();
  try {
    std::thread(fit_worker_main, polygon, settings, std::move(sender)).detach();
  } catch (const std::system_error&) {
    return std::nullopt;  // no thread to be had: fit here instead
  }
  bool missed = receiver.wait_for(std::chrono::nanoseconds(seam_limit_ns.load())) !=
                std::future_status::ready;
  if (!missed) {
    try {
      FitMessage message = receiver.get();
      if (message) return message;
      return std::nullopt;  // the fit gave up: quietly fit here
    } catch (const std::future_error&) {
      // The worker ended without a word: a miss like any other.
    }
  }
  optimised_fit_allowed = false;
  write_terminal_line(message(MessageKey::ink_fit_stalled));
  return std::nullopt;
}

void write_svg(const char* folder, const OutlinePath& polygon, const OutlinePath& fit) {
  const Box b = inflate(path_bounds(polygon).value_or(Box{}), 20.0);
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='";
  append_svg_number(svg, b.x0);
  svg += ' ';
  append_svg_number(svg, -b.y1);
  svg += ' ';
  append_svg_number(svg, b.x1 - b.x0);
  svg += ' ';
  append_svg_number(svg, b.y1 - b.y0);
  svg += "' width='1200'><g transform='scale(1,-1)'><path d='";
  svg += svg_path_data(polygon);
  svg += "' fill='none' stroke='#888' stroke-width='1'/><path d='";
  svg += svg_path_data(fit);
  svg += "' fill='none' stroke='#d33' stroke-width='1.5'/></g></svg>";
  const std::string file =
      std::string(folder) + "/silhouette-" + std::to_string(static_cast<long long>(getpid())) + ".svg";
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out << svg;  // a failed write changes nothing
}


}  // namespace

void set_silhouette_fit_seam(const SilhouetteFitSeam& seam) {
  seam_run.store(seam.run ? seam.run : &fit_curves);
  seam_limit_ns.store(static_cast<std::int64_t>(seam.worker_time_limit.count()));
}

void profile_step(std::string_view label, std::chrono::steady_clock::time_point start) {
  if (!env_set("TARVENEL_PROFILE")) return;
  const auto now = std::chrono::steady_clock::now();
  const long long ms =
      now < start ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
  const std::string line = "encrage · " + std::string(label) + " : " + std::to_string(ms) + " ms\n";
  std::fputs(line.c_str(), stderr);
}

// Never below 3.2: the outline's nodes and handles are whole units, and
// rounding them alone moves it by up to half a unit, so a thin brush held
// to 0.8 (half a floor of 1.6) missed it whatever the fit.
double silhouette_accuracy(double step, double min_thickness) {
  return std::min(std::max(0.25 * step, 3.2), std::max(0.1 * min_thickness, 3.2));
}

// The fit works to half the accuracy, and 2 units at most.
double fit_goal(double accuracy) { return std::min(0.5 * accuracy, 2.0); }

double shortest_straight_side(double step, double min_thickness) {
  return straight_edge_of(fit_goal(silhouette_accuracy(step, min_thickness)));
}

std::vector<Contour> fit_outline_curves(const std::vector<Contour>& contours, double accuracy) {
  std::vector<Contour> out;
  for (const Contour& c : contours) {
    OutlinePath curved;
    append_contour_path(c, curved);
    // As a polygon whose corners, cut off by the bands' arcs, are sharp again.
    std::vector<Point> ring;
    for (const TracedRing& r : flatten_traced(curved, 0.1 * accuracy).rings) {
      for (const TracedPoint& q : r.points) {
        if (ring.empty() || length(q.p - ring.back()) > 1e-9) ring.push_back(q.p);
      }
    }
    if (ring.size() >= 2 && length(ring.back() - ring.front()) < 1e-9) ring.pop_back();
    // Points a hair apart (a boolean result repeats a crossing) would make
    // an empty segment, which leaves its neighbours' tangents unknown.
    std::vector<Point> tips = sharpen_tips(std::move(ring));
    std::vector<Point> apart;
    for (Point q : tips) {
      if (apart.empty() || length(q - apart.back()) > 0.01) apart.push_back(q);
    }
    while (apart.size() >= 2 && length(apart.back() - apart.front()) <= 0.01) apart.pop_back();
    const OutlinePath path = polygon_path(apart);
    CurveFitSettings settings;
    settings.accuracy = accuracy;
    settings.corner_angle = first_corner_angle;
    settings.mode = CurveFitMode::Subdivision;
    settings.straight_edge = straight_edge_of(accuracy);  // the lines of a boolean result stay lines
    settings.widest_turn = 150.0 * 3.14159265358979323846 / 180.0;
    Result<CurveFit> fit = fit_curves(path, settings);
    std::vector<Contour> made = fit ? contours_from_path(fit->path) : std::vector<Contour>{c};
    for (Contour& m : made) {
      m.closed = true;
      round_contour_keeping_smooth(m);
      clean_polygon(m, true);
      out.push_back(std::move(m));
    }
  }
  return out;
}

double fit_deviation(std::span<const Point> polygon, const OutlinePath& fit) {
  std::vector<std::pair<Point, Point>> poly_edges;
  const std::size_t n = polygon.size();
  if (n >= 2) {
    for (std::size_t i = 0; i < n; ++i) poly_edges.emplace_back(polygon[i], polygon[(i + 1) % n]);
  }
  const TracedFlattening flat = flatten_traced(fit, 0.2);
  std::vector<std::pair<Point, Point>> fit_edges;
  std::vector<Point> fit_points;  // the ends of the edges
  for (const TracedRing& ring : flat.rings) {
    const std::size_t m = ring.points.size();
    if (m >= 2) {
      for (const TracedPoint& q : ring.points) fit_points.push_back(q.p);
    }
    for (std::size_t i = 0; i + 1 < m; ++i) fit_edges.emplace_back(ring.points[i].p, ring.points[i + 1].p);
    if (ring.closed && m >= 2) fit_edges.emplace_back(ring.points[m - 1].p, ring.points[0].p);
  }
  const EdgeGrid fit_grid(std::move(fit_edges));
  const EdgeGrid poly_grid(std::move(poly_edges));
  double a = 0.0;
  if (fit_grid.empty()) {
    a = infinite_distance;
  } else {
    for (Point p : polygon) a = std::max(a, fit_grid.distance(p, a));
  }
  double b = 0.0;
  if (poly_grid.empty()) {
    b = infinite_distance;
  } else {
    for (Point p : fit_points) b = std::max(b, poly_grid.distance(p, b));
  }
  return std::max(a, b);
}

void fit_worker_main(OutlinePath polygon, CurveFitSettings settings, std::promise<FitMessage> sender) {
  FitMessage message;
  try {
    Result<CurveFit> fit = seam_run.load()(polygon, settings);
    if (fit) message = std::move(fit->path);
  } catch (...) {
    message.reset();  // whatever went wrong inside the fit, it answers none
  }
  try {
    sender.set_value(std::move(message));
  } catch (...) {
    // Nobody can read it any more: drop it.
  }
}

std::vector<Contour> fit_silhouette(OutlinePath pieces, bool for_build,
                                    std::span<const StrokeCap> cuts, double step,
                                    double min_thickness, bool straight_sides) {
  std::vector<Contour> result;
  if (pieces.empty()) return result;
  const auto t0 = std::chrono::steady_clock::now();

  std::optional<std::vector<OutlinePath>> united =
      union_paths_robust(pieces, OutlinePath{}, BoolOp::Union);
  if (!united) return result;
  std::vector<OutlinePath> silhouettes = std::move(*united);
  if (!cuts.empty()) {
    OutlinePath all;
    for (const OutlinePath& s : silhouettes) {
      all.elements.insert(all.elements.end(), s.elements.begin(), s.elements.end());
    }
    const OutlinePath rects = cut_rectangles(cuts);
    if (auto cut = union_paths_robust(all, rects, BoolOp::Difference)) silhouettes = std::move(*cut);
  }
  profile_step("union (" + std::to_string(pieces.elements.size()) + " éléments)", t0);

  // A step or thickness that is not a number would poison every tolerance;
  // it counts as 0, which leaves the accuracy's floor.
  const double s = std::isfinite(step) ? step : 0.0;
  const double m = std::isfinite(min_thickness) ? min_thickness : 0.0;
  const double accuracy = silhouette_accuracy(s, m);
  // The fit thins the polygon by a quarter of its goal, so that rounding to
  // whole units still leaves the outline within half the accuracy of the
  // sweep.
  const double goal = fit_goal(accuracy);
  const double thinning = std::min(0.25 * goal, 0.1);
  const double deviation_limit = std::max(accuracy, 2.0);

  for (const OutlinePath& silhouette : silhouettes) {
    std::vector<Point> p = thin(polygon_of(silhouette), thinning);
    if (p.size() < 3) continue;

    // Start at the sharpest vertex (the last of equals), where a corner
    // is most likely, so that no corner falls inside the first run.
    std::size_t start = 0;
    double sharpest = -1.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const double a = turning_angle(p, i);
      if (a >= sharpest) {
        sharpest = a;
        start = i;
      }
    }
    std::rotate(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(start), p.end());
    const OutlinePath polygon = polygon_path(p);

    std::optional<OutlinePath> first;
    if (for_build && p.size() <= optimised_point_limit && optimised_fit_allowed) {
      first = fit_on_worker(polygon, goal, straight_sides);
    }
    if (!first) first = fit_here(polygon, goal, first_corner_angle, straight_sides);

    const CheckGrid grid = check_grid(polygon, p, goal);
    const bool tracing = env_set("TARVENEL_INK_TRACE");
    const Verdict verdict = judge(p, *first, grid, deviation_limit, tracing);
    if (tracing) {
      const std::string line = "silhouette : " + std::to_string(element_count(silhouette)) +
                               " sommets → " + std::to_string(p.size()) +
                               " après éclaircissement, écart maximal " + fixed1(verdict.deviation) +
                               " pour une précision " + fixed1(accuracy) + ", masques différents de " +
                               fixed1(verdict.mask_percent) + " % (" +
                               std::to_string(element_count(*first)) + " éléments)\n";
      std::fputs(line.c_str(), stderr);
      const char* folder = std::getenv("TARVENEL_INK_SVG");
      if (folder != nullptr && is_valid_utf8(folder)) write_svg(folder, polygon, *first);
    }

    OutlinePath accepted = std::move(*first);
    if (!verdict.accepted) {
      OutlinePath retry = fit_here(polygon, goal, retry_corner_angle, straight_sides);
      const Verdict again = judge(p, retry, grid, deviation_limit, tracing);
      if (tracing) {
        const std::string line = "   reprise avec plus d'angles : écart " + fixed1(again.deviation) +
                                 ", masques différents de " + fixed1(again.mask_percent) + " % (" +
                                 std::to_string(element_count(retry)) + " éléments)\n";
        std::fputs(line.c_str(), stderr);
      }
      if (again.accepted) {
        accepted = std::move(retry);
      } else {
        accepted = polygon;
        if (tracing) std::fputs("   polygone gardé tel quel\n", stderr);
      }
    }

    for (Contour& c : contours_from_path(accepted)) {
      round_contour_keeping_inside(c);
      // A flat curve next to a smooth node stays a curve where making it a
      // line would leave the node a kink a reviewer sees at a close zoom.
      clean_polygon(c, true);
      result.push_back(std::move(c));
    }
  }
  drop_specks(result);
  orient_contours(result);
  return result;
}

}  // namespace tv
