#pragma once
// Glyph names and the characters they stand for.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/font.h"

namespace tv {

struct StandardName {
  std::uint32_t code_point;
  std::string_view name;
};

// The built-in names, in their fixed order (not sorted by anything).
extern const std::array<StandardName, 146> STANDARD_NAMES;

// The name of a character: the letter itself, a standard name, a composed
// name (eacute), or uniXXXX / uXXXXX.
std::string standard_glyph_name(std::uint32_t code_point);

// The character of a glyph name; the suffix after the first "." is ignored.
std::optional<std::uint32_t> code_point_for_glyph_name(std::string_view name);

using GlyphNameTable = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;

// Composed names of the Latin letters U+00C0–U+024F and U+1E00–U+1EFF, built
// once for the process on first use.
const GlyphNameTable& glyph_name_table();

// The base and mark glyph names of an accented character ([idotless,
// acutecomb] for í); none when it does not decompose into standard marks.
std::optional<std::vector<std::string>> decomposed_glyph_names(std::uint32_t code_point);

// Appends each mark's standard name without its final "comb" ("acute" for
// U+0301); a code point that is not a combining mark of STANDARD_NAMES adds
// nothing.
void append_mark_name(std::span<const std::uint32_t> marks, std::string& text);

}  // namespace tv
