#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/model/brush.h"
#include "core/model/contour.h"
#include "core/model/guide.h"
#include "core/model/image.h"
#include "core/model/source_quadratics.h"

namespace tv {

// [a, b, c, d, e, f] maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
using Xform = std::array<double, 6>;
inline constexpr Xform identity_xform{1, 0, 0, 1, 0, 0};

struct Component {
  std::string base;
  Xform xform = identity_xform;

  bool operator==(const Component&) const = default;
};

struct Anchor {
  std::string name;
  double x = 0.0;
  double y = 0.0;

  bool operator==(const Anchor&) const = default;
};

struct Note {
  double x = 0.0;
  double y = 0.0;
  std::string text;

  bool operator==(const Note&) const = default;
};

// One drawing of a glyph. With a brush, its open contours are brush strokes.
struct Layer {
  double width = 0.0;
  std::vector<Contour> contours;
  std::vector<Component> components;
  std::vector<Anchor> anchors;
  std::vector<Guide> guides;
  std::optional<Brush> ink;
  std::vector<Contour> background;
  std::optional<std::string> lsb_key;
  std::optional<std::string> rsb_key;
  std::optional<std::string> width_key;
  std::vector<Note> notes;
  std::optional<ScanImage> image;
  KeptQuadratics source_quadratics;  // when the source drew it in quadratics
  // The source glyph lib's keys for the compiler, as a property-list
  // document (core/ufo/carried_lib.h); empty for none.
  std::string lib;

  bool operator==(const Layer&) const = default;
};

}  // namespace tv
