#pragma once
// Brush strokes made into filled outlines: the entry of the ink engine for
// one layer.

#include <cstddef>
#include <cstdint>

#include "core/model/glyph.h"
#include "core/model/layer.h"

namespace tv {

// A copy of the layer whose `ink` is none and whose contours are all closed:
// its closed contours (brushes removed), then the fitted outline of each
// stroke, all united when there is more than one piece, and melted at the
// junctions when the layer's brush asks for it. Each stroke's outline is
// cached on the calling thread. `for_build` is true when the result feeds a
// font build (it may then use the slower optimised fit), false for display;
// the two are cached apart. The strokes missing from the cache are fitted
// side by side on short-lived threads as well as the calling one, which
// waits for them; they fit with the calling thread's permission of the
// optimised fit, and a miss of any withdraws it. A layer without a brush
// comes back unchanged.
Layer ink_layer_full(const Layer& layer, bool for_build);

// For the build: ink_layer_full with `for_build` true, whatever the brushes;
// a layer of closed contours alone has them united. A layer without a brush
// comes back unchanged.
Layer ink_layer(const Layer& layer);

// The layer as the font build writes it: for a font of several masters
// the plain expansion cut at the corners the glyph's layers share (so that
// the masters stay compatible), otherwise ink_layer. Every stroke of one
// node is the nib set down: a disc for a round nib, the nib's rectangle for
// a broad one (in a font of several masters, where every master's is). A layer without a brush comes back unchanged.
Layer ink_layer_for_font(const Glyph& glyph, const Layer& layer, std::size_t master_count);

// What the canvas shows of a layer: the build's own ink once it is made.
// For one master the build's ink is made on a background thread; until it
// is there the canvas shows the display's fit, or, past the work bound of
// one layer, the nib pieces as they are, with `simplified` set.
struct ShownInk {
  Layer layer;
  bool simplified = false;
};
ShownInk ink_layer_shown(const Layer& layer, const Glyph* glyph, std::size_t master_count);

// Grows by one each time the background thread has finished a layer, so
// that the canvas knows to draw its layers again.
std::uint64_t finished_ink_generation();

// How many times this thread was shown a layer as its nib pieces: a drawing
// during which the count moves shows simplified ink.
std::uint64_t simplified_ink_count();

// Waits until the background thread has nothing left to ink.
void wait_for_finished_ink();

}  // namespace tv
