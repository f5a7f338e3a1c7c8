/*
 * Draws one glyph in one master's cell and turns the pointer's input over that cell into zoom, pan
 * and mark edits. draw_cell runs cell_input_step first, then takes the cell_view again, so the
 * picture already follows this frame's input. Zoom and pan centre live in App rather than in the
 * cell, so a gesture in one cell moves the cells drawn from that state afterwards. Painting goes
 * from back to front: metric lines, side lines, outline, ghost, join overlays, labels, messages,
 * then marks, all inside one clip. Marks are read from the current pass's entry for the glyph's
 * name, and draw_cell hands the caller the cursor to show and the place of the selected badge.
 */
#include "control/view/cell.h"

#include "control/app/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/app/entries.h"
#include "control/view/join_overlays.h"
#include "control/view/marks.h"
#include "control/view/outline_mesh.h"
#include "control/view/outline_stroke.h"
#include "control/source/outlines.h"
#include "core/ink/ink.h"

namespace tv {

namespace {

// Returns a view of one of its arguments, so the text passed in must outlive the result; string
// literals do.
std::string_view tr(bool english, std::string_view fr, std::string_view en) {
  return english ? en : fr;
}

// Rounds rather than truncates: 612.6 gives "613".
std::string no_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Null without a source or when the index is past its masters; a non-null result therefore also
// proves that app.source is set, which draw_cell relies on.
const SessionMaster* master_of(const App& app, std::size_t master) {
  if (!app.source || master >= app.source->masters.size()) return nullptr;
  return &app.source->masters[master];
}

// Looks the name up without inserting it, so drawing or hovering a glyph adds no entry to the
// pass. Null when there is no current pass or the glyph has no entry in it.
Entry* live_entry(App& app, const std::string& name) {
  Pass* pass = current_pass(app);
  if (!pass) return nullptr;
  auto it = pass->st.find(name);
  return it == pass->st.end() ? nullptr : &it->second;
}

// Zoom to z keeping the font point under p where it is.
void zoom_about(App& app, const CellArgs& args, const CellView& v, float z, Vec2 p) {
  // The view must be the one from before the zoom changes, since it tells which font point lies
  // under p. With scale 0.5, zoom 1, centre x 300 and cell middle 200, a pointer at 250 is over
  // font x 400. Zooming to 2 makes the new scale 1 and the centre 400 + (200 - 250) / 1 = 350,
  // which puts 400 back at screen 250.
  const Point f = v.to_font(p);
  const double s2 = args.scale * z;
  app.zoom = z;
  app.pan_center = Point{f.x + (v.r.x - p.x) / s2, f.y + (p.y - v.r.y) / s2};
}

bool outlines_differ(const OutlinePath& a, const OutlinePath& b) { return !(a == b); }

}  // namespace

// Without a pan centre the middle of the shared box falls on the middle of the cell. The box holds
// left, bottom, right and top in font units, and the total scale is the row's scale times the
// zoom.
CellView cell_view(const App& app, const CellArgs& args) {
  CellView v;
  v.s = args.scale * app.zoom;
  v.c = app.pan_center ? *app.pan_center
                       : Point{(args.box[0] + args.box[2]) / 2.0, (args.box[1] + args.box[3]) / 2.0};
  v.r = args.rect.center();
  return v;
}

// The steps run in order: wheel zoom or scroll, drag, then clicks. Each later step takes a new
// view, because the earlier ones may have moved the picture under the pointer.
CellCursor cell_input_step(App& app, const CellInput& in, const CellArgs& args) {
  CellCursor cursor = CellCursor::Default;
  const SessionMaster* m = master_of(app, args.master);
  const std::string master_name = m ? m->name : std::string();
  if (in.hovered && in.pointer) {
    const CellView v = cell_view(app, args);
    // A zoom gesture wins over a scroll in the same frame. The small threshold lets a factor of
    // practically 1 count as no zoom, so that scrolling still gets through.
    if (std::abs(in.zoom_factor - 1.0f) > 0.0001f) {
      const float z = std::clamp(app.zoom * in.zoom_factor, 1.0f, 40.0f);
      // Back at the smallest zoom the pan is dropped as well, so the glyph returns to its centred
      // place instead of staying shifted with no way to pan it, as panning needs a zoom above 1.
      if (z <= 1.0001f) {
        app.zoom = 1.0f;
        app.pan_center.reset();
      } else {
        zoom_about(app, args, v, z, *in.pointer);
      }
    } else if (app.zoom > 1.0f && (in.scroll.x != 0.0f || in.scroll.y != 0.0f)) {
      // The centre moves against the gesture so that the picture moves with it. Font y grows
      // upwards and screen y downwards, hence the opposite signs. At a scale of 2, a scroll of 10
      // to the right lowers the centre's x by 5 units.
      app.pan_center = Point{v.c.x - in.scroll.x / v.s, v.c.y + in.scroll.y / v.s};
    }
  }
  if (in.hovered) {
    cursor = app.mark_mode ? CellCursor::Crosshair
                           : (app.zoom > 1.0f ? CellCursor::Grab : CellCursor::Default);
  }
  // Hovering is not asked for here, so a drag goes on panning when the pointer has left the cell.
  if (in.dragged && app.zoom > 1.0f) {
    const CellView v = cell_view(app, args);
    app.pan_center = Point{v.c.x - in.drag_delta.x / v.s, v.c.y + in.drag_delta.y / v.s};
    cursor = CellCursor::Grabbing;
  }

  // A copy, because the clicks below can add to or erase from the entry's own list while the
  // picked index still refers to this one.
  std::vector<Mark> marks;
  if (const Entry* e = live_entry(app, args.name)) marks = e->m;
  const CellView v = cell_view(app, args);

  // A double click toggles between the fitted view and a zoom of 3 about the pointer. In mark mode
  // it is left alone, since clicks there select or place marks.
  if (in.double_click && !app.mark_mode && in.pointer) {
    if (app.zoom > 1.0f) {
      app.zoom = 1.0f;
      app.pan_center.reset();
    } else {
      zoom_about(app, args, v, 3.0f, *in.pointer);
    }
  } else if (app.mark_mode && in.primary_click && in.pointer) {
    // A click on an existing mark selects it and loads its note into the editor's text; a click
    // elsewhere adds a mark at the rounded font position, tied to this master's name.
    if (const std::optional<std::size_t> k = pick_mark(marks, v, master_name, *in.pointer)) {
      app.selected_mark = *k;
      app.mark_note_text = marks[*k].n;
      app.focus_mark_note = true;
    } else {
      const Point f = v.to_font(*in.pointer);
      add_mark(app, args.row, master_name, round_mark_coordinate(f.x), round_mark_coordinate(f.y));
    }
  }
  // Deleting works outside mark mode too. While the review is held the mark stays and a message is
  // given instead.
  if (in.secondary_click && in.pointer) {
    if (const std::optional<std::size_t> k = pick_mark(marks, v, master_name, *in.pointer)) {
      if (review_held(app)) {
        say_review_held(app);
      } else if (Entry* e = live_entry(app, args.name); e && *k < e->m.size()) {
        e->m.erase(e->m.begin() + static_cast<std::ptrdiff_t>(*k));
        app.review_changed = true;
      }
      // Erasing shifts the later marks down by one, so a kept index could point at another mark or
      // past the end.
      app.selected_mark.reset();
    }
  }
  return cursor;
}

namespace {

struct MetricLine {
  double value;
  std::string_view fr, en;
};

struct MetricLabel {
  std::string text;
  Vec2 at;  // left-bottom corner
  ScreenRect box;
};

// The metric lines across the cell and the advance span on them; gives the
// labels of the first column, painted later over the outline.
std::vector<MetricLabel> draw_metric_lines(Painter& painter, const CanvasColors& col,
                                           const CellArgs& a, const CellView& v,
                                           const SessionMaster& m, double advance, bool english) {
  // The baseline is fixed at 0 because font coordinates are measured from it; the other four
  // heights come from the master.
  std::array<MetricLine, 5> lines = {{{m.ascender, "ascendante", "ascender"},
                                      {m.cap_height, "capitales", "cap height"},
                                      {m.x_height, "hauteur d'x", "x-height"},
                                      {0.0, "ligne de base", "baseline"},
                                      {m.descender, "descendante", "descender"}}};
  // Highest value first means top to bottom on screen, which the label spacing below depends on.
  // The stable sort keeps the table's order for equal heights, so when ascender and cap height
  // coincide the ascender's label is the one shown.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const MetricLine& x, const MetricLine& y) { return x.value > y.value; });
  const bool labels = a.first_column && a.rect.width() > 200.0f;
  const Vec2 o = v.origin();
  std::vector<MetricLabel> out;
  float last_label = -std::numeric_limits<float>::infinity();
  for (const MetricLine& l : lines) {
    const float y = static_cast<float>(o.y - v.s * l.value);
    painter.line({a.rect.min.x, y}, {a.rect.max.x, y}, col.separator, 1.0f);
    painter.line({o.x, y}, {static_cast<float>(o.x + v.s * advance), y}, col.metric_span, 1.0f);
    // Each line is drawn, but a label needs more than 13 points below the last label given, not
    // the last line. At scale 0.1, heights of 800, 700 and 500 lie 10 and 20 points apart: 700
    // goes unlabelled, and 500, 30 points below the first label, gets its own.
    if (labels && y > last_label + 13.0f) {
      MetricLabel label;
      label.text = std::string(tr(english, l.fr, l.en));
      if (l.value != 0.0) label.text += " " + no_decimals(l.value);
      label.at = {a.rect.min.x + 8.0f, y - 2.0f};
      label.box = anchored_rect(label.at, TextAnchor::LeftBottom,
                                painter.text_size(label.text, FontFamily::Proportional, 11.0f));
      out.push_back(std::move(label));
      last_label = y;
    }
  }
  return out;
}

// A dashed vertical line from y0 down to y1 that stops 3 points short of
// every label it would cross, the dashes running on across the gaps.
void dashed_vertical(Painter& painter, float x, float y0, float y1,
                     const std::vector<MetricLabel>& labels, Rgba color) {
  std::vector<std::pair<float, float>> gaps;
  for (const MetricLabel& l : labels) {
    if (x >= l.box.min.x - 3.0f && x <= l.box.max.x + 3.0f)
      gaps.emplace_back(l.box.min.y - 3.0f, l.box.max.y + 3.0f);
  }
  std::sort(gaps.begin(), gaps.end());
  float y = y0;
  auto run = [&](float to) {
    // The last argument is the distance already covered from y0, gaps included, which keeps the
    // dash pattern in step after a gap.
    if (to > y) painter.dashed_polyline({{x, y}, {x, to}}, color, 1.0f, 6.0f, 5.0f, y - y0);
  };
  for (const auto& [top, bottom] : gaps) {
    if (bottom <= y || top >= y1) continue;
    run(std::min(top, y1));
    // Taking the larger value handles overlapping gaps. From 100 to 400 with gaps 150-170 and
    // 165-190, the line is drawn to 150, resumes nowhere between the two, and goes on from 190 to
    // 400.
    y = std::max(y, bottom);
  }
  run(y1);
}

void paint_metric_labels(Painter& painter, const CanvasColors& col,
                         const std::vector<MetricLabel>& labels) {
  for (const MetricLabel& l : labels)
    painter.text(l.text, FontFamily::Proportional, 11.0f, l.at, TextAnchor::LeftBottom,
                 col.muted_text);
}

// Handles are painted during the walk and points afterwards, so the points cover the handle ends;
// on-curve squares come last and stay on top of the off-curve circles.
void draw_points(Painter& painter, const CanvasColors& col, const OutlinePath& path,
                 const CellView& v) {
  std::vector<Point> on, off;
  // The end of the previous segment, from which the next curve's first handle starts; every verb
  // that adds a segment has to update it.
  Point last;
  for (const PathElement& e : path.elements) {
    switch (e.verb) {
      case PathVerb::Move:
      case PathVerb::Line:
        on.push_back(e.pts[0]);
        last = e.pts[0];
        break;
      // A quadratic's single control point is joined to both ends, while each of a cubic's two is
      // joined to its nearer end.
      case PathVerb::Quad:
        painter.line(v.to_screen(last), v.to_screen(e.pts[0]), col.faint_text, 1.0f);
        painter.line(v.to_screen(e.pts[0]), v.to_screen(e.pts[1]), col.faint_text, 1.0f);
        off.push_back(e.pts[0]);
        on.push_back(e.pts[1]);
        last = e.pts[1];
        break;
      case PathVerb::Cubic:
        painter.line(v.to_screen(last), v.to_screen(e.pts[0]), col.faint_text, 1.0f);
        painter.line(v.to_screen(e.pts[1]), v.to_screen(e.pts[2]), col.faint_text, 1.0f);
        off.push_back(e.pts[0]);
        off.push_back(e.pts[1]);
        on.push_back(e.pts[2]);
        last = e.pts[2];
        break;
      case PathVerb::Close: break;
    }
  }
  for (const Point& p : off) {
    const Vec2 q = v.to_screen(p);
    painter.circle_filled(q, 3.0f, col.surface);
    painter.circle_stroke(q, 3.0f, col.muted_text, 1.0f);
  }
  for (const Point& p : on) {
    const Vec2 q = v.to_screen(p);
    const ScreenRect sq{{q.x - 3.5f, q.y - 3.5f}, {q.x + 3.5f, q.y + 3.5f}};
    painter.rect_filled(sq, col.surface, 0.0f);
    painter.rect_stroke(sq, col.strong_text, 0.0f, 1.5f);
  }
}

// Paints the previous pass's marks first, so the current ones lie over them. The result is set
// only when the selected mark belongs to this cell, so the caller gets no editor position from the
// other masters' cells.
std::optional<Vec2> draw_marks(App& app, const CellInput& in, Painter& painter,
                               const CanvasColors& col, const CellArgs& a, const CellView& v,
                               const std::vector<Mark>& marks, std::string_view master_name) {
  const bool english = app.lang;
  auto near = [&](Vec2 q) {
    return in.hovered && in.pointer &&
           std::hypot(in.pointer->x - q.x, in.pointer->y - q.y) <= kMarkPickRadius;
  };
  const std::uint64_t i = app.review.current;
  // The first test keeps i - 1 from wrapping round on the first pass, and the second covers a
  // current index beyond the list.
  if (i > 0 && i - 1 < app.review.passes.size()) {
    const Pass& prev = app.review.passes[i - 1];
    if (auto it = prev.st.find(a.name); it != prev.st.end()) {
      const std::vector<Mark>& pm = it->second.m;
      for (std::size_t k = 0; k < pm.size(); ++k) {
        if (!mark_in_cell(pm[k], master_name)) continue;
        const Vec2 q = v.to_screen({pm[k].x, pm[k].y});
        // The number is the mark's place in the glyph's whole list, counted from 1, with marks
        // skipped for other masters included. If the second of three belongs elsewhere, this cell
        // shows 1 and 3.
        paint_mark_badge(painter, k + 1, col.muted_text, true, false, q);
        if (near(q)) {
          // Passes are indexed from 0 but named from 1, so i itself names the previous one: with
          // current at 2, passes[1] is shown as "Pass 2".
          std::string text = std::string(tr(english, "Passe", "Pass")) + " " + std::to_string(i);
          if (!pm[k].n.empty()) text += " · " + note_on_one_line(pm[k].n);
          paint_note_label(painter, text, col.note_bg, col.strong_text, col.muted_text, q);
        }
      }
    }
  }
  std::optional<Vec2> selected;
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (!mark_in_cell(marks[k], master_name)) continue;
    const Vec2 q = v.to_screen({marks[k].x, marks[k].y});
    const bool is_selected = app.selected_mark == k;
    paint_mark_badge(painter, k + 1, col.attention, false, is_selected, q);
    if (is_selected) {
      // The selected mark gets no hover label; its position goes back to the caller instead.
      selected = q;
    } else if (!marks[k].n.empty() && near(q)) {
      paint_note_label(painter, note_on_one_line(marks[k].n), col.note_bg, col.strong_text, col.attention, q);
    }
  }
  if (a.first_column && app.mark_mode) {
    painter.text(tr(english,
                    "Mode repère : cliquez sur le défaut · clic droit sur un repère pour "
                    "l'effacer · R ou Échap pour sortir",
                    "Mark mode: click the flaw · right-click a mark to delete it · R or Esc to "
                    "leave"),
                 FontFamily::Proportional, 11.5f, {a.rect.min.x + 10.0f, a.rect.max.y - 10.0f},
                 TextAnchor::LeftBottom, col.attention);
  }
  return selected;
}

}  // namespace

