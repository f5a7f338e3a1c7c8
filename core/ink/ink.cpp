#include "core/ink/ink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/base/parallel.h"
#include "core/ink/ink_bounds.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/ink/spine_thinning.h"
#include "core/ink/stroke_cache.h"
#include "core/ink/stroke_corners.h"
#include "core/ink/stroke_expansion.h"
#include "core/ink/stroke_outline.h"
#include "core/ink/stroke_pieces.h"
#include "core/ink/thin_stroke.h"
#include "core/geom/path.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"

namespace tv {
namespace {

using Clock = std::chrono::steady_clock;

// Smoothing belongs to the quick expansion; the fitted outline ignores it.
Brush fit_brush(const Brush& b) {
  Brush out = bounded_brush(b);
  out.smoothing = 0.0;
  return out;
}

std::size_t node_count(const std::vector<Contour>& contours) {
  std::size_t n = 0;
  for (const Contour& c : contours) n += c.nodes.size();
  return n;
}

template <class... Args>
std::string label(const char* format, Args... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// The fitted outline of one stroke. `made`: its pieces when the caller has
// built them already.
std::vector<Contour> fit_stroke(const Contour& stroke, const Brush& brush, bool for_build, StrokePieces* made) {
  // A nib of about a unit has no outline to fit: whole units are its shape.
  if (is_thin_brush(brush)) return thin_stroke_outline(stroke, brush);
  const auto t0 = Clock::now();
  StrokePieces p = made ? std::move(*made) : build_stroke_pieces(stroke, brush);
  profile_step(label("morceaux (%zu éléments)", p.pieces.elements.size()), t0);
  const auto t1 = Clock::now();
  // The pieces come clipped at their ends' cuts: nothing is cut from the
  // whole silhouette.
  std::vector<Contour> out = fit_silhouette(std::move(p.pieces), for_build, {}, p.step, p.min_thickness, p.straight_sides);
  profile_step(label("silhouette (%zu contours, %zu nœuds)", out.size(), node_count(out)), t1);
  return out;
}

struct StrokeJob {
  const Contour* stroke = nullptr;
  Brush brush;
  std::uint64_t key = 0;
  StrokePieces* made = nullptr;
  std::optional<std::vector<Contour>> outline;  // from the cache, or once fitted
};

// Fits the strokes the cache did not have, one fit for each key, side by
// side on a few threads, the calling one among them: a layer waits for its
// slowest stroke rather than for all of them in turn. Every fit has the
// calling thread's permission of the optimised fit until one of them misses
// its time; then the rest, and the calling thread, fit by subdivision. The
// cache is read and filled on the calling thread alone.
void fit_missing(std::vector<StrokeJob>& jobs, bool for_build) {
  std::vector<std::size_t> todo;  // the first stroke of each missing key
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].outline) continue;
    const bool seen = std::any_of(todo.begin(), todo.end(), [&](std::size_t j) { return jobs[j].key == jobs[i].key; });
    if (!seen) todo.push_back(i);
  }
  std::vector<std::exception_ptr> failed(todo.size());
  const bool allowed = optimised_fit_allowed;
  std::atomic<bool> withdrawn{false};
  auto fit = [&](std::size_t k) {
    StrokeJob& job = jobs[todo[k]];
    optimised_fit_allowed = allowed && !withdrawn.load();
    try {
      job.outline = fit_stroke(*job.stroke, job.brush, for_build, job.made);
    } catch (...) {
      failed[k] = std::current_exception();
    }
    if (!optimised_fit_allowed) withdrawn.store(true);
  };
  for_each_index(todo.size(), worker_count(todo.size(), 1), fit, 1);
  optimised_fit_allowed = allowed && !withdrawn.load();
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
  for (std::size_t i : todo) stroke_cache_put(jobs[i].key, *jobs[i].outline);
  for (StrokeJob& job : jobs) {
    if (job.outline) continue;
    for (std::size_t i : todo) {
      if (jobs[i].key == job.key) {
        job.outline = jobs[i].outline;
        break;
      }
    }
  }
}

}  // namespace

