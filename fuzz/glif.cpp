// The glif reader, and the outline made of each contour it reads.
#include "core/ufo/glif.h"
#include "core/ufo/ufo_import.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tv::Result<tv::UfoGlyph> glyph = tv::parse_glif(tv::fuzz::as_text(data, size));
  if (!glyph.ok()) return 0;
  for (const tv::UfoContour& contour : glyph->contours) (void)tv::ufo_contour_path(contour);
  (void)tv::layer_from_ufo_glyph(*glyph);
  return 0;
}
