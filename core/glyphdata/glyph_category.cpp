#include "core/glyphdata/glyph_category.h"

#include <unicode/uchar.h>

#include <string_view>

#include "core/glyphdata/glyph_names.h"

namespace tv {
namespace {

bool is_scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

GlyphCategory ascii_category(std::uint32_t c) {
  if (c >= 'A' && c <= 'Z') return GlyphCategory::Uppercase;
  if (c >= 'a' && c <= 'z') return GlyphCategory::Lowercase;
  if (c >= '0' && c <= '9') return GlyphCategory::Digit;
  if (std::string_view("!\"&'()*,-./:;?[\\]_{}").find(static_cast<char>(c)) !=
      std::string_view::npos) {
    return GlyphCategory::Punctuation;
  }
  return GlyphCategory::Symbol;
}

GlyphCategory category_of(std::uint32_t c) {
  if ((c >= 0x0300 && c <= 0x036F) || c == 0x00A8 || c == 0x00AF || c == 0x00B4 ||
      c == 0x00B8 || c == 0x005E || c == 0x0060 || (c >= 0x02C6 && c <= 0x02DD)) {
    return GlyphCategory::Diacritic;
  }
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return GlyphCategory::Space;
  if (c < 0x80) return ascii_category(c);
  const auto ch = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(ch, UCHAR_WHITE_SPACE)) return GlyphCategory::Space;
  if (u_hasBinaryProperty(ch, UCHAR_UPPERCASE)) return GlyphCategory::Uppercase;
  if (u_hasBinaryProperty(ch, UCHAR_LOWERCASE)) return GlyphCategory::Lowercase;
  if (c >= 0x00AA && u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return GlyphCategory::Lowercase;
  if (c >= 0x00B2) {
    const int8_t type = u_charType(ch);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
      return GlyphCategory::Digit;
    }
  }
  if (c == 0x00A1 || c == 0x00AB || c == 0x00B7 || c == 0x00BB || c == 0x00BF ||
      (c >= 0x2010 && c <= 0x2027) || c == 0x2039 || c == 0x203A) {
    return GlyphCategory::Punctuation;
  }
  return GlyphCategory::Symbol;
}

}  // namespace

GlyphCategory glyph_category(const Glyph& glyph) {
  const std::optional<std::uint32_t> c = glyph.unicodes.empty()
                                             ? code_point_for_glyph_name(glyph.name)
                                             : std::optional<std::uint32_t>(glyph.unicodes[0]);
  if (!c || !is_scalar_value(*c)) {
    const std::string_view name = glyph.name;
    const bool comb = name.size() >= 4 && name.substr(name.size() - 4) == "comb";
    return comb ? GlyphCategory::Diacritic : GlyphCategory::Other;
  }
  return category_of(*c);
}

}  // namespace tv
