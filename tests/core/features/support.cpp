/*
 * Builds small fonts from glyph lists and cuts generated feature text into lines and blocks,
 * matching whole lines exactly, so an indented or differently spaced "feature" line is not seen.
 */
#include "support.h"

#include "core/fontbuild/support.h"
#include "core/features/feature_text.h"

namespace tv::test {

Font font_of(const std::vector<GlyphSpec>& glyphs) {
  Font f;
  f.info.family = "Essai";
  int i = 0;
  for (const GlyphSpec& spec : glyphs) {
    Glyph g;
    g.name = spec.name;
    g.unicodes = spec.unicodes;
    g.export_ = spec.exported;
    Layer layer;
    layer.width = 300 + 10 * i;
    layer.contours.push_back(rectangle(20, 0, 200 + 5 * i, 500));
    // Relies on a new Font already having a master, since front() needs one.
    g.layers[f.masters.front().id] = layer;
    f.glyphs.push_back(std::move(g));
    ++i;
  }
  rebuild_glyph_index(f);
  return f;
}

Font font_of_names(const std::vector<std::string>& names) {
  std::vector<GlyphSpec> specs;
  for (const std::string& n : names) specs.push_back(GlyphSpec{n, {}, true});
  return font_of(specs);
}

std::vector<std::string> lines_of(std::string_view text) { return split_text(text, '\n'); }

std::vector<std::string> block_lines(std::string_view text, std::string_view tag, int n) {
  const std::string open = "feature " + std::string(tag) + " {";
  const std::string close = "} " + std::string(tag) + ";";
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : lines_of(text)) {
    if (!inside && line == open) {
      // n counts down at each opening line: with n = 1 the first block is passed over and the
      // second is read.
      inside = n-- == 0;
      continue;
    }
    if (inside && line == close) return out;
    if (inside) out.push_back(line);
  }
  // Also reached when the chosen block never closes; the lines gathered so far are dropped.
  return {};
}

int block_count(std::string_view text, std::string_view tag) {
  int count = 0;
  for (const std::string& line : lines_of(text)) {
    if (line == "feature " + std::string(tag) + " {") ++count;
  }
  return count;
}

}  // namespace tv::test
