#pragma once
// Small fonts made of named glyphs, and the blocks of a generated text.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/font.h"

namespace tv::test {

struct GlyphSpec {
  std::string name;
  std::vector<std::uint32_t> unicodes;
  bool exported = true;
};

// An exported glyph, with its code points: the tests' shorthand.
inline GlyphSpec g(const char* name, std::vector<std::uint32_t> cps = {}) { return {name, std::move(cps), true}; }

// One master, each glyph a rectangle of its own width so that shaping
// results can be told apart; the glyph index is built.
Font font_of(const std::vector<GlyphSpec>& glyphs);

// Glyphs named, without code points.
Font font_of_names(const std::vector<std::string>& names);

// The lines between "feature TAG {" and "} TAG;", for the n-th block with
// that tag (0 the first); empty when there is none.
std::vector<std::string> block_lines(std::string_view text, std::string_view tag, int n = 0);

// The text's lines, split at line feeds.
std::vector<std::string> lines_of(std::string_view text);

// How many feature blocks with that tag the text has.
int block_count(std::string_view text, std::string_view tag);

}  // namespace tv::test
