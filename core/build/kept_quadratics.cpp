#include "core/build/kept_quadratics.h"

#include <algorithm>

namespace tv {
namespace {

UfoPointType ufo_type(SourcePointType t) {
  switch (t) {
    case SourcePointType::Move: return UfoPointType::Move;
    case SourcePointType::Line: return UfoPointType::Line;
    case SourcePointType::Curve: return UfoPointType::Curve;
    case SourcePointType::QCurve: return UfoPointType::QCurve;
    case SourcePointType::Off: break;
  }
  return UfoPointType::OffCurve;
}

bool on_curve(const UfoPoint& p) { return p.type != UfoPointType::OffCurve; }

// Drawn the other way with the same first point; each on-curve point takes
// the type of the segment that used to end at the on-curve point after it.
UfoContour reversed(std::vector<UfoPoint> points) {
  std::rotate(points.begin(), points.begin() + 1, points.end());
  auto first_on = std::find_if(points.begin(), points.end(), on_curve);
  UfoPointType last = first_on->type;
  std::reverse(points.begin(), points.end());
  for (UfoPoint& p : points) {
    if (!on_curve(p)) continue;
    std::swap(p.type, last);
  }
  return UfoContour{std::move(points)};
}

}  // namespace

std::optional<std::vector<UfoContour>> unchanged_source_contours(const Layer& layer, std::size_t exported) {
  const SourceQuadratics* kept = layer.source_quadratics.kept.get();
  if (!kept || layer.ink) return std::nullopt;
  for (const Contour& c : layer.contours) {
    if (c.ink) return std::nullopt;
  }
  if (contours_fingerprint(layer.contours) != kept->drawn_as) return std::nullopt;
  std::vector<UfoContour> out;
  out.reserve(kept->contours.size());
  for (const std::vector<SourcePoint>& points : kept->contours) {
    if (points.empty() || points.front().type == SourcePointType::Move) return std::nullopt;
    // Left out as the export leaves out contours of fewer than two on-curve
    // nodes; between two control points the curve passes an implied one.
    std::size_t on = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool off = points[i].type == SourcePointType::Off;
      on += !off || points[(i + 1) % points.size()].type == SourcePointType::Off;
    }
    if (on < 2) continue;
    UfoContour& c = out.emplace_back();
    c.points.reserve(points.size());
    for (const SourcePoint& p : points) {
      UfoPoint u;
      u.x = p.x;
      u.y = p.y;
      u.type = ufo_type(p.type);
      u.smooth = p.smooth;
      c.points.push_back(std::move(u));
    }
  }
  if (out.size() != exported) return std::nullopt;
  return out;
}

std::optional<std::vector<UfoContour>> reversed_quadratic_contours(const std::vector<UfoContour>& contours) {
  bool quadratic = false;
  for (const UfoContour& c : contours) {
    if (c.points.empty() || std::none_of(c.points.begin(), c.points.end(), on_curve)) return std::nullopt;
    for (const UfoPoint& p : c.points) {
      if (p.type == UfoPointType::Move || p.type == UfoPointType::Curve) return std::nullopt;
      quadratic = quadratic || p.type == UfoPointType::QCurve;
    }
  }
  if (!quadratic) return std::nullopt;
  std::vector<UfoContour> out;
  out.reserve(contours.size());
  for (const UfoContour& c : contours) {
    std::vector<UfoPoint> points = c.points;
    // The conversion starts each contour at its first on-curve point.
    std::rotate(points.begin(), std::find_if(points.begin(), points.end(), on_curve), points.end());
    out.push_back(reversed(std::move(points)));
  }
  return out;
}

}  // namespace tv
