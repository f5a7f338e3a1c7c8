#pragma once
// What the ink engine takes of a brush and a stroke. The native reader puts
// no range on any number, so every value is brought into a range where the
// work of one stroke and of one layer stays bounded, whatever the file says.

#include <cstddef>

#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/layer.h"

namespace tv {

// A full nib width (and a broad nib's edge) never exceeds this, in units.
inline constexpr double max_nib_width = 4000.0;
// Junctions are melted by at most this radius, in units.
inline constexpr double max_melt_radius = 200.0;
// Samples of one stroke's spine: past it, the step grows with the length.
inline constexpr std::size_t max_stroke_samples = 2048;
// Samples that the curves of one stroke's spine are cut into before the
// spine is brought down to max_stroke_samples: a stroke of many curves
// (a tablet's or a tracing's) is sampled more coarsely per curve, never cut.
inline constexpr std::size_t max_spine_subdivisions = std::size_t{1} << 17;
// Path elements of one layer's nib pieces that the display unites and fits
// on the calling thread (about 45 ms of work); past it the display shows the
// pieces as they are.
inline constexpr std::size_t max_display_elements = 10000;
// Nodes farther out than this are no drawing: the stroke is not inked.
inline constexpr double max_stroke_coordinate = 1e6;

// The brush with every number in range: a NaN width or gamma takes the
// default brush's, widths below 1 count as 1, widths and the edge are capped,
// a NaN or negative taper or melt counts as 0, a NaN or infinite angle as 0.
Brush bounded_brush(const Brush& brush);

// The stroke as the engine inks it: every node of it (the work is bounded by
// the samples of its spine, and a source's nodes by the readers), a
// non-finite width parameter or cut angle taken as absent. None when a node
// lies beyond max_stroke_coordinate or is not finite.
bool stroke_is_inkable(const Contour& stroke);
Contour bounded_stroke(const Contour& stroke);

// Whether every node of the layer's contours (strokes and outlines) has
// finite coordinates.
bool layer_is_finite(const Layer& layer);

}  // namespace tv
