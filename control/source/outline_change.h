#pragma once
// Whether a glyph's outline differs from its previous version's.

#include "core/model/outline_path.h"

namespace tv {

// Exact: same elements of the same kinds, every coordinate within 0.01.
// Loose (a source against a compiled font, whose curves need not match
// point for point): same number of contours, absolute areas within 0.4 %
// of the larger (at least 0.004 units²), box edges within 2 units.
bool outline_changed(const OutlinePath& now, const OutlinePath& before, bool exact);

}  // namespace tv
