/*
 * Picks a short sample text that shows a code point among letters suited to it, and maps glyph
 * name suffixes to joining templates and feature tags. For a code point, sample_text_for_codepoint
 * first turns away values that cannot be encoded, then either builds a repeated pattern or lets
 * choose_template pick a pattern for fill_sample_template to complete. The suffix functions work
 * apart from that path and return nullopt for a suffix they do not know.
 */
#include "control/links/samples.h"

#include <unicode/uchar.h>

#include <array>
#include <span>
#include <utility>

#include "control/links/glyph_groups.h"
#include "core/base/utf8.h"

namespace tv {
namespace {

// The Greek, Cyrillic, Hebrew and Arabic letters are written as escapes so
// that no Latin look-alike can slip in.
constexpr std::string_view LATIN_CAPITALS = "HH{c}HH OO{c}OO";
constexpr std::string_view LATIN_LOWERCASE = "nn{c}nn oo{c}oo";
constexpr std::string_view FIGURES = "00{c}00 11{c}11";
constexpr std::string_view BLANK = "H{c}H n{c}n";
constexpr std::string_view DEFAULT = "HH{c}HH nn{c}nn";
constexpr std::string_view GREEK_CAPITALS = "\u0397\u0397{c}\u0397\u0397 \u039F\u039F{c}\u039F\u039F";
constexpr std::string_view GREEK_LOWERCASE = "\u03B7\u03B7{c}\u03B7\u03B7 \u03BF\u03BF{c}\u03BF\u03BF";
constexpr std::string_view CYRILLIC_CAPITALS = "\u041D\u041D{c}\u041D\u041D \u041E\u041E{c}\u041E\u041E";
constexpr std::string_view CYRILLIC_LOWERCASE = "\u043D\u043D{c}\u043D\u043D \u043E\u043E{c}\u043E\u043E";
constexpr std::string_view REPEATED = "{c}{c}{c} {c}";
constexpr std::string_view HEBREW = "{c} \u05D4\u05D4{c}\u05D4\u05D4 \u05E1\u05E1{c}\u05E1\u05E1";
constexpr std::string_view ARABIC = "{c}  \u0628{c}\u0628  \u0633{c}";
constexpr std::string_view MARKS_WITH_GREEK = "o{c} n{c} H{c} \u03B1{c}";
constexpr std::string_view MARKS = "o{c} n{c} H{c}";
constexpr std::string_view HEBREW_MARKS = "\u05D1{c} \u05E9{c} \u05D4{c}";
constexpr std::string_view ARABIC_MARKS = "\u0628{c} \u0633{c}\u0628 \u0645{c}";

using Range = std::pair<std::uint32_t, std::uint32_t>;
// Both ends of each range are included, so a single mark is written as a range from itself to
// itself.
constexpr std::array<Range, 22> SAMPLE_MARKS{{
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x08D3, 0x08FF},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0xFE20, 0xFE2F},
}};

bool in_ranges(std::uint32_t c, std::span<const Range> ranges) {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.second) return true;
  return false;
}

bool has(std::uint32_t c, UProperty p) { return u_hasBinaryProperty(static_cast<UChar32>(c), p); }

