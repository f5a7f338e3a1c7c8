/*
 * Maps a palette to the canvas's colours, picks the mark nearest a screen point, builds the marks'
 * numbered texts and paints badges and note labels. Picking projects each mark through the cell's
 * view first, so its distances are measured on screen. The painting functions take a screen
 * position, and their caller supplies the number, text and colours. No state is kept between
 * calls.
 */
#include "control/view/marks.h"

#include "control/app/text.h"
#include <cmath>
#include <numbers>
#include <string>

namespace tv {

CanvasColors canvas_colors(const Palette& p) {
  CanvasColors c;
  c.surface = p[kCanvasBg];
  c.note_bg = p[kControlBg];
  c.cell_bg = p[kFieldBg];
  c.panel_fill = p[kPanelBg];
  c.separator = p[kSeparator];
  c.panel_stroke = p[kBorder];
  c.metric_span = p[kBorderStrong];
  c.faint_stroke = p[kBorderHover];
  c.strong_text = p[kTextStrong];
  c.body_text = p[kText];
  c.muted_text = p[kTextMuted];
  c.faint_text = p[kTextFaint];
  c.approved = p[kAccent];
  c.attention = p[kFix];
  return c;
}

// The result indexes the whole of `marks`, skipped ones included; it is empty when no mark is near
// enough.
std::optional<std::size_t> nearest_mark_index(const std::vector<Mark>& marks, const CellView& view,
                                              std::string_view master, Vec2 p) {
  std::optional<std::size_t> best;
  double best_d = 0.0;
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (!mark_in_cell(marks[k], master)) continue;
    const Vec2 q = view.to_screen({marks[k].x, marks[k].y});
    const double d = std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
    // Written negated so that a NaN distance is rejected too; a distance equal to the radius still
    // counts.
    if (!(d <= kMarkPickRadius)) continue;
    if (!best || d < best_d) {
      best = k;
      best_d = d;
    }
  }
  return best;
}

// Appends without clearing `out`, so several lists can share it: after three marks, first = 3
// numbers the next one 4.
void mark_labels(const std::vector<Mark>& marks, std::size_t first, std::vector<std::string>& out) {
  for (std::size_t k = 0; k < marks.size(); ++k) {
    std::string label = std::to_string(first + k + 1);
    if (!marks[k].n.empty()) label += " " + isolate_direction(note_on_one_line(marks[k].n));
    out.push_back(std::move(label));
  }
}

std::vector<std::string> mark_labels(const std::vector<Mark>& marks, std::size_t first) {
  std::vector<std::string> out;
  mark_labels(marks, first, out);
  return out;
}

double round_mark_coordinate(double v) { return std::round(v); }

void paint_mark_badge(Painter& painter, std::size_t number, Rgba color, bool dashed, bool selected,
                      Vec2 p) {
  // A dashed badge has no tinted inside and looks the same whether selected or not.
  if (dashed) {
    std::vector<Vec2> ring;
    // The last step, j = 28, returns to the starting angle and closes the ring.
    for (int j = 0; j <= 28; ++j) {
      const double a = 2.0 * std::numbers::pi * j / 28.0;
      ring.push_back({static_cast<float>(p.x + 13.0 * std::cos(a)),
                      static_cast<float>(p.y + 13.0 * std::sin(a))});
    }
    painter.dashed_polyline(ring, color, 1.5f, 4.0f, 3.0f, 0.0f);
  } else {
    painter.circle_filled(p, 13.0f, faded(color, 0.12f));
    painter.circle_stroke(p, 13.0f, color, selected ? 3.0f : 2.0f);
  }
  // Up and to the right, about 13.8 px from the centre, so the disc straddles the ring.
  const Vec2 disc{p.x + 9.75f, p.y - 9.75f};
  painter.circle_filled(disc, 8.0f, color);
  painter.text(std::to_string(number), FontFamily::Monospace, 10.0f, disc, TextAnchor::Center,
               Rgba{20, 20, 20, 255});
}

void paint_note_label(Painter& painter, std::string_view text, Rgba fill, Rgba text_color,
                      Rgba border, Vec2 p) {
  const Vec2 size = painter.text_size(text, FontFamily::Proportional, 12.0f);
  // Starts past the number disc, whose right edge is at 17.75 px. Padding is 7 px at the sides and
  // 4 px above and below: a 40 by 14 text gets a 54 by 22 box.
  const ScreenRect box{{p.x + 21.0f, p.y - 12.0f},
                       {p.x + 21.0f + size.x + 14.0f, p.y - 12.0f + size.y + 8.0f}};
  painter.rect_filled(box, fill, 3.0f);
  painter.rect_stroke(box, border, 3.0f, 1.0f);
  painter.text(text, FontFamily::Proportional, 12.0f, {box.min.x + 7.0f, box.min.y + 4.0f},
               TextAnchor::LeftTop, text_color);
}

}  // namespace tv