namespace {
Layer expand_with_dots(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                       const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& choices,
                       const std::vector<bool>& broad_dots);

// The key of a layer's ink: its contours, its brushes and its strokes'
// keys, which go to `stroke_keys` in the order of the strokes.
std::uint64_t layer_ink_key(const Layer& layer, bool for_build,
                            std::vector<std::uint64_t>& stroke_keys) {
  const Brush layer_brush = fit_brush(*layer.ink);
  stroke_keys.clear();
  for (const Contour& c : layer.contours) {
    if (!c.closed) stroke_keys.push_back(stroke_key(c, c.ink ? fit_brush(*c.ink) : layer_brush, for_build));
  }
  return inked_layer_key(layer.contours, stroke_keys, layer_brush, for_build);
}

// The layer without its ink and strokes: its closed contours, which are
// drawn as they stand.
Layer closed_contours_of(const Layer& layer) {
  Layer out = clone_layer(layer);
  out.ink.reset();
  out.contours.clear();
  for (const Contour& c : layer.contours) {
    if (!c.closed) continue;
    out.contours.push_back(c);
    out.contours.back().ink.reset();
  }
  return out;
}
}  // namespace

namespace {

// The layer with the strokes that continue one another made one stroke,
// drawn as one movement of the brush; none when no stroke continues another.
std::optional<Layer> with_joined_strokes(const Layer& layer, const std::vector<StrokeJoin>& joins) {
  if (joins.empty()) return std::nullopt;
  Layer out = clone_layer(layer);
  out.contours = join_strokes(layer.contours, joins);
  return out;
}

std::optional<Layer> with_joined_strokes(const Layer& layer) {
  if (!layer.ink) return std::nullopt;
  return with_joined_strokes(layer, find_stroke_joins(layer.contours, layer.ink));
}

// The full path for a layer whose strokes are already joined. `made`: the
// pieces of the layer's strokes, in order, when built already.
Layer ink_joined_full(const Layer& layer, bool for_build, std::vector<StrokePieces>* made = nullptr) {
  const Brush layer_brush = fit_brush(*layer.ink);
  Layer out = closed_contours_of(layer);
  const std::size_t kept = out.contours.size();
  std::vector<std::uint64_t> keys;
  // An unchanged layer costs one hash more than its strokes, and no union.
  const std::uint64_t layer_key = layer_ink_key(layer, for_build, keys);
  if (auto hit = layer_cache_get(layer_key)) {
    out.contours = std::move(*hit);
    return out;
  }
  int strokes = 0;
  std::vector<StrokeJob> jobs;
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    StrokeJob job;
    job.stroke = &c;
    job.brush = c.ink ? fit_brush(*c.ink) : layer_brush;
    const std::size_t at = static_cast<std::size_t>(strokes);
    job.key = keys[at];
    job.made = made && at < made->size() ? &(*made)[at] : nullptr;
    job.outline = stroke_cache_get(job.key);
    jobs.push_back(std::move(job));
    ++strokes;
  }
  fit_missing(jobs, for_build);
  std::vector<Contour> collected;
  for (StrokeJob& job : jobs) {
    for (Contour& k : *job.outline) collected.push_back(std::move(k));
  }
  if (collected.empty()) {
    layer_cache_put(layer_key, out.contours);
    return out;
  }
  for (Contour& c : collected) out.contours.push_back(std::move(c));

  if (kept > 0 || strokes >= 2) {
    const auto t = Clock::now();
    merge_pieces(out.contours);  // on failure the silhouettes stay as they are
    // A stroke's round end that only touches another's side (the arch's
    // start on the stem) leaves a unit's bump on it once both are rounded.
    straighten_grazed_sides(out.contours, 1.0);
    smooth_shallow_joints(out.contours, 0.4);
    profile_step(label("fusion de %d silhouettes (%zu nœuds)", strokes, node_count(out.contours)), t);
  }
  if (layer_brush.melt > 0.0) {
    // Growing and shrinking by one radius closes the notches where strokes meet.
    const auto t = Clock::now();
    // The band's size grows with the radius: past a few nib widths a melt
    // changes nothing but the time it takes.
    const double grown = std::fmin(layer_brush.melt * layer_brush.max * 0.5, max_melt_radius);
    const double r = grown > 1.0 ? grown : 1.0;
    // On failure the union stays as it is. The melt's arcs at a tapered
    // tip, a few units long, may meet a short side at a slight turn of a
    // unit's handle: that pair becomes one curve, as it does before.
    if (melt_outline(out.contours, r)) smooth_shallow_joints(out.contours, 0.4);
    profile_step(label("fusion des jonctions (rayon %.0f)", r), t);
  }
  layer_cache_put(layer_key, out.contours);
  return out;
}

}  // namespace

