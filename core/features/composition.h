#pragma once
// Composition (ccmp: a base and its marks to the precomposed glyph) and
// localized forms (locl: i.loclTRK under the language TRK).

#include "core/features/auto_features.h"

namespace tv::features {

// The locl block, and "latn LLL" for every language tag found.
void add_localized_forms(AutoWork& work);

// The ccmp block, put in front of every other block.
void add_composition(AutoWork& work);

}  // namespace tv::features
