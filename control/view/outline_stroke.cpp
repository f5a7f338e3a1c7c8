#include "control/view/outline_stroke.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "control/view/outline_mesh.h"

namespace tv {

namespace {

// No chord for a curve that is not finite; otherwise the fill's count, so
// the line keeps to the curve however large it is on screen.
bool finite_curve(std::initializer_list<Point> pts) {
  for (Point p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Screen points closer than this to the one before add no side but a
// segment of no direction, which the painter's joins take for a turn: the
// line there is drawn up to twice as wide and off the curve.
constexpr float kSamePoint = 0.01f;

bool same_point(Vec2 a, Vec2 b) {
  return std::abs(a.x - b.x) < kSamePoint && std::abs(a.y - b.y) < kSamePoint;
}

// The toolkit's joins keep a mitre within ten half widths, so a corner
// sharper than about 11.5 degrees pulls both its sides in for their whole
// length (a spike drawn as a fading dotted line). Such a corner goes to the
// painter as two lines ending on it: each side keeps its width, and the
// tip is as long as the sides make it. Turns from 140 degrees on are cut,
// where even a whole mitre would reach out more than twice the width.
constexpr float kSharpTurnCos = 0.766f;  // cos 40°

bool sharp_turn(Vec2 a, Vec2 b, Vec2 c) {
  const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (!(lu > 0.0f) || !(lv > 0.0f)) return false;
  return (ux * vx + uy * vy) < -kSharpTurnCos * lu * lv;
}

// Paints `line` from its first point to its last as open polylines, broken
// at every sharp corner between.
void paint_open_broken(Painter& painter, const std::vector<Vec2>& line, Rgba color, float width) {
  std::size_t first = 0;
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (!sharp_turn(line[i - 1], line[i], line[i + 1])) continue;
    painter.polyline(std::vector<Vec2>(line.begin() + first, line.begin() + i + 1), false, color, width);
    first = i;
  }
  painter.polyline(std::vector<Vec2>(line.begin() + first, line.end()), false, color, width);
}

// A closed contour: whole when no corner is sharp, else from one sharp
// corner round to it again, broken at each.
void paint_closed_broken(Painter& painter, const std::vector<Vec2>& line, Rgba color, float width) {
  const std::size_t n = line.size();
  std::size_t start = n;
  if (n >= 3) {
    for (std::size_t i = 0; i < n && start == n; ++i)
      if (sharp_turn(line[(i + n - 1) % n], line[i], line[(i + 1) % n])) start = i;
  }
  if (start == n) {
    painter.polyline(line, true, color, width);
    return;
  }
  std::vector<Vec2> round;
  round.reserve(n + 1);
  for (std::size_t k = 0; k <= n; ++k) round.push_back(line[(start + k) % n]);
  paint_open_broken(painter, round, color, width);
}

float stroke_tolerance(float factor, float scale) {
  const float t = factor / scale;
  if (std::isnan(t)) return 2.0f;
  return std::clamp(t, 0.001f, 2.0f);
}

}  // namespace

void flatten_for_stroke(const OutlinePath& path, FlattenSink& sink, double tolerance) {
  const double tol = std::isnan(tolerance) ? 0.001 : std::max(tolerance, 0.001);
  Point current;
  Point start;
  using K = FlattenEvent::Kind;
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
        sink.on_event({K::Move, e.pts[0]});
        current = start = e.pts[0];
        break;
      case PathVerb::Line:
        sink.on_event({K::Line, e.pts[0]});
        current = e.pts[0];
        break;
      case PathVerb::Quad: {
        const Point p0 = current, c = e.pts[0], p = e.pts[1];
        if (finite_curve({p0, c, p})) {
          const std::size_t count = quad_chords(p0, c, p, tol);
          for (std::size_t i = 1; i <= count; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count), u = 1.0 - t;
            sink.on_event({K::Line, i == count ? p : p * (t * t) + c * (2.0 * u * t) + p0 * (u * u)});
          }
        }
        current = p;
        break;
      }
      case PathVerb::Cubic: {
        const Point p0 = current, c1 = e.pts[0], c2 = e.pts[1], p = e.pts[2];
        if (finite_curve({p0, c1, c2, p})) {
          const std::size_t count = cubic_chords(p0, c1, c2, p, tol);
          for (std::size_t i = 1; i <= count; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count), u = 1.0 - t;
            sink.on_event({K::Line, i == count ? p
                                               : p * (t * t * t) + c2 * (3.0 * u * t * t) +
                                                     c1 * (3.0 * u * u * t) + p0 * (u * u * u)});
          }
        }
        current = p;
        break;
      }
      case PathVerb::Close:
        sink.on_event({K::Close, {}});
        current = start;
        break;
    }
  }
}

void StrokeSink::paint_open() {
  if (line_.size() < 2) return;
  if (dashed_) {
    painter_.dashed_polyline(line_, placement_.color, placement_.width, 7.0f, 5.0f, 0.0f);
  } else {
    paint_open_broken(painter_, line_, placement_.color, placement_.width);
  }
}

void StrokeSink::on_event(const FlattenEvent& e) {
  const StrokePlacement& pl = placement_;
  auto screen = [&pl](Point p) {
    return Vec2{static_cast<float>(pl.origin_x + pl.scale * p.x),
                static_cast<float>(pl.origin_y - pl.scale * p.y)};
  };
  switch (e.kind) {
    case FlattenEvent::Kind::Move:
      paint_open();
      line_.assign(1, screen(e.p));
      break;
    case FlattenEvent::Kind::Line: {
      if (!std::isfinite(e.p.x) || !std::isfinite(e.p.y)) break;
      const Vec2 p = screen(e.p);
      if (!line_.empty() && same_point(line_.back(), p)) break;
      line_.push_back(p);
      break;
    }
    case FlattenEvent::Kind::Close:
      // A contour whose path comes back to its start point (every compiled
      // glyph, a closing curve) has its start twice: the closing side is
      // the one from the last point to the first.
      while (line_.size() > 1 && same_point(line_.back(), line_.front())) line_.pop_back();
      if (dashed_) {
        // The closing side is dashed like the others.
        if (!line_.empty()) {
          line_.push_back(line_.front());
          paint_open();
        }
      } else if (line_.size() >= 2) {
        paint_closed_broken(painter_, line_, pl.color, pl.width);
      }
      line_.clear();
      break;
  }
}

void StrokeSink::finish() {
  paint_open();
  line_.clear();
}

void paint_outline_stroke(Painter& painter, const OutlinePath& path, float width, Rgba color,
                          float origin_x, float origin_y, float scale) {
  StrokeSink sink(painter, {origin_x, origin_y, scale, width, color}, false);
  flatten_for_stroke(path, sink, stroke_tolerance(0.15f, scale));
  sink.finish();
}

void paint_ghost_stroke(Painter& painter, const OutlinePath& path, float width, Rgba color,
                        float origin_x, float origin_y, float scale) {
  StrokeSink sink(painter, {origin_x, origin_y, scale, width, color}, true);
  flatten_for_stroke(path, sink, stroke_tolerance(0.2f, scale));
  sink.finish();
}

}  // namespace tv
