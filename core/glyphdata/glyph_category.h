#pragma once

#include <cstdint>

#include "core/model/glyph.h"

namespace tv {

enum class GlyphCategory : std::uint8_t {
  Uppercase = 0,
  Lowercase = 1,  // also letters without case
  Digit = 2,
  Punctuation = 3,
  Symbol = 4,  // also control characters
  Diacritic = 5,
  Space = 6,
  Other = 7,  // no character known for the glyph
};

// From the glyph's first code point, or the one its name stands for.
GlyphCategory glyph_category(const Glyph& glyph);

}  // namespace tv
