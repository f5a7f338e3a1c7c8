#include "control/source/pair_layout.h"

#include <algorithm>

namespace tv {

std::vector<std::string> collect_glyph_names(const std::vector<PairGlyph>& glyphs) {
  std::vector<std::string> out;
  out.reserve(glyphs.size());
  for (const PairGlyph& g : glyphs) out.push_back(g.name);
  return out;
}

std::vector<std::string> reading_order_glyph_names(const PairLayout& layout) {
  std::vector<std::string> names = collect_glyph_names(layout.glyphs);
  // Shaping lays a right-to-left pair out from the left, its second letter
  // first: named in reading order, the first letter's glyphs lead.
  const auto& g = layout.glyphs;
  const auto first_letter = std::find_if(g.begin(), g.end(), [](const PairGlyph& p) { return !p.second; });
  const auto second_letter = std::find_if(g.begin(), g.end(), [](const PairGlyph& p) { return p.second; });
  if (first_letter != g.end() && second_letter < first_letter) std::reverse(names.begin(), names.end());
  return names;
}

std::string join_glyph_names(std::shared_ptr<const PairLayout> layout, std::string_view separator) {
  std::string out;
  if (!layout) return out;
  const std::vector<std::string> names = reading_order_glyph_names(*layout);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += separator;
    out += names[i];
  }
  return out;
}

}  // namespace tv
