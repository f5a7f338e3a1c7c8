/*
 * Colour scaling, text box placement and the dash cutting behind the painter's default methods. A
 * dashed line takes the visible rectangle, widens it a little, has dash_polyline cut the points
 * into short open lines within it, and passes each to the virtual polyline. The cutter walks the
 * segments in order, carrying the position in the pattern and the unfinished dash from one to the
 * next. Nothing is kept between calls.
 */
#include "control/view/painter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/base/utf8.h"

namespace tv {

// Alpha is scaled with the colour channels: 255 at factor 0.5 gives 128.
Rgba faded(Rgba c, float factor) {
  auto f = [factor](std::uint8_t v) {
    const float x = static_cast<float>(v) * factor + 0.5f;
    // Clamped before the cast, since converting a float outside the byte's range is undefined.
    return static_cast<std::uint8_t>(std::clamp(std::floor(x), 0.0f, 255.0f));
  };
  return Rgba{f(c.r), f(c.g), f(c.b), f(c.a)};
}

// With y down, a bottom anchor moves the box up by its whole height. Center at (100, 50) with size
// (40, 20) gives (80, 40) to (120, 60).
ScreenRect anchored_rect(Vec2 at, TextAnchor anchor, Vec2 size) {
  float x = at.x;
  float y = at.y;
  switch (anchor) {
    case TextAnchor::LeftTop: break;
    case TextAnchor::LeftCenter: y -= size.y * 0.5f; break;
    case TextAnchor::LeftBottom: y -= size.y; break;
    case TextAnchor::CenterTop: x -= size.x * 0.5f; break;
    case TextAnchor::Center: x -= size.x * 0.5f; y -= size.y * 0.5f; break;
    case TextAnchor::CenterBottom: x -= size.x * 0.5f; y -= size.y; break;
    case TextAnchor::RightCenter: x -= size.x; y -= size.y * 0.5f; break;
  }
  return ScreenRect{{x, y}, {x + size.x, y + size.y}};
}

namespace {

// The part [t0, t1] of the segment from (ax, ay) by (dx, dy) that lies in
// the rectangle (Liang-Barsky); none when it misses it.
std::optional<std::pair<double, double>> clip_segment(double ax, double ay, double dx, double dy,
                                                      const ScreenRect& r) {
  // Edges being entered raise t0, edges being left lower t1. From x = -10 by 40 against 0 to 20,
  // with y inside throughout, this gives 0.25 to 0.75.
  double t0 = 0.0, t1 = 1.0;
  auto edge = [&](double p, double q) {  // keeps p·t <= q
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, ax - r.min.x) || !edge(dx, r.max.x - ax) || !edge(-dy, ay - r.min.y) ||
      !edge(dy, r.max.y - ay)) {
    return std::nullopt;
  }
  return std::pair{t0, t1};
}

}  // namespace

std::vector<std::vector<Vec2>> dash_polyline(const std::vector<Vec2>& points, float dash,
                                             float gap, float offset, ScreenRect visible) {
  std::vector<std::vector<Vec2>> dashes;
  // The negated comparisons refuse NaN as well; a gap of zero is accepted.
  if (points.size() < 2 || !(dash > 0.0f) || !(gap >= 0.0f)) return dashes;
  // Counted in double and only across the visible part: a line of 1e9
  // pixels costs its visible dashes, and float steps would stop advancing
  // past about 1e8.
  const double on = dash;
  const double period = on + gap;
  auto wrap = [period](double phase) {
    double p = std::fmod(phase, period);
    if (p < 0.0) p += period;
    // fmod gives NaN for an infinite phase, so the pattern restarts at 0.
    return std::isfinite(p) ? p : 0.0;
  };
  // Phase within the pattern: below `on` is inside a dash.
  double phase = wrap(offset);
  std::vector<Vec2> current;
  auto flush = [&] {
    // A lone point makes no dash and is dropped.
    if (current.size() >= 2) dashes.push_back(std::move(current));
    current.clear();
  };
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double ax = points[i - 1].x, ay = points[i - 1].y;
    const double dx = static_cast<double>(points[i].x) - ax;
    const double dy = static_cast<double>(points[i].y) - ay;
    const double len = std::hypot(dx, dy);
    if (!std::isfinite(len)) continue;
    auto at = [&](double t) {
      return Vec2{static_cast<float>(ax + dx * t), static_cast<float>(ay + dy * t)};
    };
    const std::optional<std::pair<double, double>> inside = clip_segment(ax, ay, dx, dy, visible);
    if (!inside) {
      flush();
      phase = wrap(phase + len);
      continue;
    }
    const auto [t0, t1] = *inside;
    if (t0 > 0.0) {
      flush();
      phase = wrap(phase + t0 * len);
    }
    // Opens a dash entered partway; one carried over the vertex already has its points.
    if (current.empty() && phase < on) current.push_back(at(t0));
    double done = t0 * len;
    const double end = t1 * len;
    while (done < end) {
      // With dash 7 and gap 5, a segment of 20 from phase 0 gives dashes 0 to 7 and 12 to 19, and
      // leaves phase 8 to the next segment.
      const double boundary = phase < on ? on : period;
      const double step = std::min(boundary - phase, end - done);
      done += step;
      phase += step;
      const Vec2 p = at(len > 0.0 ? done / len : 1.0);
      if (phase >= boundary) {
        if (boundary == on) {  // a dash ends here
          current.push_back(p);
          flush();
        } else {  // a gap ends: the next dash starts
          phase = 0.0;
          current.push_back(p);
        }
        // Without this reset a zero gap would leave steps of length 0 and the loop would never
        // end.
        if (boundary == on && phase >= on && gap == 0.0f) {
          phase = 0.0;
          current.push_back(p);
        }
      } else if (phase < on) {
        // The segment ended inside a dash: its end point is kept, so the dash bends round the
        // vertex.
        current.push_back(p);
      }
    }
    if (t1 < 1.0) {
      flush();
      // The length past the visible edge still advances the pattern.
      phase = wrap(phase + (len - end));
    }
  }
  flush();
  return dashes;
}

ScreenRect Painter::visible_rect() const { return kLargestScreenRect; }

// The loop relies on next_utf8 to move pos forward, and stops at the first missing glyph.
bool Painter::has_glyphs(std::string_view text, FontFamily family, float size) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();)
    if (!has_glyph(static_cast<char32_t>(next_utf8(text, pos)), family, size)) return false;
  return true;
}

void Painter::dashed_polyline(const std::vector<Vec2>& points, Rgba color, float width,
                              float dash, float gap, float offset) {
  // A little past the visible edge, so that no cap is cut short there.
  ScreenRect visible = visible_rect();
  const float margin = width + 2.0f;
  visible.min = {visible.min.x - margin, visible.min.y - margin};
  visible.max = {visible.max.x + margin, visible.max.y + margin};
  for (const std::vector<Vec2>& d : dash_polyline(points, dash, gap, offset, visible)) {
    polyline(d, false, color, width);
  }
}

}  // namespace tv
