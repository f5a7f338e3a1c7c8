#pragma once
// How the outlines of a pair's two letters meet at one master: the gap
// between them, the visible crossings and their angles, and the deeper knot
// of the two sides. The document gives the two outlines already placed.

#include <cstddef>
#include <optional>
#include <vector>

#include "control/links/knots.h"
#include "core/geom/flatten.h"
#include "core/model/outline_path.h"

namespace tv {

struct JoinGap {
  Point first_point;   // on the first outline
  double distance = 0.0;  // above 0.5 units
  Point second_point;  // on the second outline

  bool operator==(const JoinGap&) const = default;
};

// Where the two curves truly cross on the silhouette, and the angle between
// the two sides that bound the white there, as a reviewer sees them.
struct JoinHit {
  double x = 0.0;
  double y = 0.0;
  double angle = 0.0;  // degrees: 0 tangent, 90 perpendicular

  bool operator==(const JoinHit&) const = default;
};

// Empty (nothing set) with `ligature` for a pair with nothing to compare.
struct JoinMeasure {
  std::optional<JoinGap> gap;  // only when the outlines neither cross nor overlap
  std::optional<JoinKnot> knot;
  std::vector<JoinHit> hits;  // visible crossings of the curves, no two within 1 unit
  double max_angle = 0.0;     // over every visible crossing, merged ones too
  bool ligature = false;

  bool operator==(const JoinMeasure&) const = default;
};

// What callers store for a pair shaped into one glyph.
inline JoinMeasure ligature_measure() {
  JoinMeasure m;
  m.ligature = true;
  return m;
}

inline constexpr double kCrossingTolerance = 0.5;
inline constexpr double kGapTolerance = 1.0;
inline constexpr double kCrossingMargin = 2.0;
inline constexpr double kHitMergeRadius = 1.0;
inline constexpr double kGapBand = 400.0;
inline constexpr double kLeastGap = 0.5;

// `units_per_em` sets the knot scale. An outline with a coordinate that is
// not a finite number gives the empty measure.
JoinMeasure analyze_join(const OutlinePath& first, const OutlinePath& second, double units_per_em);

// Whether the crossing `hit` on edge `edge` of `contour` (a polyline of
// `first` or `second`) lies on the pair's silhouette: white beside the
// contour a fixed distance behind or ahead of it along the contour, across
// vertices, so that the answer does not follow where the flattening fell.
bool probe_blend(const FlatOutline& first, const FlatOutline& second, const Polyline& contour,
                 std::size_t edge, Point hit);

}  // namespace tv
