#pragma once
// The outline and the bounds of a layer, components included.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "core/geom/affine.h"
#include "core/geom/box.h"
#include "core/model/font.h"
#include "core/model/layer.h"
#include "core/model/outline_path.h"

namespace tv {

// The layer's own contours as a path, inked first when the layer has a brush
// (as the build of a font of one master inks it, once that ink is made).
OutlinePath layer_path(const Layer& layer);

// Appends the layer's outline and those of its components (each from the
// base glyph's layer under the same `key`), mapped by `m`. Callers start at
// depth 0; components stop below depth 9. Inked layers are drawn as the
// build writes them (ink_layer_shown).
void append_layer_outline(const Font& font, const Layer& layer, std::string_view key,
                          const Affine& m, std::uint8_t depth, OutlinePath& path);

// The box of the layer's contours and components (down to depth 7); none
// when there is nothing to measure. Callers start at depth 0.
std::optional<Box> layer_bounds(const Font& font, const Layer& layer, std::string_view key,
                                std::uint8_t depth);

// The boxes of the layers one font's measures went through, so that
// measuring every glyph of a font measures each base once however often it
// is used. Good for one font and one layer key while neither changes.
class LayerBoundsMemo {
 public:
  // The box kept for the layer measured from `depth`, or null.
  const std::optional<Box>* find(const Layer& layer, unsigned depth) const {
    const auto it = boxes_.find({&layer, depth});
    return it == boxes_.end() ? nullptr : &it->second;
  }
  void keep(const Layer& layer, unsigned depth, const std::optional<Box>& box) {
    boxes_.insert_or_assign({&layer, depth}, box);
  }
  std::size_t size() const { return boxes_.size(); }

 private:
  std::map<std::pair<const Layer*, unsigned>, std::optional<Box>> boxes_;
};
std::optional<Box> layer_bounds(const Font& font, const Layer& layer, std::string_view key,
                                std::uint8_t depth, LayerBoundsMemo& memo);

// A copy that shares nothing with `layer`.
Layer clone_layer(const Layer& layer);

}  // namespace tv
