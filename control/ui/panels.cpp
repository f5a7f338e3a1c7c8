/*
 * Cuts the frame into rectangles and opens a borderless window over each. frame_layout hands one
 * shrinking rectangle to take_panel again and again, so the order of its calls decides which panel
 * spans a corner. Each begin function leaves its window open for the content until end_panel
 * closes it.
 */
#include "control/ui/panels.h"

#include <imgui.h>

#include "control/ui/draw.h"

#include <algorithm>
#include <string>

namespace tv {

Rect take_panel(Rect& free, Edge edge, float size) {
  Rect r = free;
  switch (edge) {
    case Edge::Top:
      r.h = std::min(size, free.h);
      free.y += r.h;
      free.h -= r.h;
      break;
    case Edge::Bottom:
      // The size is capped at what is left, so a tiny frame yields thin or empty panels and never
      // a negative remainder. The position is read from the old bottom before the height shrinks.
      r.h = std::min(size, free.h);
      r.y = free.bottom() - r.h;
      free.h -= r.h;
      break;
    case Edge::Left:
      r.w = std::min(size, free.w);
      free.x += r.w;
      free.w -= r.w;
      break;
    case Edge::Right:
      r.w = std::min(size, free.w);
      r.x = free.right() - r.w;
      free.w -= r.w;
      break;
  }
  return r;
}

// With a document, 1000 by 700 leaves the centre at x 0, y 82, 716 wide and 550 high: 50 and 32 go
// at the top, 24 and 44 at the bottom, 284 at the right. The side panel comes last and so fits
// between the bars.
FrameLayout frame_layout(float width, float height, bool document_open) {
  Rect free{0, 0, std::max(width, 0.0f), std::max(height, 0.0f)};
  FrameLayout l;
  l.top = take_panel(free, Edge::Top, kTopPanelHeight);
  if (document_open) {
    l.filter = take_panel(free, Edge::Top, kFilterBarHeight);
    l.status = take_panel(free, Edge::Bottom, kStatusBarHeight);
    l.command = take_panel(free, Edge::Bottom, kCommandBarHeight);
    l.side = take_panel(free, Edge::Right, kSidePanelWidth);
  } else {
    l.status = take_panel(free, Edge::Bottom, kStatusBarHeight);
  }
  l.central = free;
  return l;
}

namespace {

constexpr ImGuiWindowFlags kPanelFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;


void open_window(std::string_view id, const Rect& rect, Rgba fill, float mx, float my) {
  ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
  ImGui::SetNextWindowSize(ImVec2(rect.w, rect.h));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(mx, my));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, u32(fill));
  // Begin takes up the padding, border, rounding and fill, so they are popped at once and the
  // panel's content doesn't inherit them.
  ImGui::Begin(std::string(id).c_str(), nullptr, kPanelFlags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

}  // namespace

void begin_panel(std::string_view id, const Rect& rect, Rgba fill, Rgba separator,
                 Edge separator_edge, float margin_x, float margin_y) {
  open_window(id, rect, fill, margin_x, margin_y);
  ImDrawList* d = ImGui::GetWindowDrawList();
  ImVec2 a, b;
  switch (separator_edge) {
    // The half pixel centres the line on a pixel row or column; on the edge itself it would
    // straddle two.
    case Edge::Top: a = {rect.x, rect.y + 0.5f}; b = {rect.right(), rect.y + 0.5f}; break;
    case Edge::Bottom:
      a = {rect.x, rect.bottom() - 0.5f};
      b = {rect.right(), rect.bottom() - 0.5f};
      break;
    case Edge::Left: a = {rect.x + 0.5f, rect.y}; b = {rect.x + 0.5f, rect.bottom()}; break;
    case Edge::Right:
      a = {rect.right() - 0.5f, rect.y};
      b = {rect.right() - 0.5f, rect.bottom()};
      break;
  }
  // Edge to edge: the window clips its drawing inside its margins.
  d->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.right(), rect.bottom()), false);
  rule(*d, a, b, u32(separator), 1.0f);
  d->PopClipRect();
}

void begin_central_panel(const Rect& rect, Rgba fill) {
  open_window("##central", rect, fill, 0, 0);
}

void end_panel() { ImGui::End(); }

}  // namespace tv
