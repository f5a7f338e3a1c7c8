#include "control/source/pair_layout.h"

namespace tv {

std::string join_glyph_names(std::shared_ptr<const PairLayout> layout, std::string_view separator) {
  std::string out;
  if (!layout) return out;
  for (std::size_t i = 0; i < layout->glyphs.size(); ++i) {
    if (i > 0) out += separator;
    out += layout->glyphs[i].name;
  }
  return out;
}

}  // namespace tv
