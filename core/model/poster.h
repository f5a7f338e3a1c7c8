/*
 * Holds poster pages as plain values: a page owns its items, each either a text frame or a shape,
 * so copying a page copies what lies under it. Equality is defaulted throughout and runs from the
 * page down to its items, which makes item order and exact floating-point values part of it.
 */
#pragma once
// Poster pages carried by native documents; read and kept, never laid out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/contour.h"

namespace tv {

using Color = std::array<std::uint8_t, 3>;

struct PageGrid {
  std::uint64_t columns = 6;
  double gutter = 5.0;
  std::uint64_t rows = 0;
  double row_gutter = 5.0;
  double baseline = 14.0;
  bool show = true;

  bool operator==(const PageGrid&) const = default;
};

enum class Align : std::uint8_t { Left, Center, Right, Justify };
enum class ShapeKind : std::uint8_t { Rect, Ellipse, Line, Path };

struct TextFrame {
  double x = 0.0;
  double y = 0.0;
  double w = 80.0;
  double h = 40.0;
  std::string text;
  std::string master;
  // A vector of pairs keeps order and repeated names, so the same pairs in another order compare
  // unequal.
  std::vector<std::pair<std::string, float>> vars;  // the format's only f32
  double size = 12.0;
  double leading = 0.0;
  double tracking = 0.0;
  Align align = Align::Left;
  std::vector<std::string> features;
  Color color{17, 17, 17};

  bool operator==(const TextFrame&) const = default;
};

struct ShapeItem {
  ShapeKind kind = ShapeKind::Rect;
  double x = 0.0;
  double y = 0.0;
  double w = 40.0;
  double h = 40.0;
  std::optional<Color> fill = Color{17, 17, 17};  // present unless given as null
  std::optional<Color> stroke;
  double stroke_width = 0.3;
  // Nothing here ties this to `kind`: contours held by a Rect still count in equality.
  std::vector<Contour> path;

  bool operator==(const ShapeItem&) const = default;
};

// "Text" (index 0) or "Shape" (index 1).
using PosterItem = std::variant<TextFrame, ShapeItem>;

struct Poster {
  std::string name = "Affiche";
  double width = 210.0;
  double height = 297.0;
  std::array<double, 4> margins{15, 15, 15, 15};
  PageGrid grid;
  Color background{255, 255, 255};
  std::vector<PosterItem> items;

  bool operator==(const Poster&) const = default;
};

}  // namespace tv
