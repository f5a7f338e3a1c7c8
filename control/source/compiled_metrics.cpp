/*
 * Answers each query through a short-lived HarfBuzz font made from the compiled font's face and
 * set to the requested location. Nothing is cached between calls, so one location cannot affect
 * the next.
 */
#include "control/source/compiled_metrics.h"

#include <hb-ot.h>
#include <hb.h>

#include "core/compiled/hb_location.h"

namespace tv {

namespace {

// A font at the face's own scale, so that every figure is in font units.
struct HbFont {
  // Owned here and released by the destructor; a copy would destroy it twice, hence the deleted
  // copies.
  hb_font_t* font;
  HbFont(hb_face_t* face, const std::vector<AxisSetting>& location) : font(hb_font_create(face)) {
    apply_location(font, location);
  }
  ~HbFont() { hb_font_destroy(font); }
  HbFont(const HbFont&) = delete;
  HbFont& operator=(const HbFont&) = delete;
};

std::optional<double> metric(hb_font_t* font, hb_ot_metrics_tag_t tag) {
  hb_position_t v = 0;
  if (!hb_ot_metrics_get_position(font, tag, &v)) return std::nullopt;
  return static_cast<double>(v);
}

}  // namespace

GlobalMetrics compiled_global_metrics(const CompiledFont& font,
                                      const std::vector<AxisSetting>& location) {
  GlobalMetrics m;
  // Without a face, ascender and descender stay 0 and both heights stay absent.
  if (!font.shaping) return m;
  HbFont hb(font.shaping.get(), location);
  hb_font_extents_t extents{};
  if (hb_font_get_h_extents(hb.font, &extents)) {
    m.ascender = extents.ascender;
    m.descender = extents.descender;
  }
  m.x_height = metric(hb.font, HB_OT_METRICS_TAG_X_HEIGHT);
  m.cap_height = metric(hb.font, HB_OT_METRICS_TAG_CAP_HEIGHT);
  return m;
}

std::optional<double> compiled_advance(const CompiledFont& font, std::uint32_t glyph_id,
                                       const std::vector<AxisSetting>& location) {
  // The null test must come first, as the count reads the face. Ids start at 0: with 500 glyphs,
  // 499 is the last accepted.
  if (!font.shaping || glyph_id >= hb_face_get_glyph_count(font.shaping.get())) return std::nullopt;
  HbFont hb(font.shaping.get(), location);
  return static_cast<double>(hb_font_get_glyph_h_advance(hb.font, glyph_id));
}

}  // namespace tv
