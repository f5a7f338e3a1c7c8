#include "core/ink/ink.h"

#include "core/model/layer_outline.h"

namespace tv {

// Until strokes are expanded, a layer with a brush is drawn from its own
// contours: the copy only loses its brush, so that it is not inked again.
Layer ink_layer_full(const Layer& layer, bool for_build) {
  (void)for_build;
  Layer out = clone_layer(layer);
  out.ink.reset();
  return out;
}

Layer ink_layer(const Layer& layer) {
  if (!layer.ink) return clone_layer(layer);
  return ink_layer_full(layer, true);
}

}  // namespace tv
