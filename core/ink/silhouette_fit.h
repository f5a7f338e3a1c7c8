#pragma once
// The nib pieces of one stroke made into its outline: the pieces united into
// silhouettes, the cut ends taken off, each silhouette thinned into a polygon
// and fitted with Bézier curves, the fit checked against the polygon by
// distance and by raster masks and retried with more corners kept when it
// fails. Contours come back closed, with integer nodes, ordered by area.

#include <chrono>
#include <span>
#include <string_view>
#include <vector>

#include "core/ink/stroke_pieces.h"
#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

// `for_build` allows the optimised fit on a worker thread (never for display).
std::vector<Contour> fit_silhouette(OutlinePath pieces, bool for_build,
                                    std::span<const StrokeCap> cuts, double step,
                                    double min_thickness);

// Writes "encrage · {label} : {ms} ms" to standard error when TARVENEL_PROFILE
// is set (to any value); the variable is read at every call.
void profile_step(std::string_view label, std::chrono::steady_clock::time_point start);

}  // namespace tv
