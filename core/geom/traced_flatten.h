#pragma once
// Flattening of outline paths into polylines that remember where each point
// came from: its source segment and the parameter on it. Boolean operations
// work on the polylines and use the record to rebuild exact sub-curves.

#include <cstdint>
#include <span>
#include <vector>

#include "core/geom/bezier.h"
#include "core/model/outline_path.h"

namespace tv {

// Ascending parameters from 0 to 1 at which the segment is cut so that no
// chord strays more than `tolerance` from the curve; {0, 1} for a line.
std::vector<double> flatten_params(const BezierSegment& s, double tolerance);

// One polyline point: segment `segment` of the flattening at its parameter
// `params[segment][index]`.
struct TracedPoint {
  Point p;
  std::uint32_t segment = 0;
  std::uint32_t index = 0;
};

// One subpath as a polyline. A point shared by two segments (the end of one
// and the start of the next) is stored once, as the end of the first; a
// closed ring does not repeat its first point.
struct TracedRing {
  std::vector<TracedPoint> points;
  bool closed = false;
};

// One ascending list of parameters per segment. A segment drawn as one
// chord (every line) shares the list {0, 1}; the others' lists lie in one
// array: a path of thousands of lines would otherwise cost an allocation
// per line.
struct ParamLists {
  static constexpr double whole[2] = {0.0, 1.0};
  struct Range {
    std::size_t first = 0;
    std::uint32_t count = 0;  // 0: the list {0, 1}
  };
  std::vector<double> values;
  std::vector<Range> ranges;  // one per segment

  std::size_t size() const { return ranges.size(); }
  std::span<const double> operator[](std::size_t s) const {
    const Range r = ranges[s];
    if (r.count == 0) return std::span<const double>(whole, 2);
    return std::span<const double>(values).subspan(r.first, r.count);
  }
};

struct TracedFlattening {
  std::vector<BezierSegment> segments;
  ParamLists params;  // one list per segment
  std::vector<TracedRing> rings;
};

// Every subpath of the path, in order; a close element adds the straight
// segment back to the start when the current point is elsewhere. Subpaths
// without any segment are left out.
TracedFlattening flatten_traced(const OutlinePath& path, double tolerance);

}  // namespace tv
