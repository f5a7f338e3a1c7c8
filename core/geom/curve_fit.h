#pragma once
// Smooth cubic Bézier curves fitted to polygons within an accuracy, with the
// joints that turn sharply kept as corners. Two modes: subdivision (fit a
// run, split it where it strays most, repeat) and optimising (fewer
// segments: each segment is stretched as far as a refined least-squares fit
// allows). A run between corners that subdivision leaves in many pieces is
// stretched so too, and kept when that takes fewer. Every fit spends from a
// work budget and gives up when it is spent, so that even a hopeless polygon
// ends in bounded time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/base/result.h"
#include "core/geom/bezier.h"
#include "core/geom/point.h"
#include "core/model/outline_path.h"

namespace tv {

enum class CurveFitMode : std::uint8_t { Subdivision, Optimising };

struct CurveFitSettings {
  // The curves keep within half of it of the polygon's points, and within it
  // of the middles of its edges, so that they stay within it once rounded.
  double accuracy = 1.0;
  double corner_angle = 1.0; // radians: a joint that turns at least this much stays a corner
  CurveFitMode mode = CurveFitMode::Subdivision;
  // When positive: a straight stretch of a closed polygon at least this long,
  // whose neighbouring edges are much shorter (the outline of a boolean
  // result, where lines meet flattened arcs), stays one line, and the curves
  // next to it leave along it, so that they meet it without a kink.
  double straight_edge = 0.0;
  // Radians: no cubic turns by more than this between its ends (above π, no
  // limit). An outline's round end wants a node at its tip, as drawn by hand.
  double widest_turn = 4.0;
  // Work units, one per polygon point visited by a fitting pass. A 400-point
  // polygon usually needs well under a million in either mode.
  std::uint64_t budget = 40'000'000;
};

struct CurveFit {
  OutlinePath path;
  std::uint64_t work = 0;  // units spent
};

// The subpaths of `polygons` (curves in them are flattened first) each
// replaced by lines and cubics through its corners. A closed subpath stays
// closed, and its fit starts at its first corner (at its first point when it
// has none). A failure says that the budget ran out; nothing else fails.
Result<CurveFit> fit_curves(const OutlinePath& polygons, const CurveFitSettings& settings);

// The angle in radians between the edge arriving at point i of the closed
// polygon and the edge leaving it: 0 for no turn, π for a reversal; 0 when
// either edge is shorter than 1e-9.
double turning_angle(std::span<const Point> polygon, std::size_t i);

// The lengths of a cubic's handles along fixed unit directions, the first
// from `a` along `ta`, the second from `b` along `tb` (the cubic is a,
// a + ta·α, b + tb·β, b), that bring it nearest the points `pts` at their
// parameters `u` (least squares). None when the system is singular for its
// size: the directions or the points leave the lengths undetermined.
std::optional<std::pair<double, double>> handle_lengths(Point a, Point ta, Point b, Point tb,
                                                        std::span<const Point> pts, std::span<const double> u);

// One Newton step for each inner parameter of `u` (the ends stay) towards
// the point of `c` nearest its point of `pts`, kept within [0, 1]: with
// handle_lengths, the rounds that bring a fit close.
void refine_parameters(const BezierSegment& c, std::span<const Point> pts, std::span<double> u);

}  // namespace tv
