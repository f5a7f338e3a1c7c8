#pragma once
// The glyph data of the designer's Glyphs tools, as far as categories go,
// made by scripts/make-glyph-data (core/glyphdata/glyph_data_table.cpp).

#include <cstdint>
#include <span>
#include <string_view>

namespace tv::glyph_data {

// Empty for none.
struct CategoryPair {
  std::string_view category;
  std::string_view sub_category;
};

// Code points first..last, all of the pair `value & 0x3F`. Bit 0x40: the
// lookup by name gives that pair for their standard names (uni0E48,
// u20000), which have no entry of their own; bit 0x80: those names are
// data names.
struct CodeRun {
  std::uint32_t first;
  std::uint32_t last;
  std::uint8_t value;
};

extern const std::span<const CategoryPair> PAIRS;
// Ascending, not overlapping.
extern const std::span<const CodeRun> CODE_RUNS;
// Names sorted by their bytes, name i being NAME_TEXT[NAME_OFFSETS[i],
// NAME_OFFSETS[i + 1]); its value: the pair the lookup by name gives (data
// names first, then alternative names, then production names), bit 0x80
// when it is one of the data's own names.
extern const std::string_view NAME_TEXT;
extern const std::span<const std::uint32_t> NAME_OFFSETS;
extern const std::span<const std::uint8_t> NAME_VALUES;
// The legacy AGL names, sorted the same way, with their first code point.
extern const std::string_view AGL_TEXT;
extern const std::span<const std::uint32_t> AGL_OFFSETS;
extern const std::span<const std::uint32_t> AGL_CODES;

}  // namespace tv::glyph_data
