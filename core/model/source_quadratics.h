#pragma once
// The quadratic contours of a source layer exactly as read, kept beside the
// cubic ones the model draws with, so that a build can hand the source's own
// points over instead of converting the raised cubics back.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/contour.h"

namespace tv {

enum class SourcePointType : std::uint8_t { Move, Line, Curve, QCurve, Off };

struct SourcePoint {
  double x = 0.0;
  double y = 0.0;
  SourcePointType type = SourcePointType::Off;
  bool smooth = false;
};

struct SourceQuadratics {
  std::vector<std::vector<SourcePoint>> contours;
  // The layer's contours when these were kept: once they differ, a rule, a
  // decomposition or an interpolation drew something else.
  std::uint64_t drawn_as = 0;
};

// Shared between copies of a layer. It says nothing the drawing does not:
// two layers that draw the same are equal whatever they keep of the source.
struct KeptQuadratics {
  std::shared_ptr<const SourceQuadratics> kept;

  bool operator==(const KeptQuadratics&) const { return true; }
};

// A fingerprint of contours: every node's place, kind and attributes.
std::uint64_t contours_fingerprint(const std::vector<Contour>& contours);

}  // namespace tv
