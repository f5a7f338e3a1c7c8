#pragma once
// SVG path data of an outline path, for looking at geometry while debugging.

#include <string>

#include "core/model/outline_path.h"

namespace tv {

// "M x y L x y Q … C … Z", numbers in the shortest form that reads back
// exactly; y is written as it is (font units, y up).
std::string svg_path_data(const OutlinePath& path);

// Appends `v` in the shortest decimal form that reads back exactly.
void append_svg_number(std::string& out, double v);

}  // namespace tv
