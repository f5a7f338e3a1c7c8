/*
 * Sorts Unicode code points into numbered groups and gives each group number its French or English
 * display name. The number is the link between the two halves: a binary search over a constant
 * range table yields it, and it then serves as a direct index into the name table. The two tables
 * therefore have to be renumbered together, along with the group constants in the header. Both are
 * constant data, so lookups need no setup and change no state.
 */
#include "control/links/glyph_groups.h"

#include <algorithm>

namespace tv {

// The position of an entry is its group id, so reordering or inserting one shifts the meaning of
// the numbers in RANGES. Too many entries fail to compile, but too few compile and leave empty
// names at the end.
const std::array<GlyphGroupName, GLYPH_GROUP_COUNT> GLYPH_GROUP_NAMES{{
    {"Latin de base", "Basic Latin"},
    {"Latin-1", "Latin-1"},
    {"Latin étendu", "Latin Extended"},
    {"Signes combinants et modificateurs", "Combining marks and modifiers"},
    {"Grec", "Greek"},
    {"Cyrillique", "Cyrillic"},
    {"Arménien et géorgien", "Armenian and Georgian"},
    {"Hébreu", "Hebrew"},
    {"Arabe", "Arabic"},
    {"Écritures de l'Inde", "Indic scripts"},
    {"Asie du Sud-Est", "Southeast Asian scripts"},
    {"Chinois, japonais, coréen", "Chinese, Japanese, Korean"},
    {"Ponctuation, chiffres et symboles", "Punctuation, figures and symbols"},
    {"Flèches", "Arrows"},
    {"Mathématiques", "Mathematics"},
    {"Technique et APL", "Technical and APL"},
    {"Filets et pavés", "Box drawing and blocks"},
    {"Formes et divers", "Shapes and miscellaneous"},
    {"Lettres ajourées", "Double-struck letters"},
    {"Zone privée", "Private use"},
    {"Autres", "Other"},
    {"Liaisons : minuscules", "Joins: lowercase"},
    {"Liaisons : capitale et minuscule", "Joins: capital and lowercase"},
    {"Liaisons : lettres accentuées", "Joins: accented letters"},
    {"Liaisons : arabe", "Joins: Arabic"},
}};

// The returned view points into a string literal, so it stays valid for the whole run; the empty
// one has a null data().
std::string_view glyph_group_name(GlyphGroup group, bool english) {
  if (group >= GLYPH_GROUP_COUNT) return {};
  const GlyphGroupName& n = GLYPH_GROUP_NAMES[group];
  return english ? n.en : n.fr;
}

namespace {

// Both ends are inclusive, so a single code point has first equal to last, as 0x2102 does.
struct Range {
  std::uint32_t first;
  std::uint32_t last;
  // An index into GLYPH_GROUP_NAMES, below 21 since the join groups describe pairs.
  std::uint8_t group;
};

// Sorted by start and disjoint; gaps belong to group 20. The letterlike
// block is cut around its seven double-struck letters.
constexpr Range RANGES[] = {
    {0x0000, 0x001F, 12},   {0x0020, 0x007E, 0},    {0x00A0, 0x00FF, 1},
    {0x0100, 0x02AF, 2},    {0x02B0, 0x036F, 3},    {0x0370, 0x03FF, 4},
    {0x0400, 0x052F, 5},    {0x0530, 0x058F, 6},    {0x0590, 0x05FF, 7},
    {0x0600, 0x06FF, 8},    {0x0750, 0x077F, 8},    {0x08A0, 0x08FF, 8},
    {0x0900, 0x0DFF, 9},    {0x0E00, 0x0EFF, 10},   {0x1000, 0x109F, 10},
    {0x10A0, 0x10FF, 6},    {0x1100, 0x11FF, 11},   {0x1780, 0x17FF, 10},
    {0x1A20, 0x1AAF, 10},   {0x1AB0, 0x1AFF, 3},    {0x1C80, 0x1C8F, 5},
    {0x1C90, 0x1CBF, 6},    {0x1D00, 0x1DBF, 2},    {0x1DC0, 0x1DFF, 3},
    {0x1E00, 0x1EFF, 2},    {0x1F00, 0x1FFF, 4},    {0x2000, 0x20CF, 12},
    {0x20D0, 0x20FF, 3},    {0x2100, 0x2101, 12},   {0x2102, 0x2102, 18},
    {0x2103, 0x210C, 12},   {0x210D, 0x210D, 18},   {0x210E, 0x2114, 12},
    {0x2115, 0x2115, 18},   {0x2116, 0x2118, 12},   {0x2119, 0x211A, 18},
    {0x211B, 0x211C, 12},   {0x211D, 0x211D, 18},   {0x211E, 0x2123, 12},
    {0x2124, 0x2124, 18},   {0x2125, 0x218F, 12},   {0x2190, 0x21FF, 13},
    {0x2200, 0x22FF, 14},   {0x2300, 0x243F, 15},   {0x2500, 0x259F, 16},
    {0x25A0, 0x27BF, 17},   {0x27C0, 0x27EF, 14},   {0x27F0, 0x27FF, 13},
    {0x2900, 0x297F, 13},   {0x2980, 0x2AFF, 14},   {0x2B00, 0x2BFF, 13},
    {0x2C60, 0x2C7F, 2},    {0x2D00, 0x2D2F, 6},    {0x2DE0, 0x2DFF, 5},
    {0x2E80, 0x2FDF, 11},   {0x3000, 0x9FFF, 11},   {0xA640, 0xA69F, 5},
    {0xA720, 0xA7FF, 2},    {0xA8E0, 0xA8FF, 9},    {0xAB30, 0xAB6F, 2},
    {0xAC00, 0xD7AF, 11},   {0xE000, 0xE09F, 19},   {0xE0A0, 0xE0FF, 15},
    {0xE100, 0xF8FF, 19},   {0xF900, 0xFAFF, 11},   {0xFB00, 0xFB06, 2},
    {0xFB13, 0xFB17, 6},    {0xFB1D, 0xFB4F, 7},    {0xFB50, 0xFDFF, 8},
    {0xFE00, 0xFE1F, 12},   {0xFE20, 0xFE2F, 3},    {0xFE30, 0xFE6F, 12},
    {0xFE70, 0xFEFF, 8},    {0xFF00, 0xFFFF, 12},   {0x1D400, 0x1D537, 14},
    {0x1D538, 0x1D56B, 18}, {0x1D56C, 0x1D7FF, 14}, {0x1F300, 0x1FAFF, 17},
    {0x1FB00, 0x1FBFF, 16}, {0x20000, 0x3FFFF, 11}, {0xF0000, 0x10FFFF, 19},
};

}  // namespace

// For example, 0x2102 stops the search at the range starting at 0x2103; one step back gives
// 0x2102..0x2102, group 18.
GlyphGroup glyph_group_of_codepoint(std::uint32_t code_point) {
  // The last range starting at or before the code point, if it reaches it.
  const Range* end = std::end(RANGES);
  const Range* it = std::upper_bound(std::begin(RANGES), end, code_point,
                                     [](std::uint32_t cp, const Range& r) { return cp < r.first; });
  // Keeps the step back inside the table should its first range ever start above 0.
  if (it == std::begin(RANGES)) return GROUP_OTHER;
  --it;
  // Catches the gaps: 0x7F steps back to 0x20..0x7E, lies past its end and gets group 20, as does
  // a value above 0x10FFFF.
  return code_point <= it->last ? it->group : GROUP_OTHER;
}

}  // namespace tv
