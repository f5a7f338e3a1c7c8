#pragma once
// Brush strokes made into filled outlines.

#include "core/model/layer.h"

namespace tv {

// A copy of the layer whose `ink` is none and whose contours are the outline
// to draw: strokes expanded with their brushes, closed contours kept.
// `for_build` is true when the result feeds a font build, false for display;
// build and display results are cached apart.
Layer ink_layer_full(const Layer& layer, bool for_build);

// As ink_layer_full, but strokes of simple round brushes are expanded and
// merged by the quick path. A layer without a brush comes back unchanged.
Layer ink_layer(const Layer& layer);

}  // namespace tv
