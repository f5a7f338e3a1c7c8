#include "core/model/brush.h"

namespace tv {

std::vector<Brush> default_brushes() {
  // name, nib, min, max, gamma, taper, angle, edge, smoothing, melt
  return {
      {"Feutre", Nib::Round, 56, 72, 1.0, 0, 0, 0, 0.5, 0},
      {"Crayon", Nib::Round, 14, 34, 1.2, 20, 0, 0, 0.35, 0},
      {"Pinceau", Nib::Round, 8, 130, 1.4, 90, 0, 0, 0.6, 0},
      {"Pointe souple", Nib::Round, 10, 95, 2.2, 40, 0, 0, 0.45, 0},
      {"Plume biseautée", Nib::Broad, 90, 120, 1.0, 0, 30, 14, 0.5, 0},
      {"Marqueur plat", Nib::Broad, 150, 150, 1.0, 0, 90, 40, 0.5, 0},
  };
}

Brush default_brush() { return default_brushes()[2]; }

}  // namespace tv
