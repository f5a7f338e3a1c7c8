#pragma once
// Dense strokes (a tablet's or a tracing's: runs of many short lines) brought
// down to the few curves a designer would draw, before the plain expansion
// draws their sides: the same nodes are kept in every master, so that the
// masters stay compatible.

#include <vector>

#include "core/model/layer.h"

namespace tv {

// How far, in units, a thinned spine may stray from the nodes it replaces,
// and its width from theirs.
inline constexpr double spine_thinning_tolerance = 0.25;
// A line shorter than this in every layer is a sample of a drawn curve.
inline constexpr double dense_line_length = 12.0;

// Copies of the layers in which every run of at least four such lines of a
// stroke, between its corners, is replaced by cubics through a few of its
// nodes, chosen together for all layers. Layers without a brush are copied
// as they are; so are all when their strokes differ in number or nodes.
std::vector<Layer> thin_dense_strokes(const std::vector<const Layer*>& layers);

// Whether some stroke of the layer has such a run: when none has, no layer
// of the glyph is thinned and the copies can be spared.
bool has_dense_strokes(const Layer& layer);

}  // namespace tv
