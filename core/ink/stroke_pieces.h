#pragma once
// One brush stroke swept by its nib: the spine sampled at a regular step,
// each sample given its width by the pressure law and the taper, the nib
// placed there as a small convex polygon, and every two consecutive nibs
// wrapped in their convex hull. The union of the hulls is the stroke's
// silhouette. Ends with a cut angle extend the spine and record a cut.

#include <cstddef>
#include <span>
#include <vector>

#include "core/geom/point.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

struct StrokeSample {
  double x = 0.0;
  double y = 0.0;
  double w = 1.0;  // interpolated from the nodes, not yet clamped

  bool operator==(const StrokeSample&) const = default;
};

// A straight cut at a stroke end. The pieces of the end's own sweep (its
// nibs within a nib's reach of the end along the spine, and the spine's
// extension past it) come clipped at the cut line; ink farther in stays
// where it lies, beyond the line or not. The rectangle from `at` ±
// `half_length` along the line, reaching `depth` beyond it towards
// `outward`, covers what those nibs reached beyond the line.
struct StrokeCap {
  Point at;
  Point along;    // unit direction of the cut line
  Point outward;  // unit normal of the cut line, out of the stroke
  double depth = 0.0;
  double half_length = 0.0;
};

struct StrokePieces {
  OutlinePath pieces;  // closed convex counter-clockwise polygons
  std::vector<StrokeCap> cuts;  // end cut first, then start cut; already made in `pieces`
  double step = 0.0;
  double min_thickness = 0.0;
  // The work of uniting and fitting them, in path elements: those of one
  // hull per step of the spine, as the outline's length asks for that much
  // even where a straight run makes one piece.
  std::size_t work = 0;
  // A round nib without taper, or one whose taper hides in its ends or
  // leaves short flanks on a spine of one straight run: along a straight
  // spine its sides are exact lines, and its ends arcs that leave them
  // along themselves, so the fit keeps such sides as lines instead of
  // bending them into the ends.
  bool straight_sides = false;
};

StrokePieces build_stroke_pieces(const Contour& stroke, const Brush& brush);

// The rectangles that cut a stroke's ink at its ends: each `depth` deep
// beyond its cut line, `half_length` either side of `at`.
OutlinePath cut_rectangles(std::span<const StrokeCap> cuts);

std::vector<std::size_t> on_curve_indices(const Contour& stroke);

// Points every `step` along the polyline of the samples.
std::vector<StrokeSample> resample_samples(std::span<const StrokeSample> samples, double step);

// Full nib widths from the pressure law, narrowed towards the ends by the
// brush's taper.
std::vector<double> sample_widths(std::span<const StrokeSample> samples, std::span<const double> arc,
                                  double total, const Brush& brush);

// The nib centred at (x, y): a rectangle for a broad nib, an 8- to 20-gon
// for a round one.
std::vector<Point> nib_polygon(const Brush& brush, double x, double y, double width);

// Counter-clockwise from the lowest-x point, without collinear vertices.
std::vector<Point> convex_hull(std::vector<Point> points);

}  // namespace tv
