/*
 * Turns an icon's enum value into the strokes that draw it, polylines and circles in grid units
 * with y growing downwards, and fits that grid into a rectangle. Small builders fill the IconShape
 * values, point generators supply the curved outlines, and two switch functions combine both into
 * a fresh vector at each call. icon_grid then gives the origin and unit that place a grid point at
 * origin + unit × point. No state is kept between calls, so they may come in any order.
 */
#include "control/ui/icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tv {

namespace {

using P = GridPoint;
constexpr float kPi = std::numbers::pi_v<float>;

// Relies on the defaults of IconShape: the kind is already Polyline and `closed` is false, so the
// points are all that has to be set. They are taken by value and moved, which spares a copy for
// the generated curves.
IconShape open(std::vector<P> points) {
  IconShape s;
  s.points = std::move(points);
  return s;
}
// The edge from the last point back to the first is expressed by the flag alone, so callers list
// each corner once and do not repeat the first.
IconShape closed(std::vector<P> points) {
  IconShape s = open(std::move(points));
  s.closed = true;
  return s;
}
IconShape line(P a, P b) { return open({a, b}); }
IconShape circle(P c, float r) {
  IconShape s;
  s.kind = IconShape::Kind::Circle;
  s.center = c;
  s.radius = r;
  return s;
}
IconShape rect(float x0, float y0, float x1, float y1) {
  return closed({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The upper lid runs left to right and the lower one right to left, so appending one to the other
// gives a single loop without a crossing. Both lids include the corners, so (18, 10) comes twice
// in a row, up to rounding, and (2, 10) is both the first and the last point.
std::vector<IconShape> eye() {
  std::vector<P> outline = upper_lid_points();
  const std::vector<P> lower = lower_lid_points();
  outline.insert(outline.end(), lower.begin(), lower.end());
  return {closed(std::move(outline)), circle({10, 10}, 2.5f)};
}

}  // namespace

// Steps the angle evenly from s to e, both ends included. As y grows downwards, rising angles turn
// clockwise on the screen and 1.5π is the top. n must be at least 1: with 0 the single pass
// divides zero by zero and its point is not a number.
std::vector<P> arc_points(float cx, float cy, float r, float s, float e, int n) {
  std::vector<P> points;
  for (int k = 0; k <= n; ++k) {
    // The Ghost's head, with s = π, e = 2π, n = 14 around (10, 8) and radius 6, starts at (4, 8),
    // reaches (10, 2) at k = 7 and ends at (16, 8).
    const float a = s + k * (e - s) / n;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return points;
}

// Eighteen steps cover 4.6 radians, from -2.6 to 2.0, on a circle of radius 6.5 around (10, 10).
// The first point is about (4.4, 6.6), which is where the arrow head in the History icon has its
// middle point: a change of the start angle or the radius has to move that head too.
std::vector<P> history_arc_points() {
  std::vector<P> points;
  for (int i = 0; i <= 18; ++i) {
    const float a = i * 4.6f / 18.0f - 2.6f;
    points.push_back({10 + 6.5f * std::cos(a), 10 + 6.5f * std::sin(a)});
  }
  return points;
}

// Half a sine wave over x = 2 to 18, highest at k = 6 with the point (10, 5). lower_lid_points
// mirrors it around y = 10.
std::vector<P> upper_lid_points() {
  std::vector<P> points;
  for (int k = 0; k <= 12; ++k)
    points.push_back({2 + 16.0f * k / 12, 10 - 5 * std::sin(kPi * k / 12)});
  return points;
}

// Counts down so that it continues where the upper lid ends; eye() depends on this direction. Its
// lowest point is (10, 15).
std::vector<P> lower_lid_points() {
  std::vector<P> points;
  for (int k = 12; k >= 0; --k)
    points.push_back({2 + 16.0f * k / 12, 10 + 5 * std::sin(kPi * k / 12)});
  return points;
}

// The floor of 1 keeps small icons from fading: a side of 10 gives unit 0.5 and 0.7 would result,
// so 1 is returned, while a side of 20 gives 1.4. The floor acts below a side of about 14.3.
float IconGrid::stroke_width() const { return std::max(1.4f * unit, 1.0f); }

// A width that is not a number must be tested first, since std::min would hand it on and spoil the
// unit and both origins; the height then serves as the width. For x = 0, y = 0, w = 40, h = 20 the
// side is 20, the unit 1 and the origin (10, 0).
IconGrid icon_grid(float x, float y, float w, float h) {
  const float side = std::isnan(w) ? h : std::min(w, h);
  IconGrid g;
  g.unit = side / 20;
  // The grid's middle, (10, 10), has to fall on the middle of the rectangle, so ten units are
  // taken off the centre in each direction.
  g.origin_x = x + (std::isnan(w) ? h : w) / 2 - 10 * g.unit;
  g.origin_y = y + h / 2 - 10 * g.unit;
  return g;
}

// `tray` is the open box under the arrows of Export and Import, which differ in the arrow:
// Export's points down into it, Import's up and out of it.
std::vector<IconShape> icon_shapes(IconKind kind) {
  const std::vector<P> tray = {{3.5f, 13.5f}, {3.5f, 16.5f}, {16.5f, 16.5f}, {16.5f, 13.5f}};
  switch (kind) {
    case IconKind::Flag:
      return {line({5, 17.5f}, {5, 3}),
              closed({{5, 3.5f}, {8, 2.8f}, {11, 4.2f}, {15, 3.5f}, {15, 11}, {11, 11.7f},
                      {8, 10.3f}, {5, 11}})};
    case IconKind::Back: return {open({{12, 6}, {8, 10}, {12, 14}})};
    case IconKind::Export:
      return {line({10, 3}, {10, 13}), open({{6, 9}, {10, 13}, {14, 9}}), open(tray)};
    case IconKind::Import:
      return {line({10, 13}, {10, 3}), open({{6, 7}, {10, 3}, {14, 7}}), open(tray)};
    // The handle starts 5.66 units from the lens centre, 0.66 outside the radius of 5. That is
    // less than the 1.4-unit stroke, so the two still look joined.
    case IconKind::Search: return {circle({9, 9}, 5), line({13, 13}, {17, 17})};
    case IconKind::Copy:
      return {closed({{7, 7}, {16, 7}, {16, 16}, {7, 16}}), open({{4, 13}, {4, 4}, {13, 4}})};
    case IconKind::History:
      return {open(history_arc_points()), open({{2.5f, 4.5f}, {4.4f, 6.6f}, {6.8f, 5}}),
              open({{10, 6.5f}, {10, 10}, {12.5f, 11.5f}})};
    case IconKind::Folder:
      return {closed({{3, 5}, {8, 5}, {9.5f, 7}, {17, 7}, {17, 15.5f}, {3, 15.5f}})};
  }
  // Reached for a value outside the enum, which gives no shapes. Without a default case, compilers
  // that warn about unhandled enumerators can point at a kind added without a drawing.
  return {};
}

std::vector<IconShape> tool_icon_shapes(ToolIcon kind) {
  switch (kind) {
    case ToolIcon::Pointer:
      return {closed({{5, 3}, {5, 16}, {8.5f, 12.5f}, {11, 17.5f}, {13, 16.5f}, {10.5f, 11.5f},
                      {15, 11.5f}})};
    case ToolIcon::Pen:
      return {closed({{4, 16}, {6, 9}, {12, 4}, {16, 8}, {11, 14}}), line({6, 9}, {11, 14})};
    case ToolIcon::Brush:
      return {line({16.5f, 3.5f}, {9, 11}),
              closed({{9, 11}, {10.5f, 12.5f}, {8.5f, 16}, {4, 16.5f}, {5, 12.5f}})};
    case ToolIcon::Knife:
      return {line({4, 16}, {15, 5}), closed({{13, 3}, {17, 7}, {15, 9}, {11, 5}}),
              open({{4, 16}, {7, 15}, {9, 13}})};
    case ToolIcon::Pencil:
      return {closed({{4, 16}, {5, 12}, {13, 4}, {16, 7}, {8, 15}}), line({5, 12}, {8, 15}),
              line({11.5f, 5.5f}, {14.5f, 8.5f})};
    case ToolIcon::Curve:
      return {open({{3, 14}, {5.5f, 8.5f}, {8, 14}, {10.5f, 8.5f}, {12.5f, 7.5f},
                    {14.5f, 7.4f}, {16.5f, 8.5f}, {17.5f, 10}})};
    case ToolIcon::Rotate:
      // The arc spans 1.7π, or 306 degrees, and leaves a gap of 54 degrees centred on the top. The
      // arrow head lies by the right end of that gap, where the arc starts.
      return {open(arc_points(10, 10.5f, 6, -0.35f * kPi, 1.35f * kPi, 14)),
              open({{12, 3}, {15.5f, 4}, {14.5f, 7.5f}}), circle({10, 10.5f}, 1.2f)};
    case ToolIcon::ExternalLink:
      return {closed({{3.5f, 9}, {11, 9}, {11, 16.5f}, {3.5f, 16.5f}}),
              open({{8, 3.5f}, {16.5f, 3.5f}, {16.5f, 12}}), line({11, 9}, {16.5f, 3.5f})};
    case ToolIcon::Comment:
      return {closed({{3.5f, 4.5f}, {16.5f, 4.5f}, {16.5f, 12.5f}, {9, 12.5f}, {6, 16},
                      {6, 12.5f}, {3.5f, 12.5f}}),
              line({6.5f, 7.5f}, {13.5f, 7.5f}), line({6.5f, 10}, {11, 10})};
    case ToolIcon::Rectangle: return {rect(3.5f, 5, 14.5f, 15)};
    case ToolIcon::Ellipse: return {circle({10, 10}, 6)};
    case ToolIcon::Text:
      return {line({4, 5}, {16, 5}), line({10, 5}, {10, 16}), line({7, 16}, {13, 16})};
    case ToolIcon::Ruler:
      return {closed({{3, 13}, {13, 3}, {17, 7}, {7, 17}}), line({6, 10}, {8, 12}),
              line({9, 7}, {11, 9}), line({12, 4}, {14, 6})};
    case ToolIcon::Move:
      return {line({10, 3}, {10, 17}), line({3, 10}, {17, 10}), open({{8, 5}, {10, 3}, {12, 5}}),
              open({{8, 15}, {10, 17}, {12, 15}}), open({{5, 8}, {3, 10}, {5, 12}}),
              open({{15, 8}, {17, 10}, {15, 12}})};
    case ToolIcon::Zoom: return {circle({9, 9}, 5), line({13, 13}, {17, 17})};
    case ToolIcon::Plus: return {line({10, 4}, {10, 16}), line({4, 10}, {16, 10})};
    case ToolIcon::Ghost:
      // Three strokes that meet end to end: the left side stops at (4, 8), where the arc begins,
      // and the arc stops at (16, 8), where the right side and wavy hem begin. The hem ends at (4,
      // 16), the start of the left side, so moving one of these points opens the outline.
      return {line({4, 16}, {4, 8}), open(arc_points(10, 8, 6, kPi, 2 * kPi, 14)),
              open({{16, 8}, {16, 16}, {14, 14}, {12, 16}, {10, 14}, {8, 16}, {6, 14}, {4, 16}})};
    case ToolIcon::Image:
      return {rect(4, 4, 16, 16), open({{4, 13}, {8, 9}, {11, 12}, {13, 10}, {16, 13}})};
    case ToolIcon::Eye: return eye();
    // Takes the same outline and pupil as Eye and adds the slash as the last shape, so a change to
    // eye() reaches both icons.
    case ToolIcon::EyeHidden: {
      std::vector<IconShape> shapes = eye();
      shapes.push_back(line({4, 16}, {16, 4}));
      return shapes;
    }
    case ToolIcon::ChevronDown: return {open({{6, 8}, {10, 12}, {14, 8}})};
    case ToolIcon::ChevronRight: return {open({{8, 6}, {12, 10}, {8, 14}})};
    case ToolIcon::Close: return {line({6, 6}, {14, 14}), line({14, 6}, {6, 14})};
    case ToolIcon::AlignLeft:
      return {line({4, 3}, {4, 17}), rect(6, 6, 15, 9), rect(6, 11.5f, 12, 14.5f)};
    case ToolIcon::AlignCenter:
      return {line({10, 3}, {10, 17}), rect(4, 6, 16, 9), rect(6.5f, 11.5f, 13.5f, 14.5f)};
    case ToolIcon::AlignRight:
      return {line({16, 3}, {16, 17}), rect(5, 6, 14, 9), rect(8, 11.5f, 14, 14.5f)};
    case ToolIcon::AlignTop:
      return {line({3, 4}, {17, 4}), rect(6, 6, 9, 15), rect(11.5f, 6, 14.5f, 12)};
    case ToolIcon::AlignMiddle:
      return {line({3, 10}, {17, 10}), rect(6, 4, 9, 16), rect(11.5f, 6.5f, 14.5f, 13.5f)};
    case ToolIcon::AlignBottom:
      return {line({3, 16}, {17, 16}), rect(6, 5, 9, 14), rect(11.5f, 8, 14.5f, 14)};
    case ToolIcon::DistributeHorizontal:
      return {line({4, 5}, {4, 15}), line({10, 5}, {10, 15}), line({16, 5}, {16, 15})};
    case ToolIcon::DistributeVertical:
      return {line({5, 4}, {15, 4}), line({5, 10}, {15, 10}), line({5, 16}, {15, 16})};
    case ToolIcon::Lasso:
      return {open({{4, 8}, {5.5f, 5}, {10, 3.5f}, {14.5f, 5}, {16.5f, 8}, {14.5f, 11},
                    {10, 12.5f}, {6.5f, 11.5f}, {5, 13}, {6.5f, 15}, {6, 17.5f}})};
    case ToolIcon::Polygon:
      return {closed({{10, 3}, {16.5f, 7}, {14.5f, 15.5f}, {5.5f, 15.5f}, {3.5f, 7}})};
    case ToolIcon::Eraser:
      return {closed({{11, 3}, {17, 9}, {9, 17}, {3, 11}}), line({7, 7}, {13, 13}),
              line({9, 17}, {17, 17})};
    case ToolIcon::Union:
      return {circle({7.5f, 10}, 5), circle({12.5f, 10}, 5), line({10, 8}, {10, 12}),
              line({8, 10}, {12, 10})};
  }
  return {};
}

}  // namespace tv
