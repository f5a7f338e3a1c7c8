#pragma once
// A compiled font (TrueType or OpenType, or the first font of a collection)
// opened once for review: glyph names, feature tags, axes, units per em, and
// the shaper's prepared face. Outlines are drawn in font units at a location
// given in user units.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/model/outline_path.h"

struct hb_face_t;  // HarfBuzz's face; only the .cpp files see its header

namespace tv {

struct CompiledAxis {
  std::string tag;  // tag text
  float min = 0.0f;
  float default_value = 0.0f;
  float max = 0.0f;
};

// One entry of a location in the units of the fvar table.
struct AxisSetting {
  std::string tag;
  float value = 0.0f;
};

// Built only by load_compiled_font and never changed: it may be read from any
// thread. The face is immutable and shared by copies.
struct CompiledFont {
  std::shared_ptr<hb_face_t> shaping;  // made from a private copy of the bytes
  std::vector<std::uint8_t> bytes;     // the file as given, whole collection included
  std::vector<std::string> glyph_names;  // by glyph id; as many as maxp counts
  std::vector<std::string> feature_tags;  // of GSUB and GPOS, sorted, each once
  std::vector<CompiledAxis> axes;         // fvar order
  std::uint16_t units_per_em = 0;
};

// Takes the bytes over. Fails with the font reader's text for a file that is
// not a font, is damaged or lacks head or maxp, and with "fonte illisible par
// le moteur de shaping" when the shaper cannot use the font.
Result<CompiledFont> load_compiled_font(std::vector<std::uint8_t> bytes);

// Font units, y up, unhinted, as the scaler emits it: quadratic segments for
// TrueType outlines, cubic ones for CFF and CFF2. Empty when the glyph cannot
// be drawn. Axes are named by tag; a later setting for a tag wins.
OutlinePath draw_compiled_glyph(const CompiledFont& font, std::uint32_t glyph_id,
                                const std::vector<AxisSetting>& location);

}  // namespace tv
