#include "control/view/painter.h"

#include <algorithm>
#include <cmath>

namespace tv {

Rgba faded(Rgba c, float factor) {
  auto f = [factor](std::uint8_t v) {
    const float x = static_cast<float>(v) * factor + 0.5f;
    return static_cast<std::uint8_t>(std::clamp(std::floor(x), 0.0f, 255.0f));
  };
  return Rgba{f(c.r), f(c.g), f(c.b), f(c.a)};
}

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

std::vector<std::vector<Vec2>> dash_polyline(const std::vector<Vec2>& points, float dash,
                                             float gap, float offset) {
  std::vector<std::vector<Vec2>> dashes;
  if (points.size() < 2 || !(dash > 0.0f) || !(gap >= 0.0f)) return dashes;
  const float period = dash + gap;
  // Phase within the pattern: below `dash` is inside a dash.
  float phase = std::fmod(offset, period);
  if (phase < 0.0f) phase += period;
  std::vector<Vec2> current;
  if (phase < dash) current.push_back(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Vec2 a = points[i - 1];
    const Vec2 b = points[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(len)) continue;
    float done = 0.0f;
    while (done < len) {
      const float boundary = phase < dash ? dash : period;
      const float step = std::min(boundary - phase, len - done);
      done += step;
      phase += step;
      const float t = len > 0.0f ? done / len : 1.0f;
      const Vec2 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (phase >= boundary) {
        if (boundary == dash) {  // a dash ends here
          current.push_back(p);
          dashes.push_back(std::move(current));
          current.clear();
        } else {  // a gap ends: the next dash starts
          phase = 0.0f;
          current.push_back(p);
        }
        if (boundary == dash && phase >= dash && gap == 0.0f) {
          phase = 0.0f;
          current.push_back(p);
        }
      } else if (phase < dash) {
        current.push_back(p);
      }
    }
  }
  if (current.size() >= 2) dashes.push_back(std::move(current));
  return dashes;
}

void Painter::dashed_polyline(const std::vector<Vec2>& points, Rgba color, float width,
                              float dash, float gap, float offset) {
  for (const std::vector<Vec2>& d : dash_polyline(points, dash, gap, offset)) {
    polyline(d, false, color, width);
  }
}

}  // namespace tv
