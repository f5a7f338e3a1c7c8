#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// The category and subcategory ("Mark", "Nonspacing") the glyph data of the
// designer's Glyphs tools gives a glyph name, or, for a name it does not
// hold, the first of `unicodes` it holds; for neither, what the build of a
// Glyphs source makes of the name: a suffixed name its base name's
// ("maiEk-thai.small"), a name joined by "_" from its parts (a ligature of
// letters, a letter with marks, a mark; nothing when the first part is not
// known), else the character its name reads as. Empty for none.
struct GlyphsDataCategory {
  std::string_view category;
  std::string_view sub_category;

  bool operator==(const GlyphsDataCategory&) const = default;
};
GlyphsDataCategory glyphs_data_category(std::string_view name, std::span<const std::uint32_t> unicodes);

// The class the designer's Glyphs tools give a glyph of a Glyphs source
// when they build it, from its category and subcategory (those the file
// states, each else the glyph data's, `glyphs_data_category`) and the anchors of `layer` (the default master's): a mark, a
// ligature that has an anchor to attach to, a base for any other glyph
// with such an anchor (a name not starting with "_"); none otherwise, as
// spacing accents such as grave or tonos, which keep their advance.
std::optional<OpenTypeCategory> glyphs_opentype_category(const Glyph& glyph, const Layer* layer,
                                                         const std::optional<std::string>& category,
                                                         const std::optional<std::string>& sub_category);

}  // namespace tv