// Takes in letter numbers and other numbers such as fractions, not just decimal digits.
bool numeric(std::uint32_t c) {
  const std::int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// Marks are tested before the group switch because they need a base letter in front of them, which
// the plain group templates do not all give.
std::string_view choose_template(std::uint32_t c) {
  const GlyphGroup g = glyph_group_of_codepoint(c);
  if (in_ranges(c, SAMPLE_MARKS)) {
    if (g == 7) return HEBREW_MARKS;
    if (g == 8) return ARABIC_MARKS;
    return c >= 0x0300 && c <= 0x036F ? MARKS_WITH_GREEK : MARKS;
  }
  // In groups 4 and 5 whatever lacks the uppercase property, caseless characters included, gets
  // the lowercase template.
  switch (g) {
    case 4: return has(c, UCHAR_UPPERCASE) ? GREEK_CAPITALS : GREEK_LOWERCASE;
    case 5: return has(c, UCHAR_UPPERCASE) ? CYRILLIC_CAPITALS : CYRILLIC_LOWERCASE;
    case 6: case 9: case 10: case 11: return REPEATED;
    case 7: return HEBREW;
    case 8: return ARABIC;
    default: break;
  }
  // Has to precede the case tests: a Roman numeral such as U+2160 is both a number and uppercase,
  // and is shown among figures if it gets this far.
  if (numeric(c)) return FIGURES;
  if (has(c, UCHAR_UPPERCASE)) return LATIN_CAPITALS;
  if (has(c, UCHAR_LOWERCASE)) return LATIN_LOWERCASE;
  if (is_blank_codepoint(c)) return BLANK;
  return DEFAULT;
}

constexpr std::array<std::string_view, 20> OWN_TAGS{
    "smcp", "c2sc", "tnum", "lnum", "onum", "pnum", "sups", "subs", "sinf", "numr",
    "dnom", "case", "zero", "salt", "swsh", "titl", "hist", "ordn", "frac", "locl"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> SHORT_NAMES{{
    {"sc", "smcp"}, {"tf", "tnum"}, {"lf", "lnum"}, {"osf", "onum"},
    {"alt", "salt"}, {"swash", "swsh"}, {"superior", "sups"}, {"inferior", "subs"},
}};

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// One pass from left to right, so inserted text is not scanned again. "HH{c}HH OO{c}OO" with
// U+0041 gives "HHAHH OOAOO". Other markers, such as {b}, are copied unchanged.
std::string fill_sample_template(std::string_view sample_template, std::uint32_t code_point) {
  std::string ch;
  append_utf8(ch, code_point);
  std::string out;
  for (std::size_t i = 0; i < sample_template.size();) {
    if (sample_template.substr(i, 3) == "{c}") {
      out += ch;
      i += 3;
    } else {
      out += sample_template[i++];
    }
  }
  return out;
}

std::string sample_text_for_codepoint(std::uint32_t c) {
  // Surrogates and values above U+10FFFF have no UTF-8 form, so they end here with an empty
  // string, before any lookup or encoding.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
  // Marks of this group go on to the templates, which put a letter before them.
  if (glyph_group_of_codepoint(c) == 16 && !in_ranges(c, SAMPLE_MARKS)) {
    std::string ch;
    append_utf8(ch, c);
    std::string out;
    // For a character x the result is "xxxxxxxx  HxHxHxHx": a run that shows how it repeats, then
    // the same character between capitals.
    for (int i = 0; i < 8; ++i) out += ch;
    out += "  ";
    for (int i = 0; i < 4; ++i) out += "H" + ch;
    return out;
  }
  return fill_sample_template(choose_template(c), c);
}

// The U+0628 neighbours bring out the form: one after for initial, one before for final, both for
// medial. The caller has to replace {b} itself. The views point at literals, so they stay valid.
std::optional<std::string_view> joining_form_template(std::string_view suffix) {
  if (suffix == "isol") return "{b}";
  if (suffix == "init") return "{b}\u0628";
  if (suffix == "medi") return "\u0628{b}\u0628";
  if (suffix == "fina") return "\u0628{b}";
  return std::nullopt;
}

// Only the part before the first dot counts, so "sc.alt" gives "smcp". Matching is exact and
// case-sensitive.
std::optional<std::string> feature_for_suffix(std::string_view suffix) {
  const std::string_view s = suffix.substr(0, suffix.find('.'));
  for (const auto& [name, tag] : SHORT_NAMES)
    if (s == name) return std::string(tag);
  for (std::string_view tag : OWN_TAGS)
    if (s == tag) return std::string(tag);
  // The length test comes first so that s[2] and s[3] exist: "ss01" passes, "ss1" does not.
  if (s.size() == 4 && (s.starts_with("ss") || s.starts_with("cv")) && ascii_digit(s[2]) &&
      ascii_digit(s[3]))
    return std::string(s);
  return std::nullopt;
}

// The range check keeps values beyond Unicode away from the property lookup. The code points
// listed at the end draw nothing visible but lack the White_Space property, so they have to be
// named one by one.
bool is_blank_codepoint(std::uint32_t c) {
  if (c < 0x20) return true;
  if (c <= 0x10FFFF && has(c, UCHAR_WHITE_SPACE)) return true;
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0x00AD ||
         c == 0xFEFF;
}

}  // namespace tv
