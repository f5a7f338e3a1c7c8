/*
 * Marks the suspect spots of a measured join over its cell: steep angles, a deep knot and a gap.
 * It only reads measures already stored for the row and master, and draws nothing until one is
 * there. Font points go through the cell's view, while rings, labels and spacing keep their size
 * on screen at any zoom.
 */
#include "control/view/join_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "control/app/app.h"
#include "control/links/join_verdicts.h"

namespace tv {
namespace {

constexpr float kRingRadius = 7.0f;
constexpr float kHitSpacing = 24.0f;  // nearer hits are not drawn again

std::string whole(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

void ring_with_label(Painter& painter, Vec2 p, const std::string& label, Rgba color) {
  painter.circle_stroke(p, kRingRadius, color, 1.5f);
  painter.text(label, FontFamily::Monospace, 10.5f, {p.x + 10.0f, p.y - 10.0f},
               TextAnchor::LeftBottom, color);
}

}  // namespace

void draw_join_overlays(const App& app, Painter& painter, const CanvasColors& col, std::size_t row,
                        std::size_t master, const CellView& view, bool english) {
  if (!app.joins_mode || app.show_before || !app.source) return;
  const auto found = app.join_measures.find({row, master});
  if (found == app.join_measures.end() || !found->second) return;
  const JoinMeasure& m = *found->second;

  std::vector<const JoinHit*> steep;
  for (const JoinHit& h : m.hits)
    if (h.angle >= kSuspectAngle) steep.push_back(&h);
  // Steepest first, so that in a crowd the worst hit is the one kept; equal angles keep their
  // measured order.
  std::stable_sort(steep.begin(), steep.end(),
                   [](const JoinHit* a, const JoinHit* b) { return a->angle > b->angle; });
  std::vector<Vec2> drawn;
  for (const JoinHit* h : steep) {
    const Vec2 p = view.to_screen({h->x, h->y});
    // Compared in screen points, and only with hits already drawn: two hits 10 units apart merge
    // at scale 2 (20 points) and separate at scale 3 (30 points).
    const bool crowded = std::any_of(drawn.begin(), drawn.end(), [&](Vec2 q) {
      return std::hypot(p.x - q.x, p.y - q.y) < kHitSpacing;
    });
    if (crowded) continue;
    drawn.push_back(p);
    ring_with_label(painter, p, whole(h->angle) + "°", col.attention);
  }

  // The limit grows with the em, so fonts of different units per em are judged alike.
  if (m.knot && m.knot->depth >= kSuspectKnotFactor * app.source->units_per_em) {
    ring_with_label(painter, view.to_screen(m.knot->position),
                    std::string(english ? "knot " : "nœud ") + whole(m.knot->depth), col.attention);
  }

  // A gap counts only in groups listed as touching; a row past the end is taken as group 0.
  const GlyphGroup group = row < app.source->rows.size() ? app.source->rows[row].group : 0;
  if (m.gap && app.touching_groups.count(group)) {
    const Vec2 a = view.to_screen(m.gap->first_point);
    const Vec2 b = view.to_screen(m.gap->second_point);
    painter.dashed_polyline({a, b}, col.attention, 1.5f, 4.0f, 3.0f, 0.0f);
    painter.circle_filled(a, 2.5f, col.attention);
    painter.circle_filled(b, 2.5f, col.attention);
    painter.text(std::string(english ? "gap " : "écart ") + whole(m.gap->distance),
                 FontFamily::Monospace, 10.5f, {(a.x + b.x) / 2.0f, std::min(a.y, b.y) - 8.0f},
                 TextAnchor::CenterBottom, col.attention);
  }
}

}  // namespace tv