Layer ink_layer_full(const Layer& layer, bool for_build) {
  if (!layer.ink) return clone_layer(layer);
  const std::optional<Layer> joined = with_joined_strokes(layer);
  return ink_joined_full(joined ? *joined : layer, for_build);
}

namespace {

// The build's ink of a layer whose strokes are already joined. Every stroke
// is fitted, whatever its brush: the plain expansion and one union, quicker,
// leave round brushes several units off their sweep and their joins in
// facets. Only a layer without strokes, whose closed contours are exact as
// they stand, is united as it is.
Layer ink_joined(const Layer& strokes) {
  const bool any_stroke =
      std::any_of(strokes.contours.begin(), strokes.contours.end(), [](const Contour& c) { return !c.closed; });
  if (!any_stroke) {
    Layer out = closed_contours_of(strokes);
    if (merge_pieces(out.contours)) return out;
  }
  return ink_joined_full(strokes, true);
}

}  // namespace

Layer ink_layer(const Layer& layer) {
  if (!layer.ink) return clone_layer(layer);
  const std::optional<Layer> joined = with_joined_strokes(layer);
  return ink_joined(joined ? *joined : layer);
}

namespace {

// A stroke of one on-curve node and no segment, drawn as the nib's dot: a
// circle of the node's radius, four cubics, the same in every master.
bool is_dot(const Contour& c) {
  if (c.closed || c.nodes.empty()) return false;
  std::size_t on = 0;
  bool one_point = true;  // nodes all on one spot draw a dot too
  for (const Node& n : c.nodes) {
    on += n.kind != NodeKind::Off;
    one_point = one_point && std::hypot(n.x - c.nodes[0].x, n.y - c.nodes[0].y) < 1e-9;
  }
  return on == 1 || (on >= 1 && one_point);
}

// A disc narrower than two units on whole units: four nodes a unit from
// the centre, each side a curve whose handles lie on its start and on the
// centre (or both on the centre, or on the ends), which fills 0.8 (0.2, 2)
// square units: the one of the three nearest the disc's area.
Contour whole_unit_dot(Point centre, double r) {
  const double area = std::numbers::pi * r * r;
  enum Handles { Centre, StartAndCentre, Ends };
  Handles h = StartAndCentre;
  double best = std::abs(0.8 - area);
  if (std::abs(0.2 - area) < best) {
    best = std::abs(0.2 - area);
    h = Centre;
  }
  if (std::abs(2.0 - area) < best) h = Ends;
  const Point c{std::round(centre.x), std::round(centre.y)};
  const Point tips[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  Contour out;
  out.closed = true;
  auto add = [&](Point p, NodeKind kind) {
    Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = kind;
    out.nodes.push_back(n);
  };
  for (int i = 0; i < 4; ++i) {
    const Point a = c + tips[i], b = c + tips[(i + 1) % 4];
    if (i == 0) add(a, NodeKind::Curve);
    add(h == Centre ? c : a, NodeKind::Off);
    add(h == Ends ? b : c, NodeKind::Off);
    if (i < 3) add(b, NodeKind::Curve);
  }
  return out;
}

Contour round_dot(const Node& at, double r) {
  constexpr double k = 0.5522847498307936;
  if (r < 1.0) return whole_unit_dot({at.x, at.y}, r);
  Contour c;
  c.closed = true;
  const double x = at.x, y = at.y;
  auto add = [&](double px, double py, NodeKind kind) {
    Node n;
    n.x = px;
    n.y = py;
    n.kind = kind;
    c.nodes.push_back(n);
  };
  add(x + r, y, NodeKind::Curve);
  add(x + r, y + k * r, NodeKind::Off);
  add(x + k * r, y + r, NodeKind::Off);
  add(x, y + r, NodeKind::Curve);
  add(x - k * r, y + r, NodeKind::Off);
  add(x - r, y + k * r, NodeKind::Off);
  add(x - r, y, NodeKind::Curve);
  add(x - r, y - k * r, NodeKind::Off);
  add(x - k * r, y - r, NodeKind::Off);
  add(x, y - r, NodeKind::Curve);
  add(x + k * r, y - r, NodeKind::Off);
  add(x + r, y - k * r, NodeKind::Off);
  return c;
}

// A broad nib set down without moving: its own rectangle, the nib's width
// along its angle and its edge across, as the fitted ink of one master has
// it. Four lines, counter-clockwise.
Contour broad_dot(const Node& at, const Brush& b, double width) {
  constexpr double pi = 3.14159265358979323846;
  const double a = b.angle * pi / 180.0;
  const Point h = Point{std::cos(a), std::sin(a)} * (width / 2.0);
  const Point m = Point{-std::sin(a), std::cos(a)} * (std::fmax(b.edge, 1.0) / 2.0);
  const Point c{at.x, at.y};
  Contour out;
  out.closed = true;
  for (Point p : {c - h - m, c + h - m, c + h + m, c - h + m}) {
    Node n;
    n.x = p.x;
    n.y = p.y;
    n.kind = NodeKind::Line;
    out.nodes.push_back(n);
  }
  return out;
}

// Whether the brush of each open contour of the layer is a broad nib.
std::vector<bool> broad_strokes(const Layer& layer) {
  std::vector<bool> out;
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    const std::optional<Brush>& b = c.ink ? c.ink : layer.ink;
    out.push_back(b && b->nib == Nib::Broad);
  }
  return out;
}

// The plain expansion with a dot for every one-node stroke, after the
// sections of the other strokes: the nib's rectangle where `broad_dots`
// says so for the stroke (every master's nib is broad there), else a disc.
Layer expand_with_dots(const Layer& layer, const std::optional<std::vector<CornerList>>& corners,
                       const std::optional<SideCounts>& counts, const std::optional<StrokeChoices>& choices,
                       const std::vector<bool>& broad_dots) {
  Layer out = expand_strokes(layer, corners, counts, choices, true);
  if (!layer.ink) return out;
  const Brush layer_brush = bounded_brush(*layer.ink);
  std::size_t stroke = 0;
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    const bool broad = stroke < broad_dots.size() && broad_dots[stroke];
    ++stroke;
    if (!is_dot(c) || !stroke_is_inkable(c)) continue;
    for (const Node& n : c.nodes) {
      if (n.kind == NodeKind::Off) continue;
      const Brush b = c.ink ? bounded_brush(*c.ink) : layer_brush;
      const double r = stroke_radius(b, n.w && std::isfinite(*n.w) ? n.w : std::nullopt);
      out.contours.push_back(broad ? broad_dot(n, b, 2.0 * r) : round_dot(n, r));
      break;
    }
  }
  return out;
}

