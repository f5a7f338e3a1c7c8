#pragma once
// Lines given by the centre of their stroke, as the layout states them:
// the toolkit itself moves every line half a pixel, so a rule at y = 49.5
// would fall between two pixel rows and blur.

#include <imgui.h>

#include "control/ui/palette.h"

namespace tv {

// Shorthands of the panels' painting code.
inline ImU32 u32(Rgba c) { return straight_u32(c); }
inline ImVec2 v2(float x, float y) { return ImVec2(x, y); }

inline void rule(ImDrawList& d, ImVec2 a, ImVec2 b, ImU32 color, float thickness = 1.0f) {
  d.AddLine(ImVec2(a.x - 0.5f, a.y - 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), color, thickness);
}

}  // namespace tv
