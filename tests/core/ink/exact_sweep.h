#pragma once
// The reference ink of the tests: what a brush leaves on paper, computed from
// the brush's own definition and nothing of the engine. The spine is the
// stroke's Bézier curves sampled about every half unit; the nib is the exact
// disc (round) or rectangle (broad) of the width law and the taper, swept
// continuously between samples (the hull of two consecutive nibs is exactly
// their sweep); cut ends extend the spine straight past the end and cut the
// ink there at the cut line; closed contours are filled by the non-zero rule;
// a melted layer is closed by a disc of the melt radius. The region is kept
// as exact intervals on horizontal lines and on vertical lines `h` apart, so
// its boundary is known within about h/2 whatever its slope.

#include <utility>
#include <vector>

#include "core/geom/point.h"
#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/layer.h"
#include "core/model/outline_path.h"

namespace tv::test {

// Inside intervals along parallel lines: line i lies at origin + i·h and
// holds sorted, disjoint (from, to) pairs along the other axis.
struct ScanSet {
  double h = 0.25;
  double origin = 0.125;
  long first = 0;  // index of lines[0]
  std::vector<std::vector<std::pair<double, double>>> lines;
};

struct ExactInk {
  ScanSet rows;  // horizontal lines, intervals in x
  ScanSet cols;  // vertical lines, intervals in y
  bool empty() const;
};

// The nib's full width at a node of width parameter `w` (absent: 1).
double nib_width(const Brush& b, double w);

// One stroke swept by `brush`.
ExactInk exact_stroke_ink(const Contour& stroke, const Brush& brush, double h = 0.25);

// The stroke's sweep as fine convex pieces for a fitter to unite: the hull
// of every two consecutive nibs along the spine sampled every `spacing`
// units, discs as 64-gons of the mean radius (within 0.04 % of the disc).
OutlinePath exact_stroke_pieces(const Contour& stroke, const Brush& brush, double spacing = 2.0);

// A whole inked layer: every stroke with its own brush or the layer's, the
// closed contours filled, the union closed by the melt radius
// max(melt·max/2, 1) of the layer brush when its melt is positive.
ExactInk exact_layer_ink(const Layer& layer, double h = 0.25);

// Hausdorff distance between the boundary of `outline` (closed contours,
// their curves sampled every 0.05 unit) and the boundary of the ink; `where`,
// when given, receives the point where it is reached.
double hausdorff_to_ink(const std::vector<Contour>& outline, const ExactInk& ink, Point* where = nullptr);

// The same between the boundary of the region the outline fills (non-zero
// rule) and the ink's, both read on the ink's lines: contours that overlap
// are judged by their union, not by the edges inside it.
double hausdorff_of_fill_to_ink(const std::vector<Contour>& outline, const ExactInk& ink, Point* where = nullptr);

// The area, in square units, that one of the two covers and the other not
// (outline filled by the non-zero rule), measured on the ink's rows.
double mismatch_area(const std::vector<Contour>& outline, const ExactInk& ink);

// The ink's area, measured on its rows.
double ink_area(const ExactInk& ink);

// The area the outline fills (non-zero rule: overlaps count once), measured
// on the ink's rows and beyond them as far as the outline reaches.
double fill_area(const std::vector<Contour>& outline, const ExactInk& ink);

// Whether p is inside the ink (on its nearest row).
bool ink_covers(const ExactInk& ink, Point p);

}  // namespace tv::test