// Sections whose nodes all sit on one point draw no area: a zero-area
// two-node contour in the font. They go, as long as every master agrees;
// otherwise they stay, so that the masters keep the same contours.
bool is_flat(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return std::abs(path_signed_area(p)) < 1e-9;
}

std::size_t flat_count(const std::vector<Contour>& contours) {
  return static_cast<std::size_t>(std::count_if(contours.begin(), contours.end(), is_flat));
}

void drop_flat_sections(std::vector<Contour>& contours) { std::erase_if(contours, is_flat); }

// The quick picture of a layer past the work bound: its closed contours
// and the nib pieces of its strokes, overlapping, without union or fit.
Layer raw_pieces(const Layer& layer, const std::vector<StrokePieces>& pieces) {
  Layer out = closed_contours_of(layer);
  for (const StrokePieces& p : pieces) {
    std::vector<Point> poly;
    auto flush = [&] {
      if (poly.size() >= 3) {
        Contour c;
        c.closed = true;
        for (Point q : poly) {
          Node n;
          n.x = q.x;
          n.y = q.y;
          n.kind = NodeKind::Line;
          c.nodes.push_back(n);
        }
        out.contours.push_back(std::move(c));
      }
      poly.clear();
    };
    for (const PathElement& e : p.pieces.elements) {
      if (e.verb == PathVerb::Move || e.verb == PathVerb::Line) poly.push_back(e.pts[0]);
      if (e.verb == PathVerb::Close) flush();
    }
    flush();
  }
  return out;
}

