#pragma once
// Winding numbers of outline paths, curves measured exactly.

#include "core/geom/point.h"
#include "core/model/outline_path.h"

namespace tv {

// How many times the path winds counter-clockwise (y up) round `p`; every
// subpath counts as closed. A point on the boundary may count either way.
int winding_number(const OutlinePath& path, Point p);

}  // namespace tv
