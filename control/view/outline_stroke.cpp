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
    painter_.polyline(line_, false, placement_.color, placement_.width);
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
        painter_.polyline(line_, true, pl.color, pl.width);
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
