#include "core/glyphdata/glyph_category.h"

#include <unicode/uchar.h>

#include <iterator>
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

namespace {

constexpr std::string_view category_words[] = {"unassigned", "base", "ligature", "mark", "component"};

std::string_view base_name(std::string_view name) { return name.substr(0, name.find('.')); }

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What the glyph data knows of a glyph, as far as positioning goes.
struct DataCategories {
  std::string_view category;
  std::string_view sub_category;
};

DataCategories data_categories(const Glyph& glyph) {
  const std::string_view base = base_name(glyph.name);
  const std::optional<std::uint32_t> c = glyph.unicodes.empty()
                                             ? code_point_for_glyph_name(glyph.name)
                                             : std::optional<std::uint32_t>(glyph.unicodes[0]);
  if (c && is_scalar_value(*c)) {
    const int8_t type = u_charType(static_cast<UChar32>(*c));
    if (type == U_NON_SPACING_MARK) return {"Mark", "Nonspacing"};
    // fi, fl and the other presentation forms of Latin and Armenian.
    if (*c >= 0xFB00 && *c <= 0xFB17) return {"Letter", "Ligature"};
  } else if (ends_with(base, "comb")) {
    // Unencoded marks such as acutecomb.case or brevecomb_acutecomb.
    return {"Mark", "Nonspacing"};
  }
  if (!base.empty() && base.front() != '_' && base.find('_') != std::string_view::npos) {
    return {"Letter", "Ligature"};
  }
  return {};
}

}  // namespace

std::string_view opentype_category_word(OpenTypeCategory category) {
  return category_words[static_cast<std::size_t>(category)];
}

std::optional<OpenTypeCategory> opentype_category_of_word(std::string_view word) {
  for (std::size_t i = 0; i < std::size(category_words); ++i) {
    if (category_words[i] == word) return static_cast<OpenTypeCategory>(i);
  }
  return std::nullopt;
}

std::optional<OpenTypeCategory> glyphs_opentype_category(const Glyph& glyph, const Layer* layer,
                                                         const std::optional<std::string>& category,
                                                         const std::optional<std::string>& sub_category) {
  const DataCategories data = data_categories(glyph);
  const std::string_view cat = category && !category->empty() ? std::string_view(*category) : data.category;
  const std::string_view sub =
      sub_category && !sub_category->empty() ? std::string_view(*sub_category) : data.sub_category;
  bool attaching = false;
  if (layer) {
    for (const Anchor& a : layer->anchors) {
      if (!a.name.empty() && a.name.front() != '_') attaching = true;
    }
  }
  if (sub == "Ligature" && attaching) return OpenTypeCategory::Ligature;
  if (cat == "Mark" && (sub == "Nonspacing" || sub == "Spacing Combining")) return OpenTypeCategory::Mark;
  if (attaching) return OpenTypeCategory::Base;
  return std::nullopt;
}

}  // namespace tv