std::uint64_t build_key(const Layer& layer) {
  std::vector<std::uint64_t> keys;
  // The layer's width and the like do not change its ink; its nodes do.
  return layer_ink_key(layer, true, keys) ^ 0x5bd1e995u;
}

// One background thread inks the layers that the canvas could not: the
// build's own ink, kept by layer key. It is never stopped; its state is
// never freed, so that a thread still inking at exit touches nothing gone.
struct Finisher {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::pair<std::uint64_t, Layer>> queue;
  std::unordered_set<std::uint64_t> queued;
  std::unordered_map<std::uint64_t, std::vector<Contour>> done;
  bool busy = false;
  bool started = false;
  std::atomic<std::uint64_t> generation{0};

  void run() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return !queue.empty(); });
      auto [key, layer] = std::move(queue.front());
      queue.pop_front();
      busy = true;
      hold.unlock();
      std::vector<Contour> contours = ink_layer(layer).contours;
      hold.lock();
      if (done.size() > 4096) done.clear();
      done.insert_or_assign(key, std::move(contours));
      queued.erase(key);
      busy = false;
      generation.fetch_add(1);
      if (queue.empty()) idle.notify_all();
    }
  }

  std::optional<std::vector<Contour>> find(std::uint64_t key) {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = done.find(key);
    if (it == done.end()) return std::nullopt;
    return it->second;
  }

  void ask(std::uint64_t key, const Layer& layer) {
    std::lock_guard<std::mutex> hold(lock);
    if (queued.count(key) != 0 || done.count(key) != 0) return;
    if (!started) {
      try {
        std::thread([this] { run(); }).detach();
      } catch (const std::system_error&) {
        return;  // no thread to be had: the canvas keeps its own picture
      }
      started = true;
    }
    queued.insert(key);
    queue.emplace_back(key, layer);
    wake.notify_one();
  }

  void wait() {
    std::unique_lock<std::mutex> hold(lock);
    idle.wait(hold, [&] { return queue.empty() && !busy; });
  }
};

thread_local std::uint64_t simplified_shown = 0;

Finisher& finisher() {
  static Finisher* f = new Finisher;  // never freed: see above
  return *f;
}

}  // namespace

namespace {
using Masters = std::map<std::string, Layer>;
Layer ink_sections_for_font(const Masters& masters, const Layer& layer);
Layer ink_sections_as_drawn(const Masters& masters, const Layer& layer);
}  // namespace

Layer ink_layer_for_font(const Glyph& glyph, const Layer& layer, std::size_t master_count) {
  if (!layer.ink) return clone_layer(layer);
  if (master_count > 1) {
    // Strokes are joined only where every master joins them, so that the
    // masters keep the same contours.
    const std::vector<StrokeJoin> joins = shared_stroke_joins(glyph.layers);
    if (joins.empty()) return ink_sections_for_font(glyph.layers, layer);
    // Only the inked masters' strokes count, and of the other masters only
    // their brush and contours: the rest of the glyph is not copied.
    Masters joined;
    const Layer* own = nullptr;  // the shown master among the joined ones
    for (const auto& [name, other] : glyph.layers) {
      if (!other.ink) continue;
      Layer& into = joined[name];
      if (&other == &layer) {
        into = clone_layer(other);
        own = &into;
      } else {
        into.ink = other.ink;
      }
      into.contours = join_strokes(other.contours, joins);
    }
    if (own) return ink_sections_for_font(joined, *own);
    Layer alone = clone_layer(layer);
    alone.contours = join_strokes(layer.contours, joins);
    return ink_sections_for_font(joined, alone);
  }
  return ink_layer(layer);
}

