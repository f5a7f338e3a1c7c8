#pragma once
// What the canvas paints, as a small interface over the toolkit's draw
// list: the canvas code paints only through it, so tests record a frame
// and the window paints the same calls with ImGui.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/ui/palette.h"

namespace tv {

// A screen point in interface points, y down.
struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vec2&) const = default;
};

struct ScreenRect {
  Vec2 min;
  Vec2 max;
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
  bool operator==(const ScreenRect&) const = default;
};

enum class FontFamily : std::uint8_t { Proportional, Monospace, Semibold };

// Which point of the text's box sits on the given position.
enum class TextAnchor : std::uint8_t {
  LeftTop,
  LeftCenter,
  LeftBottom,
  CenterTop,
  Center,
  CenterBottom,
  RightCenter,
};

// An indexed triangle list in screen points, every vertex in one colour.
struct PlacedMesh {
  std::vector<Vec2> positions;
  std::vector<std::uint32_t> indices;  // three per triangle
  Rgba color;
};

// The whole colour multiplied channel by channel (premultiplied), rounded.
Rgba faded(Rgba c, float factor);

class Painter {
 public:
  virtual ~Painter() = default;

  virtual void rect_filled(ScreenRect r, Rgba color, float radius) = 0;
  // The border lies inside the rectangle.
  virtual void rect_stroke(ScreenRect r, Rgba color, float radius, float width) = 0;
  virtual void circle_filled(Vec2 c, float radius, Rgba color) = 0;
  virtual void circle_stroke(Vec2 c, float radius, Rgba color, float width) = 0;
  virtual void line(Vec2 a, Vec2 b, Rgba color, float width) = 0;
  virtual void polyline(const std::vector<Vec2>& points, bool closed, Rgba color,
                        float width) = 0;
  // Dashes start at the first point and the pattern runs on across
  // vertices; the default cuts the dashes itself and paints them as lines.
  virtual void dashed_polyline(const std::vector<Vec2>& points, Rgba color, float width,
                               float dash, float gap, float offset);
  virtual void mesh(const PlacedMesh& mesh) = 0;
  // One line of text; returns its rectangle.
  virtual ScreenRect text(std::string_view text, FontFamily family, float size, Vec2 at,
                          TextAnchor anchor, Rgba color) = 0;
  // Text wrapped to `wrap_width`, anchored like `text`.
  virtual ScreenRect text_wrapped(std::string_view text, FontFamily family, float size,
                                  Vec2 at, TextAnchor anchor, float wrap_width, Rgba color) = 0;
  virtual Vec2 text_size(std::string_view text, FontFamily family, float size) = 0;
  // Whether the interface font of that family and size can show the character.
  virtual bool has_glyph(char32_t c, FontFamily family, float size) = 0;
  // Whether it can show the whole of `text` as it draws the line: Arabic
  // takes the joining forms of its neighbours, so a text can need glyphs
  // that none of its characters needs alone. The default asks for each
  // character; an empty text shows nothing.
  virtual bool has_glyphs(std::string_view text, FontFamily family, float size);
  // Clips are intersected with the current one until popped.
  virtual void push_clip(ScreenRect r) = 0;
  virtual void pop_clip() = 0;
  // What may be seen of what is painted: the current clip where the
  // painter knows it, else a rectangle past any screen.
  virtual ScreenRect visible_rect() const;
};

// Past the largest window the system opens, on every side.
inline constexpr ScreenRect kLargestScreenRect{{-32768.0f, -32768.0f}, {65536.0f, 65536.0f}};

// The box of a text of `size` placed at `at` by `anchor`.
ScreenRect anchored_rect(Vec2 at, TextAnchor anchor, Vec2 size);

// The dashes of a polyline: pieces of `dash` length separated by `gap`,
// the pattern shifted by `offset` and carried across vertices. Only the
// dashes inside `visible` are given, cut at its edges; the pattern keeps
// its phase across what is left out.
std::vector<std::vector<Vec2>> dash_polyline(const std::vector<Vec2>& points, float dash,
                                             float gap, float offset,
                                             ScreenRect visible = kLargestScreenRect);

}  // namespace tv
