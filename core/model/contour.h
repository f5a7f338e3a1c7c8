#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/model/brush.h"

namespace tv {

// Only Off versus on-curve decides a segment; Move, Line and Curve are all
// on-curve.
enum class NodeKind : std::uint8_t { Move, Line, Curve, Off };

struct Node {
  double x = 0.0;
  double y = 0.0;
  NodeKind kind = NodeKind::Line;
  bool smooth = false;
  bool star = false;
  std::optional<double> w;    // pen pressure of a brush stroke; none counts as 1
  std::optional<double> cap;  // end angle in degrees, at a stroke's ends only

  bool operator==(const Node&) const = default;
};

struct Contour {
  std::vector<Node> nodes;
  bool closed = false;
  std::optional<Brush> ink;  // replaces the layer's brush for this contour

  bool operator==(const Contour&) const = default;
};

}  // namespace tv
