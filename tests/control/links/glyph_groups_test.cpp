/*
 * Checks how code points are sorted into numbered glyph groups and how those groups are named in
 * French and English. A short list of hand-picked edges comes first; then a second copy of the
 * partition, written out as ranges, is expanded into one expected group per code point and
 * compared with the function's answer. The names are checked last, by the same numbers, so
 * renumbering a group touches all three tests.
 */
#include "control/links/glyph_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tv {
namespace glyph_groups_test {
namespace {

TEST(GlyphGroupOfCodepoint, BoundariesOfTheBlocks) {
  struct Case {
    std::uint32_t cp;
    GlyphGroup group;
  };
  // Pairs sit on either side of an edge: 0xE09F is in 19, 0xE0A0 in 15, and 0xE100 is back in 19.
  // Values past 0x10FFFF must give 20 as well.
  const Case cases[] = {
      {0x0041, 0},   {0x00E9, 1},   {0x0101, 2},    {0x0301, 3},   {0x001F, 12},
      {0x007F, 20},  {0x0085, 20},  {0x00A0, 1},    {0x02AF, 2},   {0x02B0, 3},
      {0x20CF, 12},  {0x20D0, 3},   {0x2102, 18},   {0x2124, 18},  {0x2103, 12},
      {0x2190, 13},  {0xFB06, 2},   {0xFB07, 20},   {0xFB13, 6},   {0xFB1D, 7},
      {0xFB50, 8},   {0xFE30, 12},  {0xFE70, 8},    {0xFF41, 12},  {0xE09F, 19},
      {0xE0A0, 15},  {0xE100, 19},  {0x1D538, 18},  {0x1D56C, 14}, {0x1F600, 17},
      {0x10FFFF, 19}, {0x10000, 20}, {0x110000, 20}, {0xFFFFFFFF, 20}, {0x0000, 12},
      {0x007E, 0},   {0x0700, 20},  {0x0750, 8},    {0x3000, 11},  {0x2440, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cp));
    EXPECT_EQ(glyph_group_of_codepoint(c.cp), c.group);
  }
}

// Every code point against the group table as it reads, group by group.
TEST(GlyphGroupOfCodepoint, MatchesThePartitionEverywhere) {
  struct Span {
    std::uint32_t first, last;
  };
  // The position of a row is its group number, so a row inserted or moved renumbers those after
  // it. Both ends of a span are included.
  const std::vector<std::vector<Span>> groups = {
      {{0x20, 0x7E}},
      {{0xA0, 0xFF}},
      {{0x100, 0x2AF}, {0x1D00, 0x1DBF}, {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F},
       {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}, {0xFB00, 0xFB06}},
      {{0x2B0, 0x36F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}},
      {{0x370, 0x3FF}, {0x1F00, 0x1FFF}},
      {{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}},
      {{0x530, 0x58F}, {0x10A0, 0x10FF}, {0x1C90, 0x1CBF}, {0x2D00, 0x2D2F}, {0xFB13, 0xFB17}},
      {{0x590, 0x5FF}, {0xFB1D, 0xFB4F}},
      {{0x600, 0x6FF}, {0x750, 0x77F}, {0x8A0, 0x8FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}},
      {{0x900, 0xDFF}, {0xA8E0, 0xA8FF}},
      {{0xE00, 0xEFF}, {0x1000, 0x109F}, {0x1780, 0x17FF}, {0x1A20, 0x1AAF}},
      {{0x1100, 0x11FF}, {0x2E80, 0x2FDF}, {0x3000, 0x9FFF}, {0xAC00, 0xD7AF},
       {0xF900, 0xFAFF}, {0x20000, 0x3FFFF}},
      {{0x0, 0x1F}, {0x2000, 0x20CF}, {0x2100, 0x218F}, {0xFE00, 0xFE1F},
       {0xFE30, 0xFE6F}, {0xFF00, 0xFFFF}},
      {{0x2190, 0x21FF}, {0x27F0, 0x27FF}, {0x2900, 0x297F}, {0x2B00, 0x2BFF}},
      {{0x2200, 0x22FF}, {0x27C0, 0x27EF}, {0x2980, 0x2AFF}, {0x1D400, 0x1D537},
       {0x1D56C, 0x1D7FF}},
      {{0x2300, 0x243F}, {0xE0A0, 0xE0FF}},
      {{0x2500, 0x259F}, {0x1FB00, 0x1FBFF}},
      {{0x25A0, 0x27BF}, {0x1F300, 0x1FAFF}},
      {{0x2102, 0x2102}, {0x210D, 0x210D}, {0x2115, 0x2115}, {0x2119, 0x211A},
       {0x211D, 0x211D}, {0x2124, 0x2124}, {0x1D538, 0x1D56B}},
      {{0xE000, 0xE09F}, {0xE100, 0xF8FF}, {0xF0000, 0x10FFFF}},
  };
  // Group 20 has no row: it is what remains where no span reaches, as at 0x7F. The size runs 0x100
  // past the last code point, 0x10FFFF, to cover invalid values too.
  std::vector<std::uint8_t> expected(0x110100, 20);
  // Rows are applied in order and a later one overwrites: 0x2102 first gets 12 from 0x2100–0x218F,
  // then 18.
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (const Span& s : groups[g])
      for (std::uint32_t cp = s.first; cp <= s.last; ++cp)
        // The double-struck letters win over the letterlike block.
        if (!(g == 12 && expected[cp] == 18)) expected[cp] = static_cast<std::uint8_t>(g);
  int wrong = 0;
  for (std::uint32_t cp = 0; cp < expected.size(); ++cp) {
    // Each mismatch is counted, but only the first five are printed, so a shifted block doesn't
    // flood the log.
    if (glyph_group_of_codepoint(cp) != expected[cp] && ++wrong <= 5)
      ADD_FAILURE() << "U+" << std::hex << cp << " gives " << std::dec
                    << glyph_group_of_codepoint(cp) << ", expected " << int(expected[cp]);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(GlyphGroupName, BothLanguagesAndOutOfRange) {
  EXPECT_EQ(glyph_group_name(0, false), "Latin de base");
  EXPECT_EQ(glyph_group_name(0, true), "Basic Latin");
  EXPECT_EQ(glyph_group_name(18, false), "Lettres ajourées");
  EXPECT_EQ(glyph_group_name(20, true), "Other");
  // The flag picks the language: false French, true English.
  EXPECT_EQ(glyph_group_name(24, false), "Liaisons : arabe");
  EXPECT_EQ(glyph_group_name(24, true), "Joins: Arabic");
  EXPECT_EQ(glyph_group_name(22, false), "Liaisons : capitale et minuscule");
  // 24 is the last group; a number past it gives an empty name.
  EXPECT_EQ(glyph_group_name(25, false), "");
  EXPECT_EQ(glyph_group_name(25, true), "");
  // An empty entry would look the same as a number out of range.
  for (const GlyphGroupName& n : GLYPH_GROUP_NAMES) {
    EXPECT_FALSE(n.fr.empty());
    EXPECT_FALSE(n.en.empty());
  }
}

}  // namespace
}  // namespace glyph_groups_test
}  // namespace tv
