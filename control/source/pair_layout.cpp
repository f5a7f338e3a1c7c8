#include "control/source/pair_layout.h"

namespace tv {

std::vector<std::string> collect_glyph_names(const std::vector<PairGlyph>& glyphs) {
  std::vector<std::string> out;
  out.reserve(glyphs.size());
  for (const PairGlyph& g : glyphs) out.push_back(g.name);
  return out;
}

std::string join_glyph_names(std::shared_ptr<const PairLayout> layout, std::string_view separator) {
  std::string out;
  if (!layout) return out;
  const std::vector<std::string> names = collect_glyph_names(layout->glyphs);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += separator;
    out += names[i];
  }
  return out;
}

}  // namespace tv
