#pragma once
// Brush strokes made into filled outlines: the entry of the ink engine for
// one layer.

#include "core/model/layer.h"

namespace tv {

// A copy of the layer whose `ink` is none and whose contours are all closed:
// its closed contours (brushes removed), then the fitted outline of each
// stroke, all united when there is more than one piece, and melted at the
// junctions when the layer's brush asks for it. Each stroke's outline is
// cached on the calling thread. `for_build` is true when the result feeds a
// font build (it may then use the slower optimised fit), false for display;
// the two are cached apart. A layer without a brush comes back unchanged.
Layer ink_layer_full(const Layer& layer, bool for_build);

// For the build: strokes of round brushes without taper or melt are expanded
// and united directly (no fitting); anything else, or a failed union, goes
// through ink_layer_full. A layer without a brush comes back unchanged.
Layer ink_layer(const Layer& layer);

}  // namespace tv
