#pragma once
// Sections that come back to their start: drawn as two rings, the left side
// and the right, with no ends.

#include <vector>

#include "core/ink/stroke_sides.h"
#include "core/model/outline_path.h"

namespace tv::expansion {

// Whether the section closes: it ends within two units of where it starts,
// having gone farther than that from it. A tap shorter than two units
// never leaves its start so far, and is drawn with its ends like any
// other stroke.
bool is_loop(const Contour& section);

// One side of a loop as a closed ring of the path.
void ring(OutlinePath& path, const std::vector<Cubic>& side, const std::vector<bool>& straight);

double contour_area(const Contour& c);

}  // namespace tv::expansion
