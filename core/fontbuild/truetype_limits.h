#pragma once
// What a TrueType font holds, checked before the compiler runs: past these
// numbers it stops on a packing error or a recursion that names no glyph.

#include <optional>
#include <string>

#include "core/model/font.h"

namespace tv {

// The first exported glyph, in font order, that a TrueType font cannot
// hold at some layer, as the message that refuses the build (bound_glyph
// with the limit, coded for the interface language): a coordinate past
// ±32,767 (its own points, or its box once its components are placed),
// an advance outside 0 to 65,535, more than 32,767 contours, more than
// 32,768 points once its curves are made quadratic as the compiler makes
// them (components drawn among contours counted in), a composite placing
// more than 65,535 points, a step from one stored point to the next past a
// signed 16-bit word, more than 65,535 components, a component offset past
// ±32,767, components that contain themselves; or more than 65,535 glyphs
// to export. None when all hold.
std::optional<std::string> truetype_limits_fault(const Font& font);

}  // namespace tv
