#pragma once
// Shared by drawing and shaping: putting a HarfBuzz font at a user location.

#include <hb.h>

#include <vector>

#include "core/compiled/compiled_font.h"

namespace tv {

// Tags follow our tag rule (a text that breaks it names no axis); HarfBuzz
// clamps, normalises through fvar and maps through avar. A location that
// normalises to all zeros leaves the default instance.
void apply_location(hb_font_t* font, const std::vector<AxisSetting>& location);

}  // namespace tv
