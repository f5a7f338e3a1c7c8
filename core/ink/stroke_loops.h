#pragma once
// Sections that come back to their start: drawn as two rings, the left side
// and the right, with no ends.

#include <vector>

#include "core/ink/stroke_sides.h"
#include "core/model/outline_path.h"

namespace tv::expansion {

// Whether the section ends within two units of where it starts.
bool is_loop(const Contour& section);

// One side of a loop as a closed ring of the path.
void ring(OutlinePath& path, const std::vector<Cubic>& side, const std::vector<bool>& straight);

double contour_area(const Contour& c);

}  // namespace tv::expansion
