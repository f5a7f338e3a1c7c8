#include "core/ink/stroke_outline.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/geom/bezier.h"
#include "core/geom/traced_flatten.h"
#include "core/ink/path_toolkit.h"
#include "core/ink/silhouette_fit.h"
#include "core/model/contour_path.h"

namespace tv {
namespace {

constexpr double scale = clipper_scale;

}  // namespace

OutlinePath stroke_round_pen(const OutlinePath& path, double radius, double tolerance) {
  OutlinePath out;
  // Chords within half the tolerance, arcs of the pen within the other half.
  const TracedFlattening flat = flatten_traced(path, tolerance * 0.5);
  ClipperLib::ClipperOffset offset(2.0, tolerance * 0.5 * scale);
  for (const TracedRing& ring : flat.rings) {
    ClipperLib::Path poly;
    for (const TracedPoint& p : ring.points) {
      if (!clipper_accepts(p.p)) return OutlinePath{};
      const ClipperLib::IntPoint ip{std::llround(p.p.x * scale), std::llround(p.p.y * scale)};
      if (poly.empty() || poly.back() != ip) poly.push_back(ip);
    }
    if (poly.empty()) continue;
    if (poly.size() == 1) poly.push_back(poly[0]);  // a dot still leaves a round mark
    offset.AddPath(poly, ClipperLib::jtRound,
                   ring.closed && poly.size() > 2 ? ClipperLib::etClosedLine : ClipperLib::etOpenRound);
  }
  ClipperLib::Paths band;
  try {
    offset.Execute(band, radius * scale);
  } catch (...) {  // Clipper throws on geometry it cannot handle
    return OutlinePath{};
  }
  for (const ClipperLib::Path& poly : band) {
    if (poly.size() < 3) continue;
    out.move_to({static_cast<double>(poly[0].X) / scale, static_cast<double>(poly[0].Y) / scale});
    for (std::size_t i = 1; i < poly.size(); ++i) {
      out.line_to({static_cast<double>(poly[i].X) / scale, static_cast<double>(poly[i].Y) / scale});
    }
    out.close();
  }
  return out;
}

namespace {

// The exact boolean result of growing or shrinking the closed region of the
// contours by r, before any fit or rounding; none when a union failed.
std::optional<std::vector<OutlinePath>> outline_exact(const std::vector<Contour>& contours, OutlineMode mode,
                                                      double r) {
  OutlinePath bands;
  OutlinePath region;
  for (const Contour& c : contours) {
    OutlinePath p;
    append_contour_path(c, p);
    const OutlinePath band = stroke_round_pen(p, r, 0.1);
    bands.elements.insert(bands.elements.end(), band.elements.begin(), band.elements.end());
    if (c.closed) region.elements.insert(region.elements.end(), p.elements.begin(), p.elements.end());
  }
  const auto united = union_paths_robust(bands, OutlinePath{}, BoolOp::Union);
  if (!united) return std::nullopt;
  OutlinePath cover;
  for (const OutlinePath& p : *united) cover.elements.insert(cover.elements.end(), p.elements.begin(), p.elements.end());
  return union_paths_robust(region, cover, mode == OutlineMode::Grow ? BoolOp::Union : BoolOp::Difference);
}

std::vector<Contour> closed_contours(const std::vector<OutlinePath>& paths) {
  std::vector<Contour> out;
  for (const OutlinePath& p : paths) {
    for (Contour& c : contours_from_path(p)) {
      c.closed = true;
      out.push_back(std::move(c));
    }
  }
  return out;
}

// The bands are polygons: the result is fitted with curves again from the
// exact boundary, before anything is rounded, so that it keeps smooth curves
// with few nodes. The accuracy follows the pen, whose arcs are what is new.
std::vector<Contour> fitted(const std::vector<OutlinePath>& exact, double r) {
  std::vector<Contour> out = fit_outline_curves(closed_contours(exact), std::clamp(0.02 * r, 0.5, 2.0));
  drop_small_contours(out);
  orient_contours(out);
  return out;
}

double pen_radius(double radius) { return std::fmax(std::abs(radius), 0.25); }

}  // namespace

bool stroke_outline(std::vector<Contour>& contours, OutlineMode mode, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  const auto result = outline_exact(contours, mode, r);
  if (!result) return false;
  contours = fitted(*result, r);
  return true;
}

bool melt_outline(std::vector<Contour>& contours, double radius) {
  if (contours.empty()) return false;
  const double r = pen_radius(radius);
  // The grown outline is shrunk as it is: fitting or rounding it first
  // would move the straight edges by a unit and bend them where they meet
  // the arcs, and the shrink would carry that into the result.
  const auto grown = outline_exact(contours, OutlineMode::Grow, r);
  if (!grown) return false;
  const auto shrunk = outline_exact(closed_contours(*grown), OutlineMode::Shrink, r);
  if (!shrunk) return false;
  contours = fitted(*shrunk, r);
  return true;
}

}  // namespace tv
