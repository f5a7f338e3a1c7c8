#pragma once
// Metrics of a compiled font at a user location, in font units.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/compiled/compiled_font.h"

namespace tv {

struct GlobalMetrics {
  double ascender = 0.0;
  double descender = 0.0;
  std::optional<double> x_height;  // absent when the font does not give them
  std::optional<double> cap_height;
};

// Normalised through fvar and avar, with the font's metric variations.
GlobalMetrics compiled_global_metrics(const CompiledFont& font,
                                      const std::vector<AxisSetting>& location);

// The glyph's horizontal advance with its variations applied; none when the
// font cannot be read or has no such glyph.
std::optional<double> compiled_advance(const CompiledFont& font, std::uint32_t glyph_id,
                                       const std::vector<AxisSetting>& location);

}  // namespace tv
