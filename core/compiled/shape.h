#pragma once
// Text shaped with a compiled font's own layout tables, in font units.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiled/compiled_font.h"
#include "core/geom/point.h"

namespace tv {

// Applies to the whole text. A tag that breaks the tag rule is dropped.
struct FeatureSetting {
  std::string tag;
  std::uint8_t value = 1;  // 0 off, 1 on, more picks that alternate
};

// One glyph in visual order, left to right.
struct ShapedGlyph {
  double advance = 0.0;  // horizontal, font units
  Point offset;          // from the pen position, font units
  std::uint32_t glyph_id = 0;
  std::uint32_t cluster = 0;  // UTF-8 byte offset of the cluster's first character
};

// Script and direction come from the text; the language is never guessed
// (the process locale must not change results), only taken when given.
// Never fails: no result gives an empty list.
std::vector<ShapedGlyph> shape_text(const CompiledFont& font, std::string_view text,
                                    const std::vector<FeatureSetting>& features,
                                    const std::vector<AxisSetting>& location,
                                    std::string_view language = {});

}  // namespace tv
