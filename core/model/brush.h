#pragma once
// The pen with which brush strokes are drawn. What the numbers do to a stroke
// is the ink engine's business; the model only carries them.

#include <cstdint>
#include <string>
#include <vector>

namespace tv {

enum class Nib : std::uint8_t { Round, Broad };

struct Brush {
  std::string name = "Pinceau";
  Nib nib = Nib::Round;
  double min = 8.0;
  double max = 130.0;
  double gamma = 1.4;
  double taper = 90.0;
  double angle = 0.0;
  double edge = 0.0;
  double smoothing = 0.6;
  double melt = 0.0;

  bool operator==(const Brush&) const = default;
};

// The six built-in presets, always in this order: "Feutre", "Crayon",
// "Pinceau", "Pointe souple", "Plume biseautée", "Marqueur plat".
std::vector<Brush> default_brushes();

// The third preset, "Pinceau": what every brush member defaults to.
Brush default_brush();

}  // namespace tv
