#pragma once
// Fixed panel rectangles: the toolkit has windows but no side panels, so
// the frame's panels are laid out here, each taking its edge of what the
// earlier ones left, and drawn as borderless fixed windows.

#include <string_view>

#include "control/ui/palette.h"

namespace tv {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  float right() const { return x + w; }
  float bottom() const { return y + h; }
  bool operator==(const Rect&) const = default;
};

enum class Edge { Top, Bottom, Left, Right };

// Takes a panel of `size` along `edge` from `free` and shrinks it.
Rect take_panel(Rect& free, Edge edge, float size);

inline constexpr float kTopPanelHeight = 50;
inline constexpr float kFilterBarHeight = 32;
inline constexpr float kStatusBarHeight = 24;
inline constexpr float kCommandBarHeight = 44;
inline constexpr float kSidePanelWidth = 284;

struct FrameLayout {
  Rect top, filter, status, command, side, central;  // absent ones are empty
};
// The panels of a frame, with or without a document open.
FrameLayout frame_layout(float width, float height, bool document_open);

// Opens a fixed window over `rect` filled with `fill`, with a one-pixel
// separator in palette 7 on the edge facing the rest of the window and the
// given inner margins; draw the content, then call end_panel.
void begin_panel(std::string_view id, const Rect& rect, Rgba fill, Rgba separator,
                 Edge separator_edge, float margin_x, float margin_y);
void begin_central_panel(const Rect& rect, Rgba fill);
void end_panel();

}  // namespace tv
