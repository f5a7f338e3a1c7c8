#pragma once
// An independent reference for the join measure: the two outlines of a
// pair flattened finely (a quarter of a unit per piece), their union tested
// point by point under the non-zero rule, their true crossings found by
// intersecting every pair of fine edges, and the opening of the united
// silhouette at each crossing sampled on circles of 0.25 to 1.5 units.

#include <cstddef>
#include <vector>

#include "core/geom/bezier.h"
#include "core/geom/box.h"
#include "core/model/outline_path.h"

namespace tv::test {

struct FineEdge {
  Point a, b;
  BezierSegment segment;  // where it came from
  double t0 = 0, t1 = 0;
};

// One outline cut into short straight pieces, with its edges filed by
// height so that a point's winding reads only the edges at its height.
// Pieces are a quarter of a unit long near `near`, four units elsewhere,
// far enough (five units) that the coarser pieces never change a winding
// read near it.
class FineOutline {
 public:
  FineOutline(const OutlinePath& path, const Box& near);
  int winding(Point p) const;
  const std::vector<FineEdge>& edges() const { return edges_; }

 private:
  std::vector<FineEdge> edges_;
  double y0_ = 0;
  std::vector<std::vector<std::size_t>> rows_;
};

// A crossing of the two outlines and how the united silhouette opens there.
struct SilhouetteCorner {
  Point p;
  double tangent_angle = 0;  // between the curves' derivatives, 0..90
  // For each sampling radius: whether white is on the circle, and the
  // largest angle between the two sides of a white arc (an arc of w degrees
  // reads min(w, 180 − w), folded the same way above 180), 0..90.
  std::vector<bool> white;
  std::vector<double> angle;

  bool white_everywhere() const;
  double least_angle() const;     // over the radii; 0 without white at one
  double greatest_angle() const;  // over the radii with white
};

inline const double kSilhouetteRadii[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5};

class Silhouette {
 public:
  Silhouette(const OutlinePath& first, const OutlinePath& second);
  bool ink(Point p) const;
  // Every crossing of the two outlines (merged within 0.02 units).
  std::vector<SilhouetteCorner> corners() const;
  // Some point of the circle of radius `r` round `p` is white.
  bool white_near(Point p, double r) const;

 private:
  FineOutline first_, second_;
};

}  // namespace tv::test
