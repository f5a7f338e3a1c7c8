#pragma once
// The vector icons: strokes on a 20-unit grid, as shapes that the
// painters scale into any rectangle. Nothing of them is cached.

#include <cstdint>
#include <vector>

namespace tv {

enum class IconKind : std::uint8_t { Flag, Back, Export, Import, Search, Copy, History, Folder };

enum class ToolIcon : std::uint8_t {
  Pointer, Pen, Brush, Knife, Pencil, Curve, Rotate, ExternalLink, Comment, Rectangle, Ellipse,
  Text, Ruler, Move, Zoom, Plus, Ghost, Image, Eye, EyeHidden, ChevronDown, ChevronRight, Close,
  AlignLeft, AlignCenter, AlignRight, AlignTop, AlignMiddle, AlignBottom, DistributeHorizontal,
  DistributeVertical, Lasso, Polygon, Eraser, Union,
};
inline constexpr int kToolIconCount = 35;

struct GridPoint {
  float x = 0, y = 0;
  bool operator==(const GridPoint&) const = default;
};

struct IconShape {
  enum class Kind { Polyline, Circle } kind = Kind::Polyline;
  bool closed = false;
  std::vector<GridPoint> points;  // Polyline
  GridPoint center;               // Circle
  float radius = 0;
};

std::vector<IconShape> icon_shapes(IconKind kind);
std::vector<IconShape> tool_icon_shapes(ToolIcon kind);

// n + 1 points of the circle (cx, cy, r) from angle s to e, in grid units.
std::vector<GridPoint> arc_points(float cx, float cy, float r, float s, float e, int n);
// The History arc: 19 points from the upper left over the top to the lower left.
std::vector<GridPoint> history_arc_points();
// The Eye outline's two lids: k = 0 to 12 along the top, then 12 down to 0.
std::vector<GridPoint> upper_lid_points();
std::vector<GridPoint> lower_lid_points();

// Where the 20 × 20 grid lies in a rectangle: centred, with the unit the
// smaller side / 20 (the height when the width is not a number).
struct IconGrid {
  float origin_x = 0, origin_y = 0, unit = 1;
  float stroke_width() const;  // 1.4 units, at least 1
};
IconGrid icon_grid(float x, float y, float w, float h);

}  // namespace tv
