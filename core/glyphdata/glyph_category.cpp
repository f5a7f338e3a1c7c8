/*
 * Sorts glyphs in three ways. glyph_category gives a coarse class from one code point, using ICU
 * properties and a few fixed ranges. glyphs_data_category looks up a category and subcategory in
 * the glyph data tables, by name first, then by code point, and finally builds one from the parts
 * of the name. glyphs_opentype_category combines that pair, or the caller's replacements for it,
 * with the anchors of a layer. The table searches are binary, so names and code runs must stay
 * sorted.
 */
#include "core/glyphdata/glyph_category.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/glyphdata/glyph_data_table.h"
#include "core/glyphdata/glyph_names.h"

namespace tv {
namespace {

// Surrogates, U+D800 to U+DFFF, are not characters and are refused along with values past
// U+10FFFF.
bool is_scalar_value(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Expects c below 0x80, with white space, '^' and '`' already taken out by category_of. What no
// test matches, such as '+' or '$', is a Symbol.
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
  // Must come before the property tests: U+02C6 is alphabetic in Unicode and would otherwise end
  // up as Lowercase.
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
  // Letters without case, such as Hebrew alef U+05D0, are counted as Lowercase.
  if (c >= 0x00AA && u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return GlyphCategory::Lowercase;
  if (c >= 0x00B2) {
    // Reached only by numbers that are not alphabetic, such as U+00B2 or U+00BD. The Roman numeral
    // U+2160 has the uppercase property and has already returned as Uppercase.
    const int8_t type = u_charType(ch);
    if (type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
      return GlyphCategory::Digit;
    }
  }
  // Beyond ASCII only these code points are Punctuation: the ellipsis U+2026 is, while the
  // ideographic comma U+3001 falls through to Symbol.
  if (c == 0x00A1 || c == 0x00AB || c == 0x00B7 || c == 0x00BB || c == 0x00BF ||
      (c >= 0x2010 && c <= 0x2027) || c == 0x2039 || c == 0x203A) {
    return GlyphCategory::Punctuation;
  }
  return GlyphCategory::Symbol;
}

}  // namespace

// Only the first code point counts, and the name is read only when there is none. Without a usable
// code point, a name ending in "comb" still makes a Diacritic.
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

// Indexed by the value of OpenTypeCategory and searched back by position, so the order must follow
// the enumerators.
constexpr std::string_view category_words[] = {"unassigned", "base", "ligature", "mark", "component"};

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What the glyph data knows of a glyph, as far as positioning goes.
struct DataCategories {
  std::string_view category;
  std::string_view sub_category;
};

// The data's entries as the lookup finds them: a pair and whether the name
// is one of the data's own names.
constexpr std::uint8_t pair_bits = 0x3F;
// Set on a code run whose characters may also be found by their standard name. name_value clears
// it: 0xC5 becomes 0x85, which keeps data_name and pair 5.
constexpr std::uint8_t by_standard_name = 0x40;
// constructed_category takes the pair of a base name only when this bit is set.
constexpr std::uint8_t data_name = 0x80;

// Finds the first run starting after c and steps back one. With runs 10..20 and 30..40, 25 steps
// back to the first, lies past its end and gives null. Runs must be sorted and must not overlap.
const glyph_data::CodeRun* code_run(std::uint32_t c) {
  const auto runs = glyph_data::CODE_RUNS;
  auto it = std::upper_bound(runs.begin(), runs.end(), c,
                             [](std::uint32_t v, const glyph_data::CodeRun& r) { return v < r.first; });
  if (it == runs.begin()) return nullptr;
  --it;
  return c <= it->last ? &*it : nullptr;
}

// Names lie end to end without separators, and offsets holds one entry more than there are names:
// text "aab" with offsets 0, 1, 3 holds "a" and "ab".
std::string_view table_name(std::string_view text, std::span<const std::uint32_t> offsets, std::size_t i) {
  return text.substr(offsets[i], offsets[i + 1] - offsets[i]);
}

// Position of `name` in a sorted name table.
std::optional<std::size_t> table_find(std::string_view text, std::span<const std::uint32_t> offsets,
                                      std::string_view name) {
  std::size_t lo = 0;
  // The number of names. An empty offsets would wrap around here, so a table needs at least one
  // entry.
  std::size_t hi = offsets.size() - 1;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    // The table must be sorted in the order compare uses, character by character; any other order
    // makes the search miss names.
    const int order = table_name(text, offsets, mid).compare(name);
    if (order == 0) return mid;
    if (order < 0) lo = mid + 1;
    else hi = mid;
  }
  return std::nullopt;
}

bool is_upper_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The code point whose standard name ("uni0E48", "u1F600") `name` is.
std::optional<std::uint32_t> standard_name_code(std::string_view name) {
  // Only the one canonical spelling passes: "uni0041" gives 0x41 and "u1F600" gives 0x1F600.
  // "u00041" is refused because four digits would do, "u01F600" because five would, and lowercase
  // digits are refused too.
  std::string_view digits;
  if (name.size() == 7 && name.starts_with("uni")) digits = name.substr(3);
  else if ((name.size() == 6 || name.size() == 7) && name.starts_with('u')) digits = name.substr(1);
  else return std::nullopt;
  std::uint32_t c = 0;
  for (char d : digits) {
    if (!is_upper_hex(d)) return std::nullopt;
    c = c * 16 + static_cast<std::uint32_t>(d <= '9' ? d - '0' : d - 'A' + 10);
  }
  // "u" names are for code points beyond the first plane, "uni" ones within.
  if ((digits.size() == 4) != (c < 0x10000) || (digits.size() == 6 && c < 0x100000)) return std::nullopt;
  return c;
}

// The value of a name: the pair the lookup by name gives, and whether it
// is a data name.
std::optional<std::uint8_t> name_value(std::string_view name) {
  // The table goes first, so an entry for the name itself wins over the run of the code point it
  // spells.
  if (auto i = table_find(glyph_data::NAME_TEXT, glyph_data::NAME_OFFSETS, name)) {
    return glyph_data::NAME_VALUES[*i];
  }
  if (std::optional<std::uint32_t> c = standard_name_code(name)) {
    const glyph_data::CodeRun* run = code_run(*c);
    if (run && (run->value & by_standard_name)) return static_cast<std::uint8_t>(run->value & ~by_standard_name);
  }
  return std::nullopt;
}

GlyphsDataCategory pair_of(std::uint8_t value) {
  // The flag bits must be masked off, or a value with data_name set would index at 128 or above.
  const glyph_data::CategoryPair& p = glyph_data::PAIRS[value & pair_bits];
  return {p.category, p.sub_category};
}

// The first character the AGL reading of a name gives: legacy AGL names,
// uniXXXX (runs of four digits) and uXXXX to uXXXXXX, part by part.
std::optional<std::uint32_t> agl_first_code(std::string_view base) {
  std::size_t at = 0;
  // Returns at the first part that can be read and skips those that cannot. If "foo" is not in the
  // table, "foo_uni0042" gives 0x42.
  while (at <= base.size()) {
    std::size_t end = base.find('_', at);
    if (end == std::string_view::npos) end = base.size();
    const std::string_view part = base.substr(at, end - at);
    if (auto i = table_find(glyph_data::AGL_TEXT, glyph_data::AGL_OFFSETS, part)) return glyph_data::AGL_CODES[*i];
    const auto all_hex = [](std::string_view d) {
      return !d.empty() && std::all_of(d.begin(), d.end(), is_upper_hex);
    };
    const auto hex = [](std::string_view d) {
      std::uint32_t v = 0;
      for (char c : d) v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
      return v;
    };
    // One part may spell several characters, and only the first is returned: "uni00410042" gives
    // 0x41. A surrogate in any group rejects the whole part.
    if (part.starts_with("uni") && all_hex(part.substr(3)) && (part.size() - 3) % 4 == 0) {
      bool surrogate = false;
      for (std::size_t k = 3; k < part.size(); k += 4) {
        const std::uint32_t v = hex(part.substr(k, 4));
        surrogate = surrogate || (v >= 0xD800 && v <= 0xDFFF);
      }
      if (!surrogate) return hex(part.substr(3, 4));
    }
    if (part.starts_with('u') && part.size() >= 5 && part.size() <= 7 && all_hex(part.substr(1))) {
      const std::uint32_t v = hex(part.substr(1));
      if (v <= 0xD7FF || (v >= 0xE000 && v <= 0x10FFFF)) return v;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// The glyph data's category of a Unicode general category, a name joined
// by "_" being a ligature unless it is a mark.
GlyphsDataCategory category_of_character(std::string_view name, std::uint32_t c) {
  std::string_view cat = "Letter";
  std::string_view sub;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR: cat = "Separator"; break;
    case U_FORMAT_CHAR: cat = "Separator"; sub = "Format"; break;
    case U_UNASSIGNED: cat = "Symbol"; break;
    case U_PRIVATE_USE_CHAR: sub = "Compatibility"; break;
    case U_LOWERCASE_LETTER: sub = "Lowercase"; break;
    case U_MODIFIER_LETTER: sub = "Modifier"; break;
    case U_TITLECASE_LETTER:
    case U_UPPERCASE_LETTER: sub = "Uppercase"; break;
    case U_COMBINING_SPACING_MARK: cat = "Mark"; sub = "Spacing Combining"; break;
    case U_ENCLOSING_MARK: cat = "Mark"; sub = "Enclosing"; break;
    case U_NON_SPACING_MARK: cat = "Mark"; sub = "Nonspacing"; break;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_OTHER_NUMBER: cat = "Number"; sub = "Decimal Digit"; break;
    case U_LETTER_NUMBER: cat = "Number"; break;
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION: cat = "Punctuation"; break;
    case U_DASH_PUNCTUATION: cat = "Punctuation"; sub = "Dash"; break;
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION: cat = "Punctuation"; sub = "Parenthesis"; break;
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION: cat = "Punctuation"; sub = "Quote"; break;
    case U_CURRENCY_SYMBOL: cat = "Symbol"; sub = "Currency"; break;
    case U_MODIFIER_SYMBOL: cat = "Mark"; sub = "Spacing"; break;
    case U_MATH_SYMBOL: cat = "Symbol"; sub = "Math"; break;
    case U_OTHER_SYMBOL: cat = "Symbol"; break;
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: cat = "Separator"; break;
    case U_SPACE_SEPARATOR: cat = "Separator"; sub = "Space"; break;
    default: break;  // "Letter" and none, as for other letters
  }
  // A joined name that reads as U+0031 thus becomes a Number with subcategory Ligature.
  if (name.find('_') != std::string_view::npos && cat != "Mark") return {cat, "Ligature"};
  return {cat, sub};
}

// A name the data does not hold: a variant by its base name, a ligature by
// its parts, else by the character its name reads as.
GlyphsDataCategory constructed_category(std::string_view name) {
  if (name.starts_with('_')) return {};  // helpers without a category
  // Everything from the first dot on is a variant suffix, so "a.sc" is looked up as "a".
  const std::string_view base = name.substr(0, name.find('.'));
  if (std::optional<std::uint8_t> v = name_value(base); v && (*v & data_name)) return pair_of(*v);
  if (base.find('_') != std::string_view::npos) {
    // Owned strings, since a script suffix may be appended below.
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      const std::size_t end = base.find('_', at);
      parts.emplace_back(base.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    // A script suffix of the last part ("lam_alef-ar") holds for every part.
    if (const std::size_t dash = parts.back().rfind('-'); dash != std::string::npos) {
      // For "lam_alef-ar" the suffix is "-ar" and the parts become "lam-ar" and "alef-ar"; a part
      // that already ends with it is left alone.
      const std::string suffix = "-" + parts.back().substr(dash + 1);
      for (std::string& p : parts) {
        if (!ends_with(p, suffix)) p += suffix;
      }
    }
    // Unknown parts keep an empty place, so found[0] still belongs to the first part.
    std::vector<std::optional<GlyphsDataCategory>> found;
    for (const std::string& p : parts) {
      const std::optional<std::uint8_t> v = name_value(p);
      found.push_back(v ? std::optional<GlyphsDataCategory>(pair_of(*v)) : std::nullopt);
    }
    // An unknown first part gives an empty category, which fails both tests below and leaves the
    // name to agl_first_code.
    const std::string_view first = found[0] ? found[0]->category : std::string_view();
    if (first == "Mark") return *found[0];
    if (first == "Letter") {
      // A letter followed only by marks, separators or unknown parts keeps its own pair. One part
      // of another category, such as a second letter in "f_i", makes the whole a Ligature.
      const bool rest_attach = std::all_of(found.begin() + 1, found.end(), [](const auto& f) {
        return !f || f->category == "Mark" || f->category == "Separator";
      });
      if (rest_attach) return *found[0];
      return {"Letter", "Ligature"};
    }
  }
  if (std::optional<std::uint32_t> c = agl_first_code(base)) return category_of_character(name, *c);
  return {};
}

DataCategories data_categories(const Glyph& glyph) {
  const GlyphsDataCategory c = glyphs_data_category(glyph.name, glyph.unicodes);
  return {c.category, c.sub_category};
}

}  // namespace

// The name outranks the code points, which are tried in order until one lies in a run. A run found
// by code point counts whether or not by_standard_name is set.
GlyphsDataCategory glyphs_data_category(std::string_view name, std::span<const std::uint32_t> unicodes) {
  std::optional<std::uint8_t> found = name_value(name);
  for (std::size_t i = 0; !found && i < unicodes.size(); ++i) {
    if (const glyph_data::CodeRun* run = code_run(unicodes[i])) found = run->value;
  }
  if (found) return pair_of(*found);
  return constructed_category(name);
}

std::string_view opentype_category_word(OpenTypeCategory category) {
  // The value must be one of the enumerators the table covers, as the index is not checked.
  return category_words[static_cast<std::size_t>(category)];
}

// Inverse of opentype_category_word, matching case exactly. "unassigned" gives a category, while
// an unknown word gives none.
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
  // Category and subcategory are replaced independently, so a caller may give one and keep the
  // other from the data. An empty string counts as not given.
  const std::string_view cat = category && !category->empty() ? std::string_view(*category) : data.category;
  const std::string_view sub =
      sub_category && !sub_category->empty() ? std::string_view(*sub_category) : data.sub_category;
  bool attaching = false;
  if (layer) {
    for (const Anchor& a : layer->anchors) {
      // Only a name without a leading underscore makes the glyph a target for attachment: "top"
      // does, "_top" does not. A null layer counts as having no such anchor.
      if (!a.name.empty() && a.name.front() != '_') attaching = true;
    }
  }
  // The order decides. A ligature needs an attaching anchor, a mark does not, and a nonspacing
  // mark with a "top" anchor stays a Mark because Base is tested last. A glyph matching none of
  // these gets no category.
  if (sub == "Ligature" && attaching) return OpenTypeCategory::Ligature;
  if (cat == "Mark" && (sub == "Nonspacing" || sub == "Spacing Combining")) return OpenTypeCategory::Mark;
  if (attaching) return OpenTypeCategory::Base;
  return std::nullopt;
}

}  // namespace tv
