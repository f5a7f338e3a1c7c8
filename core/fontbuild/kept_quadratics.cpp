/*
 * Rebuilds a layer's export contours from the quadratic points kept from its source, or gives
 * nothing so that the caller must use another route. Cheap refusals come first, then the
 * fingerprint, then the copy, and the contour count is checked at the end.
 */
#include "core/fontbuild/kept_quadratics.h"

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

}  // namespace

std::optional<std::vector<UfoContour>> unchanged_source_contours(const Layer& layer, std::size_t exported) {
  const SourceQuadratics* kept = layer.source_quadratics.kept.get();
  if (!kept || layer.ink) return std::nullopt;
  for (const Contour& c : layer.contours) {
    if (c.ink) return std::nullopt;
  }
  // The fingerprint ties the kept points to the contours as they were drawn; any mismatch rejects
  // the whole layer.
  if (contours_fingerprint(layer.contours) != kept->drawn_as) return std::nullopt;
  std::vector<UfoContour> out;
  out.reserve(kept->contours.size());
  for (const std::vector<SourcePoint>& points : kept->contours) {
    if (points.empty() || points.front().type == SourcePointType::Move) return std::nullopt;
    // Left out as the export leaves out contours of fewer than two on-curve
    // nodes; between two control points the curve passes an implied one.
    std::size_t on = 0;
    // The modulo lets the last point see the first. On, Off, Off counts 1 + 1 + 0 = 2 and stays;
    // On, Off counts 1 and is dropped.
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

}  // namespace tv
