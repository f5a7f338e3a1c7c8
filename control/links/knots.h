#pragma once
// Knots: short stretches of one letter's contour between two crossings with
// the other letter that stay visible on the pair's silhouette, as a bump,
// notch or loop. The worst one is reported with how far it stands off.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/geom/flatten.h"

namespace tv {

// One crossing of the two letters, as seen on one side's contour.
struct ContourCrossing {
  Point point;
  std::size_t polyline = 0;
  double arc = 0.0;  // along that polyline from its point 0
};

struct JoinKnot {
  double depth = 0.0;  // 0..60 units
  Point position;      // the deepest vertex of the stretch with white beside it

  bool operator==(const JoinKnot&) const = default;
};

inline constexpr double kKnotScaleFactor = 0.12;  // × units per em
inline constexpr double kKnotReach = 60.0;        // deepest knot reported, units

// `first` and `second` are always the pair's outlines in order, whichever
// side is examined: they decide only whether a stretch is visible.
std::optional<JoinKnot> classify_join_side(const std::vector<Polyline>& this_side,
                                           const std::vector<Polyline>& other_side,
                                           std::vector<ContourCrossing> crossings,
                                           double knot_scale, const FlatOutline& first,
                                           const FlatOutline& second);

}  // namespace tv