namespace {

// The plain expansion of one master, its dense strokes thinned first with
// the same nodes in every master.
Layer ink_sections_for_font(const Masters& given, const Layer& given_layer) {
  // A run must be dense in every master: when the shown one has none, no
  // master is thinned, and nothing is copied.
  if (!has_dense_strokes(given_layer)) return ink_sections_as_drawn(given, given_layer);
  std::vector<const Layer*> all;
  std::size_t self = given.size();
  for (const auto& [name, other] : given) {
    if (&other == &given_layer) self = all.size();
    all.push_back(&other);
  }
  if (self == given.size()) all.push_back(&given_layer);
  std::vector<Layer> thinned = thin_dense_strokes(all);
  Masters masters;
  std::size_t i = 0;
  for (const auto& [name, other] : given) masters.emplace(name, std::move(thinned[i++]));
  const Layer& layer = self < given.size() ? std::next(masters.begin(), static_cast<std::ptrdiff_t>(self))->second
                                           : thinned[self];
  return ink_sections_as_drawn(masters, layer);
}

// Whole units may lay a short handle onto its node (the side about a near
// cusp), or turn a short side, where the curve then turns as at a corner: such a node, marked
// smooth before, is marked a corner, as it is drawn. `exact` is the contour
// before rounding, node for node; the tangents come from the nearest
// control points that differ from the node.
void mark_collapsed_corners(const Contour& exact, Contour& c) {
  constexpr double cos_20_degrees = 0.9396926207859084;
  if (exact.nodes.size() != c.nodes.size()) return;
  const std::vector<ContourSegment> segs = contour_segments(c);
  auto collapsed = [&](std::size_t handle, std::size_t at) {
    const Point was{exact.nodes[handle].x - exact.nodes[at].x, exact.nodes[handle].y - exact.nodes[at].y};
    return length(was) > 0.0 && c.nodes[handle].x == c.nodes[at].x && c.nodes[handle].y == c.nodes[at].y;
  };
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const ContourSegment& before = segs[i];
    const ContourSegment& after = segs[(i + 1) % segs.size()];
    Node& node = c.nodes[before.end];
    if (!node.smooth) continue;
    const bool laid = (!before.off_curves.empty() && collapsed(before.off_curves.back(), before.end)) ||
                      (!after.off_curves.empty() && collapsed(after.off_curves.front(), before.end));
    // Or turn a side only a unit or two long (a tap's) away from its cap.
    auto short_side = [](const ContourSegment& s) { return length(s.curve.end() - s.curve.start()) < 3.0; };
    if (!laid && !short_side(before) && !short_side(after)) continue;
    const BezierSegment& a = before.curve;
    const BezierSegment& b = after.curve;
    Point in{}, out{};
    for (std::size_t k = a.order(); k-- > 0 && length(in) == 0.0;) in = a.end() - a.pts[k];
    for (std::size_t k = 1; k <= b.order() && length(out) == 0.0; ++k) out = b.pts[k] - b.start();
    if (length(in) == 0.0 || length(out) == 0.0) continue;
    if (dot(in, out) < cos_20_degrees * length(in) * length(out)) node.smooth = false;
  }
}