CellResult draw_cell(App& app, const CellInput& in, Painter& painter, const CellArgs& a) {
  CellResult result;
  const CanvasColors col = canvas_colors(app.palette ? *app.palette : Palette{});
  const bool english = app.lang;
  const SessionMaster* m = master_of(app, a.master);
  if (!m) return result;
  const std::string master_name = m->name;

  painter.rect_filled(a.rect, col.cell_bg, 3.0f);
  painter.rect_stroke(a.rect, col.panel_stroke, 3.0f, 1.0f);
  // Inset by one point to keep the frame clear of the outline. The matching pop is at the end, so
  // a return added in between would leave the clip pushed.
  painter.push_clip({{a.rect.min.x + 1.0f, a.rect.min.y + 1.0f},
                     {a.rect.max.x - 1.0f, a.rect.max.y - 1.0f}});

  // The marks drawn are those before this frame's clicks.
  std::vector<Mark> marks;
  if (const Entry* e = live_entry(app, a.name)) marks = e->m;
  result.cursor = cell_input_step(app, in, a);
  const CellView v = cell_view(app, a);
  const Vec2 o = v.origin();
  // Records the cell's rectangle, its scale and the screen position of the font origin, enough to
  // convert between font and screen points: x on screen is the origin's x plus scale times font x.
  if (app.cell_geometry)
    app.drawn_cells.push_back({a.name, a.master, a.rect.min.x, a.rect.min.y, a.rect.max.x,
                               a.rect.max.y, v.s, v.r.x - v.s * v.c.x, v.r.y + v.s * v.c.y});

  // A missing advance counts as 0, which draws both side lines at the origin and prints "0" below.
  const double advance = glyph_advance(*app.source, a.name, a.master).value_or(0.0);
  const std::vector<MetricLabel> labels =
      draw_metric_lines(painter, col, a, v, *m, advance, english);
  for (double x : {0.0, advance}) {
    const Vec2 top = v.to_screen({x, a.box[3]}), bottom = v.to_screen({x, a.box[1]});
    dashed_vertical(painter, top.x, top.y, bottom.y, labels, col.faint_stroke);
  }

  // A layer whose full ink was made on the background thread is drawn
  // again with it.
  static std::uint64_t ink_seen = 0;
  // The counter is shared by all cells, so the first cell to notice a new generation empties the
  // cache for all of them. This has to come before the outlines are requested, or this cell would
  // still draw the old ones.
  if (const std::uint64_t g = finished_ink_generation(); g != ink_seen) {
    ink_seen = g;
    app.mesh_cache.clear();
  }
  const int step = outline_tolerance_step(v.s);
  // Holding shared pointers keeps both outlines alive through the drawing, even if the cache lets
  // go of them. Both versions use the same step, taken from the scale on screen.
  std::shared_ptr<const CachedOutline> current =
      draw_row_outline(app, a.name, a.master, false, step);
  std::shared_ptr<const CachedOutline> before;
  if (app.compare_source) before = draw_row_outline(app, a.name, a.master, true, step);
  const bool showing_before = app.show_before && app.compare_source;
  // May be null even when the other version exists, for instance for a glyph absent from the
  // compared source; the message further down then says so.
  const std::shared_ptr<const CachedOutline>& shown = showing_before ? before : current;
  const Rgba glyph_color = showing_before ? col.attention : col.strong_text;
  const float s = static_cast<float>(v.s);
  if (shown) {
    if (!app.settings.points) {
      painter.mesh(place_outline_mesh(shown->mesh, glyph_color, o.x, o.y, s));
    } else {
      // In points mode the fill is faded so that the contour, handles and points stand out against
      // it.
      painter.mesh(place_outline_mesh(shown->mesh, faded(glyph_color, 0.16f), o.x, o.y, s));
      paint_outline_stroke(painter, shown->path, 1.0f, glyph_color, o.x, o.y, s);
      draw_points(painter, col, shown->path, v);
    }
  }
  // The ghost needs both versions, and is left out when the paths are equal, where it would merely
  // retrace the current contour.
  if (app.compare_source && !app.show_before && app.settings.ghost && current && before &&
      outlines_differ(current->path, before->path)) {
    paint_ghost_stroke(painter, before->path, 1.5f, col.attention, o.x, o.y, s);
  }
  draw_join_overlays(app, painter, col, a.row, a.master, v, english);

  // Over the outline, so that a glyph filling the cell leaves them legible.
  paint_metric_labels(painter, col, labels);

  if (!shown || shown->path.empty()) {
    std::string_view message;
    // Tested first, because in joins mode an empty outline may just mean that the pair is still
    // being composed. The state is polled only when there is nothing to show. A null outline means
    // the glyph is missing; an empty one that it exists without contours, as a space does.
    if (app.joins_mode && context_pending(poll_context_state(*app.source))) {
      message = tr(english, "composition de la paire…", "composing the pair…");
    } else if (!shown) {
      message = tr(english, "absent de ce style", "missing in this style");
    } else {
      message = tr(english, "sans contour", "no outline");
    }
    painter.text(message, FontFamily::Monospace, 11.0f, v.r, TextAnchor::Center, col.faint_text);
  }

  if (shown && shown->simplified_ink) {
    painter.text(tr(english, "encre simplifiée", "ink simplified"), FontFamily::Monospace, 10.0f,
                 {a.rect.min.x + 6.0f, a.rect.max.y - 8.0f}, TextAnchor::LeftBottom, col.attention);
  }
  // An outline too heavy to fill at once is drawn from its quick picture
  // until its exact fill is made, or for good past the bound of one.
  if (shown && shown->fill != FillState::Exact) {
    // Moves this note up a line when the ink note already holds the corner.
    const float above = shown->simplified_ink ? 14.0f : 0.0f;
    painter.text(tr(english, "remplissage simplifié", "fill simplified"), FontFamily::Monospace, 10.0f,
                 {a.rect.min.x + 6.0f, a.rect.max.y - 8.0f - above}, TextAnchor::LeftBottom, col.attention);
  }

  // The advance is printed 16 points under the descender but held inside the cell: with the bottom
  // edge at 600 and the descender at 575, 591 is limited to 584.
  const float descender_y = static_cast<float>(o.y - v.s * m->descender);
  painter.text(no_decimals(advance), FontFamily::Monospace, 10.0f,
               {static_cast<float>(o.x + v.s * advance / 2.0),
                std::min(a.rect.max.y - 16.0f, descender_y + 16.0f)},
               TextAnchor::CenterTop, col.muted_text);

  result.selected_badge = draw_marks(app, in, painter, col, a, v, marks, master_name);
  painter.pop_clip();
  return result;
}

}  // namespace tv
