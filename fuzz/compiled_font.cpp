// A compiled font opened for review: loaded, every glyph drawn (at the
// default and at an axis extreme) and a short text shaped.
#include <algorithm>

#include "core/compiled/compiled_font.h"
#include "core/compiled/shape.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::Result<tv::CompiledFont> font = tv::load_compiled_font(tv::fuzz::as_vector(data, size));
  if (!font.ok()) return 0;
  std::vector<tv::AxisSetting> location;
  for (const tv::CompiledAxis& axis : font->axes) location.push_back({axis.tag, axis.max});
  const std::uint32_t glyphs = static_cast<std::uint32_t>(std::min<std::size_t>(font->glyph_names.size(), 64));
  for (std::uint32_t gid = 0; gid < glyphs + 1; ++gid) {
    (void)tv::draw_compiled_glyph(*font, gid, {});
    (void)tv::draw_compiled_glyph(*font, gid, location);
  }
  std::vector<tv::FeatureSetting> features;
  for (const std::string& tag : font->feature_tags) features.push_back({tag, 1});
  (void)tv::shape_text(*font, "Hamburgefonstiv fi ﬁ 123 اب", features, location, "fr");
  return 0;
}
