#pragma once

#include "core/model/font.h"

namespace tv {

// Rebuilds the generated blocks of the font's feature text (the collisions
// block from its fixes, the automatic block from glyph names when
// `auto_features` is set) and keeps the user's own text after them. Changes
// nothing else; never fails.
void update_generated_features(Font& font);

}  // namespace tv
