#pragma once
// Growing or shrinking the filled region of contours by a radius: every
// outline is stroked with a round pen and the bands are united with the
// closed contours, or cut out of them. A grow followed by a shrink melts the
// junctions between silhouettes.

#include <cstdint>
#include <vector>

#include "core/model/contour.h"
#include "core/model/outline_path.h"

namespace tv {

enum class OutlineMode : std::uint8_t { Grow, Shrink };

// The band that a round pen of radius `radius` (round joins and caps) draws
// along every subpath of the path, as closed polygons within `tolerance`.
OutlinePath stroke_round_pen(const OutlinePath& path, double radius, double tolerance);

// False when the list was left untouched (empty, or a union failed).
// Open contours never survive: they become tubes (grow) or cuts (shrink).
bool stroke_outline(std::vector<Contour>& contours, OutlineMode mode, double radius);

// A grow and a shrink by the same radius in one go (the melt of junctions):
// notches and gaps narrower than twice the radius fill up, convex shapes stay.
// The outline is fitted once, at the end. False when a union failed and the
// list was left untouched.
bool melt_outline(std::vector<Contour>& contours, double radius);

// Where two strokes' outlines cross at a shallow angle, the union leaves a
// node turning by a few degrees next to a short piece, which whole units
// cannot make smooth: the two segments become one curve through both,
// where it follows them within `tolerance`. Returns how many went.
int smooth_shallow_joints(std::vector<Contour>& contours, double tolerance);

}  // namespace tv
