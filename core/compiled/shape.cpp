/*
 * Shapes one run of UTF-8 text with HarfBuzz and copies the result into ShapedGlyph values. Each
 * call makes its own font and buffer over the shared face, puts the font at the location, fills
 * the buffer, sets script, direction and language, then shapes. Those settings must be in place
 * before hb_shape, which replaces the characters in the buffer with glyphs.
 */
#include "core/compiled/shape.h"

#include <hb.h>

#include <climits>

#include "core/compiled/hb_location.h"
#include "core/compiled/tag.h"

namespace tv {
namespace {

// The first character of a real script decides; digits, punctuation and
// combining marks do not.
void set_script_and_direction(hb_buffer_t* buffer) {
  // Must run after the text is added and before shaping, while codepoint still holds characters.
  // For "12 אב" the digits and the space are common, so the first Hebrew letter sets the script
  // and a right-to-left direction.
  hb_unicode_funcs_t* unicode = hb_buffer_get_unicode_funcs(buffer);
  unsigned length = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
  hb_script_t script = HB_SCRIPT_INVALID;
  for (unsigned i = 0; i < length; ++i) {
    const hb_script_t s = hb_unicode_script(unicode, infos[i].codepoint);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
      script = s;
      break;
    }
  }
  hb_direction_t direction = hb_script_get_horizontal_direction(script);
  // HarfBuzz gives no fixed direction for some scripts written both ways, such as Runic, and
  // shaping needs one.
  if (direction == HB_DIRECTION_INVALID) direction = HB_DIRECTION_LTR;
  hb_buffer_set_script(buffer, script);
  hb_buffer_set_direction(buffer, direction);
}

// Owns the font and the buffer for one call and releases them on every return path. Copying is
// deleted because two owners would destroy the same objects twice.
struct Shaping {
  hb_font_t* font;
  hb_buffer_t* buffer;
  explicit Shaping(hb_face_t* face) : font(hb_font_create(face)), buffer(hb_buffer_create()) {}
  ~Shaping() {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
  }
  Shaping(const Shaping&) = delete;
  Shaping& operator=(const Shaping&) = delete;
};

}  // namespace

std::vector<ShapedGlyph> shape_text(const CompiledFont& font, std::string_view text,
                                    const std::vector<FeatureSetting>& features,
                                    const std::vector<AxisSetting>& location,
                                    std::string_view language) {
  std::vector<ShapedGlyph> glyphs;
  // HarfBuzz takes text lengths as int, so a longer text gives no glyphs instead of a wrapped
  // length.
  if (!font.shaping || text.size() > INT_MAX) return glyphs;
  Shaping s(font.shaping.get());
  apply_location(s.font, location);

  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const FeatureSetting& f : features) {
    const std::optional<std::uint32_t> tag = tag_from_text(f.tag);
    if (!tag) continue;
    hb_feature_t h;
    h.tag = *tag;
    h.value = f.value;
    h.start = HB_FEATURE_GLOBAL_START;
    h.end = HB_FEATURE_GLOBAL_END;
    hb_features.push_back(h);
  }

  // UTF-8 input: HarfBuzz gives each character its byte offset as cluster.
  const int length = static_cast<int>(text.size());
  hb_buffer_add_utf8(s.buffer, text.data(), length, 0, length);
  set_script_and_direction(s.buffer);
  if (!language.empty()) {
    // The copy supplies the terminating null that the length -1 relies on, which a string_view
    // does not promise. "fr_CA" becomes "fr-ca".
    std::string canonical(language);
    for (char& c : canonical) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c == '_') c = '-';
    }
    hb_buffer_set_language(s.buffer, hb_language_from_string(canonical.c_str(), -1));
  }

  hb_shape(s.font, s.buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(s.buffer, &count);
  unsigned positioned = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(s.buffer, &positioned);
  // Both arrays are read with one index below, so they must have the same length.
  if (!positions || positioned != count) return glyphs;
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph g;
    // The font keeps its default scale, the units per em, so positions are already in font units.
    g.advance = positions[i].x_advance;
    g.offset = {static_cast<double>(positions[i].x_offset),
                static_cast<double>(positions[i].y_offset)};
    // After shaping, codepoint holds a glyph id and no longer a character.
    g.glyph_id = infos[i].codepoint;
    g.cluster = infos[i].cluster;
    glyphs.push_back(g);
  }
  return glyphs;
}

}  // namespace tv