// The plain expansion of one master as its strokes stand, cut at the corners
// all masters share, each curve's sides drawn with as many pieces as the
// master needing the most needs.
Layer ink_sections_as_drawn(const Masters& masters, const Layer& layer) {
  const auto corners = shared_stroke_corners(masters);
  std::vector<SideCounts> each;
  bool shown_among = false;
  for (const auto& [name, other] : masters) {
    if (!other.ink) continue;
    each.push_back(stroke_side_counts(other, true));
    shown_among = shown_among || &other == &layer;
  }
  if (!shown_among) each.push_back(stroke_side_counts(layer, true));
  const std::optional<SideCounts> counts = shared_side_counts(each);
  // The sides that leaning cuts leave nothing of, and the discs of pressure
  // that changes faster than a spine allows, chosen once for every master.
  std::vector<StrokeChoices> chosen;
  for (const auto& [name, other] : masters) {
    if (other.ink) chosen.push_back(stroke_choices(other, corners, counts, true));
  }
  if (!shown_among) chosen.push_back(stroke_choices(layer, corners, counts, true));
  const std::optional<StrokeChoices> choices = shared_stroke_choices(chosen);
  // A dot keeps its nib's shape where every master's nib is broad; where
  // the masters' nibs differ it is a disc in all, so that they still match.
  std::vector<bool> broad = broad_strokes(layer);
  for (const auto& [name, other] : masters) {
    if (!other.ink) continue;
    const std::vector<bool> theirs = broad_strokes(other);
    for (std::size_t i = 0; i < broad.size(); ++i) broad[i] = broad[i] && i < theirs.size() && theirs[i];
  }
  Layer out = expand_with_dots(layer, corners, counts, choices, broad);
  const std::size_t here = flat_count(out.contours);
  bool flat_everywhere = true;  // a section flat in one master only must stay
  std::vector<std::vector<Contour>> theirs;
  for (const auto& [name, other] : masters) {
    if (!other.ink || &other == &layer) continue;
    theirs.push_back(expand_with_dots(other, corners, counts, choices, broad).contours);
    flat_everywhere = flat_everywhere && flat_count(theirs.back()) == here && theirs.back().size() == out.contours.size();
  }
  if (flat_everywhere) {
    drop_flat_sections(out.contours);
    for (std::vector<Contour>& t : theirs) drop_flat_sections(t);
  }
  // Rounding may bend a straight side into a flat curve where whole units
  // cannot hold it in line with its smooth neighbour: a side bent in one
  // master is a curve in every master, so that they keep the same nodes.
  std::vector<std::vector<std::size_t>> bends;
  for (const Contour& c : out.contours) bends.push_back(contour_rounding_bends(c));
  for (const std::vector<Contour>& t : theirs) {
    if (t.size() != out.contours.size()) continue;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].nodes.size() != out.contours[i].nodes.size()) continue;
      const std::vector<std::size_t> more = contour_rounding_bends(t[i]);
      std::vector<std::size_t> both;
      std::set_union(bends[i].begin(), bends[i].end(), more.begin(), more.end(), std::back_inserter(both));
      bends[i] = std::move(both);
    }
  }
  // Whole units here rather than in the compiler, which would round each
  // point alone and bend the smooth nodes; every master keeps its nodes.
  for (std::size_t i = 0; i < out.contours.size(); ++i) {
    Contour& c = out.contours[i];
    const Contour exact = c;
    round_contour_keeping_inside(c, &bends[i]);
    straighten_rounded_smooth_nodes(exact, c);
    untwist_rounded_tips(exact, c);
    mark_collapsed_corners(exact, c);
  }
  return out;
}

}  // namespace

ShownInk ink_layer_shown(const Layer& given, const Glyph* glyph, std::size_t master_count) {
  ShownInk shown;
  if (!given.ink) {
    shown.layer = clone_layer(given);
    return shown;
  }
  if (master_count > 1 && glyph) {
    shown.layer = ink_layer_for_font(*glyph, given, master_count);
    return shown;
  }
  const std::optional<Layer> joined = with_joined_strokes(given);
  const Layer& layer = joined ? *joined : given;
  const std::uint64_t key = build_key(layer);
  if (auto done = finisher().find(key)) {
    shown.layer = clone_layer(layer);
    shown.layer.ink.reset();
    shown.layer.contours = std::move(*done);
    return shown;
  }
  // The work of uniting and fitting one layer grows with the elements of its
  // pieces: past the bound it is shown as its pieces, and the build's ink is
  // made apart.
  std::vector<StrokePieces> pieces;
  std::size_t count = 0;
  const Brush layer_brush = fit_brush(*layer.ink);
  for (const Contour& c : layer.contours) {
    if (c.closed) continue;
    pieces.push_back(build_stroke_pieces(c, c.ink ? fit_brush(*c.ink) : layer_brush));
    count += pieces.back().work;
  }
  if (count > max_display_elements) {
    shown.layer = raw_pieces(layer, pieces);
    shown.simplified = true;
    finisher().ask(key, layer);
    ++simplified_shown;
    return shown;
  }
  shown.layer = ink_joined_full(layer, false, &pieces);
  finisher().ask(key, layer);
  return shown;
}

std::uint64_t finished_ink_generation() { return finisher().generation.load(); }

std::uint64_t simplified_ink_count() { return simplified_shown; }

void wait_for_finished_ink() { finisher().wait(); }

}  // namespace tv
