/*
 * Decides whether a glyph name or axis tag can stand unquoted in generated feature code, using a
 * character check and, for glyph names, a keyword list. The checks compare ASCII ranges directly,
 * so the locale has no influence and accented letters are refused.
 */
#include "core/features/feature_names.h"

#include <algorithm>
#include <iterator>

namespace tv {

namespace {

// Words the feature parser takes as statements or keywords wherever a
// glyph may stand.
constexpr std::string_view reserved_words[] = {
    "anchor",        "anchorDef",    "anon",           "anonymous",
    "by",            "contour",      "cursive",        "device",
    "enum",          "enumerate",    "exclude_dflt",   "excludeDFLT",
    "feature",       "from",         "ignore",         "IgnoreBaseGlyphs",
    "IgnoreLigatures", "IgnoreMarks", "include",        "include_dflt",
    "includeDFLT",   "language",     "languagesystem", "lookup",
    "lookupflag",    "mark",         "markClass",      "MarkAttachmentType",
    "nameid",        "NULL",         "parameters",     "pos",
    "position",      "required",     "RightToLeft",    "reversesub",
    "rsub",          "script",       "sub",            "substitute",
    "subtable",      "table",        "useExtension",   "UseMarkFilteringSet",
    "valueRecordDef",
};

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The hyphen is absent because this set also decides the first character: a-b is accepted, -b is
// not.
bool is_name_symbol(char c) {
  return c == '.' || c == '_' || c == '*' || c == '+' || c == ':' || c == '^' || c == '~';
}

}  // namespace

bool is_feature_glyph_name(std::string_view name) {
  if (name.empty() || name.size() > 63) return false;
  if (!is_letter(name[0]) && !is_name_symbol(name[0])) return false;
  for (char c : name) {
    if (!is_letter(c) && !is_digit(c) && !is_name_symbol(c) && c != '-') return false;
  }
  // Only the whole name is compared, with case: sub is refused, while Sub and sub.alt pass.
  return std::find(std::begin(reserved_words), std::end(reserved_words), name) ==
         std::end(reserved_words);
}

bool is_feature_axis_tag(std::string_view tag) {
  // The length is tested before tag[0] is read, so an empty tag simply gives false.
  return tag.size() == 4 && is_letter(tag[0]) &&
         std::all_of(tag.begin(), tag.end(), [](char c) { return is_letter(c) || is_digit(c); });
}

}  // namespace tv
