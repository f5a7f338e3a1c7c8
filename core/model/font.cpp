/*
 * Finds glyphs by name through a hash index that may lag behind `glyphs`, since each hit is
 * checked against the glyph itself.
 */
#include "core/model/font.h"

namespace tv {

Font default_font() { return Font{}; }

std::optional<std::size_t> glyph_index_by_name(const Font& font, std::string_view name) {
  if (!font.glyph_index.empty()) {
    auto it = font.glyph_index.find(name);
    if (it != font.glyph_index.end() && it->second < font.glyphs.size() &&
        font.glyphs[it->second].name == name) {
      return it->second;
    }
  }
  // With glyphs named A, B, A this scan answers 0 for A, where a fresh index answers 2.
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    if (font.glyphs[i].name == name) return i;
  }
  return std::nullopt;
}

void index_glyph_names(GlyphIndex& index, std::span<const Glyph> glyphs, std::size_t first) {
  index.reserve(index.size() + glyphs.size());
  std::size_t p = first;
  for (const Glyph& g : glyphs) index.insert_or_assign(g.name, p++);
}

void rebuild_glyph_index(Font& font) {
  // Filled aside, so an exception midway leaves the old index whole.
  GlyphIndex fresh;
  index_glyph_names(fresh, font.glyphs, 0);
  font.glyph_index = std::move(fresh);
}

}  // namespace tv
