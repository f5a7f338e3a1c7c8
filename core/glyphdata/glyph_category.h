#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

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

// The words of "public.openTypeCategories": "unassigned", "base",
// "ligature", "mark", "component"; none for any other word.
std::string_view opentype_category_word(OpenTypeCategory category);
std::optional<OpenTypeCategory> opentype_category_of_word(std::string_view word);

// The class the designer's Glyphs tools give a glyph of a Glyphs source
// when they build it, from its category and subcategory (those the file
// states, each else the glyph data's: "Mark" and "Nonspacing" for a
// nonspacing mark, "Ligature" for a name joined by "_" or a ligature's code
// point) and the anchors of `layer` (the default master's): a mark, a
// ligature that has an anchor to attach to, a base for any other glyph
// with such an anchor (a name not starting with "_"); none otherwise, as
// spacing accents such as grave or tonos, which keep their advance.
std::optional<OpenTypeCategory> glyphs_opentype_category(const Glyph& glyph, const Layer* layer,
                                                         const std::optional<std::string>& category,
                                                         const std::optional<std::string>& sub_category);

}  // namespace tv
