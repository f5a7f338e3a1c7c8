#pragma once
// The outline of a stroke whose round nib is about a unit across, built on
// whole units from its spine. Fitted like a broad stroke and then rounded,
// such a band lost its ends to the clean-up and its inside to the rounding:
// its two sides are placed here instead, each at a whole offset from the
// spine chosen per direction so that the band keeps its width at any angle.

#include <vector>

#include "core/model/brush.h"
#include "core/model/contour.h"

namespace tv {

// Full nib widths up to this are drawn by thin_stroke_outline.
inline constexpr double thin_nib_width = 1.5;

// Whether the strokes of this brush (already bounded) are drawn as thin
// bands: a round nib never wider than thin_nib_width.
bool is_thin_brush(const Brush& brush);

// The stroke's closed outline with whole coordinates, counter-clockwise:
// each run of the spine between corners a band whose sides follow the spine
// at the nib's half width either side, its ends flat (or along the cut
// line of an end that has a cut angle), the runs united; a stroke that does
// not move is a dot of the nib's size. Empty for a stroke the engine does
// not ink.
std::vector<Contour> thin_stroke_outline(const Contour& stroke, const Brush& brush);

}  // namespace tv
