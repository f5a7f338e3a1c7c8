#pragma once

#include <optional>
#include <string>

#include "core/model/image.h"
#include "core/model/layer.h"

namespace tv {

// A named scanned drawing; its name is not related to the font's glyphs.
struct ScanGlyph {
  std::string name;
  Layer layer;
  std::optional<ScanImage> image;

  bool operator==(const ScanGlyph&) const = default;
};

}  // namespace tv
