#pragma once
// The groups of the review list: 21 Unicode groups for glyph rows and four
// join groups for letter pairs, each with a French and an English name.

#include <array>
#include <cstdint>
#include <string_view>

namespace tv {

// 0..20: Unicode groups (20 is the catch-all); 21..24: join groups.
using GlyphGroup = std::uint64_t;

inline constexpr GlyphGroup GROUP_OTHER = 20;
inline constexpr GlyphGroup GROUP_JOINS_LOWERCASE = 21;
inline constexpr GlyphGroup GROUP_JOINS_CAPITAL = 22;
inline constexpr GlyphGroup GROUP_JOINS_ACCENTED = 23;
inline constexpr GlyphGroup GROUP_JOINS_ARABIC = 24;
inline constexpr std::size_t GLYPH_GROUP_COUNT = 25;

struct GlyphGroupName {
  std::string_view fr;
  std::string_view en;
};

extern const std::array<GlyphGroupName, GLYPH_GROUP_COUNT> GLYPH_GROUP_NAMES;

// The group's name in one language; empty for an id of 25 or more.
std::string_view glyph_group_name(GlyphGroup group, bool english);

// The Unicode group of a code point, 0..20; never a join group.
GlyphGroup glyph_group_of_codepoint(std::uint32_t code_point);

}  // namespace tv
