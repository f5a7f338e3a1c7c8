#pragma once
// The STAT table of a font with axes: one design axis per axis and one
// named value per distinct position its masters, instances and defaults use.

#include <string_view>
#include <vector>

#include "core/features/auto_features.h"

namespace tv::features {

// The values under the tag in the instances' locations, then the masters'.
std::vector<double> axis_values(const Font& font, std::string_view tag);

// Appends the table to the prelude, unless the font has no axis or the
// existing text already defines a STAT table.
void add_stat_table(AutoWork& work);

}  // namespace tv::features
