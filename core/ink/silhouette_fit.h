#pragma once
// The nib pieces of one stroke made into its outline: the pieces united into
// silhouettes, the cut ends taken off, each silhouette thinned into a polygon
// and fitted with Bézier curves, the fit checked against the polygon by
// distance and by raster masks and retried with more corners kept when it
// fails. Contours come back closed, with integer nodes, ordered by area.

#include <chrono>
#include <future>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/geom/curve_fit.h"  // turning_angle, with the fitter it serves
#include "core/geom/point.h"
#include "core/ink/stroke_pieces.h"
#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

// `for_build` allows the optimised fit on a worker thread (never for display).
// `straight_sides`: the pieces sweep a round nib of one width, whose straight
// sides meet its round ends along themselves (see StrokePieces).
std::vector<Contour> fit_silhouette(OutlinePath pieces, bool for_build,
                                    std::span<const StrokeCap> cuts, double step,
                                    double min_thickness, bool straight_sides = false);

// The accuracy the outline of a stroke is fitted to, from its sampling step
// and its minimum thickness: the fit keeps within half of it (and 2 units).
double silhouette_accuracy(double step, double min_thickness);

// How long a straight side of a stroke's polygon must be for the fit to
// keep it as a line, when it keeps straight sides.
double shortest_straight_side(double step, double min_thickness);

// Closed contours (polygons or curves) fitted again with smooth curves
// within `accuracy`, nodes rounded to whole units without bending smooth
// nodes, and cleaned; a contour the fit gives up on stays as it was.
std::vector<Contour> fit_outline_curves(const std::vector<Contour>& contours, double accuracy);

// Writes "encrage · {label} : {ms} ms" to standard error when TARVENEL_PROFILE
// is set (to any value); the variable is read at every call.
void profile_step(std::string_view label, std::chrono::steady_clock::time_point start);

// The larger of the two one-sided distances between the closed polygon and
// the fit flattened within 0.2: polygon points to the fit's edges, and the
// flattened fit's points to the polygon's edges. 1.34e154 stands for
// infinite when either side has no edge.
double fit_deviation(std::span<const Point> polygon, const OutlinePath& fit);

// True on every thread until a fit worker started from it misses its time
// limit; from then on that thread fits by subdivision only.
extern thread_local bool optimised_fit_allowed;

// The one message of a fit worker: the fitted path, or none when the fit
// gave up.
using FitMessage = std::optional<OutlinePath>;

// Body of a detached fit worker: the optimised fit of its own copy of the
// polygon path, sent once. A receiver that has stopped waiting simply never
// reads it.
void fit_worker_main(OutlinePath polygon, CurveFitSettings settings,
                     std::promise<FitMessage> sender);

// For tests: the fit every stage runs (the worker's and the calling
// thread's) and how long the caller waits for a worker. Process-wide; set it
// before inking starts and put the defaults back after.
using CurveFitRun = Result<CurveFit> (*)(const OutlinePath&, const CurveFitSettings&);
struct SilhouetteFitSeam {
  CurveFitRun run = &fit_curves;
  std::chrono::nanoseconds worker_time_limit{1'500'000'000};
};
void set_silhouette_fit_seam(const SilhouetteFitSeam& seam);

}  // namespace tv
