/*
 * Tells sections that return to their start from those with ends, draws one side of such a section
 * as a closed ring, and measures a contour's area through its path.
 */
#include "core/ink/stroke_loops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geom/bezier.h"
#include "core/geom/curve_fit.h"
#include "core/geom/flatten.h"
#include "core/geom/path.h"
#include "core/ink/ink_bounds.h"
#include "core/model/contour_path.h"
#include "core/model/layer_outline.h"

namespace tv::expansion {

namespace {
// How near its start a section that closes ends, in units.
constexpr double loop_closing = 2.0;
}  // namespace

bool is_loop(const Contour& section) {
  const Node* last = nullptr;
  for (const Node& n : section.nodes) {
    if (n.kind != NodeKind::Off) last = &n;
  }
  if (!last || section.nodes.empty()) return false;
  const Point start = pos(section.nodes.front());
  // Written as a negation so that a distance that is not a number also counts as open.
  if (!(length(start - pos(*last)) < loop_closing)) return false;
  for (const ContourSegment& seg : contour_segments(section)) {
    // Points along the curve are tested, not only its nodes, so a single segment that bows out and
    // returns still counts.
    for (int k = 1; k <= 16; ++k) {
      if (length(point_at(seg.curve, k / 16.0) - start) > loop_closing) return true;
    }
  }
  return false;
}

// `side` must not be empty, and `straight` needs an entry for each of its cubics.
void ring(OutlinePath& path, const std::vector<Cubic>& side, const std::vector<bool>& straight) {
  const Point start = side.front()[0];
  path.move_to(start);
  for (std::size_t i = 0; i < side.size(); ++i) {
    // The last piece ends on the start itself, not on its own end point, so closing adds no tiny
    // extra edge.
    const Point end = i + 1 == side.size() ? start : side[i][3];
    if (straight[i]) {
      path.line_to(end);
    } else {
      path.cubic_to(side[i][1], side[i][2], end);
    }
  }
  path.close();
}

double contour_area(const Contour& c) {
  OutlinePath p;
  append_contour_path(c, p);
  return path_signed_area(p);
}

}  // namespace tv::expansion
