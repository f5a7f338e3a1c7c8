/*
 * Paints one frame of the review canvas and turns what the pointer does there into changes of App.
 * draw_review_canvas runs the frame: it shows a message if there is no row to draw, else it
 * settles the row, draws the header, fits the shown masters to one common scale and draws their
 * cells, with the zoom strip and the note field on top. The painting helpers report clicks through
 * a sense callback; given an empty one, they paint and report none. The rectangles that lie over
 * the cells pass from one frame to the next in file-level state.
 */
#include "control/view/canvas.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/links/join_verdicts.h"
#include "control/source/outlines.h"
#include "control/source/shaping.h"
#include "control/view/marks.h"
#include "core/base/utf8.h"
#include "control/view/cell.h"
#include "control/view/context_line.h"
#include "control/view/imgui_painter.h"
#include "control/view/outline_mesh.h"
#include "control/view/text_field.h"

namespace tv {

// Puts zoom, pan and mark selection back to their defaults when another row comes up. Rows are
// compared by name and not by position, so a list that is filtered or ordered anew around the same
// row keeps the view.
void sync_view_to_row(App& app) {
  // Stays empty without a source, with a position past the end of the list, or when row_name gives
  // null. Going from a row to that state resets the view too, once.
  std::optional<std::string> name;
  if (app.source && app.position < app.list.size()) {
    if (const std::string* n = row_name(app, app.list[app.position])) name = *n;
  }
  if (name == app.view_row) return;
  app.zoom = 1.0f;
  app.pan_center.reset();
  app.selected_mark.reset();
  app.view_row = name;
}

// The first reason that applies wins: the end-of-list state, then a list without rows, then the
// filter in force. draw_review_canvas indexes the list only after this has returned nothing.
std::optional<std::string> empty_state_message(const App& app) {
  const bool en = app.lang;
  // Tested before the rows are counted, so this message shows even while rows still match the
  // filter.
  if (app.stay) {
    return std::string(tr(en, "Fin de la liste pour ce filtre.", "End of the list for this filter."));
  }
  if (!app.list.empty() && shown_row_count(app) > 0) return std::nullopt;
  const bool j = app.joins_mode;
  if (app.list.empty()) {
    return std::string(j ? tr(en, "Cette passe ne contient aucune paire de la fonte.",
                              "This pass holds no pair of the font.")
                         : tr(en, "Cette passe ne contient aucun glyphe de la fonte.",
                              "This pass holds no glyph of the font."));
  }
  switch (app.status_filter) {
    case ReviewFilter::All:
      return std::string(j ? tr(en, "Aucune paire dans ce groupe.", "No pair in this group.")
                           : tr(en, "Aucun glyphe dans ce groupe.", "No glyph in this group."));
    case ReviewFilter::Todo:
      return std::string(tr(en, "Plus rien à voir dans ce filtre.", "Nothing left to see in this filter."));
    case ReviewFilter::Fix:
      return std::string(tr(en, "Rien à corriger dans ce filtre.", "Nothing to fix in this filter."));
    case ReviewFilter::Ok:
      return std::string(tr(en, "Rien de validé dans ce filtre.", "Nothing approved in this filter."));
    case ReviewFilter::Changed:
      return std::string(j ? tr(en, "Aucune paire modifiée depuis la version d'avant.",
                                "No pair changed since the previous version.")
                           : tr(en, "Aucun glyphe modifié depuis la version d'avant.",
                                "No glyph changed since the previous version."));
    case ReviewFilter::Suspect: {
      // A sample is one row in one shown master: 200 rows in 3 masters make 600. With the cursor
      // at 599 the text still says that measuring goes on; from 600 on, an empty filter really
      // means that no pair is suspect.
      const std::size_t samples =
          app.source ? app.source->rows.size() * shown_masters(app).size() : 0;
      if (app.measure_cursor >= samples) {
        return std::string(tr(en, "Aucune paire suspecte : les jonctions mesurées n'ont ni coin ni écart.",
                              "No suspicious pair: the measured joins have no corner and no gap."));
      }
      return std::string(tr(en, "Mesure des jonctions en cours…", "Measuring the joins…"));
    }
  }
  return std::nullopt;
}

// The box is the text's width plus 14, and 18 high. Its right edge is returned so that the caller
// can place the next badge: at x 100, a text 60 wide gives 174. A color equal to `plain` marks a
// neutral badge, which gets the alternative outline instead of one in its text color.
float paint_status_badge(Painter& painter, std::string_view text, Rgba color, bool filled,
                         Rgba alt_stroke, float x, float y, Rgba plain) {
  const Vec2 size = painter.text_size(text, FontFamily::Monospace, 10.0f);
  const ScreenRect r{{x, y}, {x + size.x + 14.0f, y + 18.0f}};
  if (filled) painter.rect_filled(r, faded(color, 0.18f), 3.0f);
  painter.rect_stroke(r, color == plain ? alt_stroke : color, 3.0f, 1.0f);
  painter.text(text, FontFamily::Monospace, 10.0f, {x + 7.0f, y + 9.0f}, TextAnchor::LeftCenter,
               color);
  return r.max.x;
}

namespace {

// Rounds as printf does, so a value such as -0.4 reads "-0". A number longer than 63 characters is
// cut at the buffer's end rather than written past it.
std::string no_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// A glyph may be given any number of code points: the header shows the
// first few and the count of the others, so that a frame costs the same
// for a million.
constexpr std::size_t kCodePointsShown = 8;

// Ten code points give the first eight and then "(+2)". The format pads to four hexadecimal digits
// but does not cut longer values: U+0041, U+1F600.
std::string code_label(const std::vector<std::uint32_t>& cps, bool en) {
  if (cps.empty()) return std::string(tr(en, "non codé", "unencoded"));
  std::string out;
  for (std::size_t i = 0; i < cps.size() && i < kCodePointsShown; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cps[i]);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  if (cps.size() > kCodePointsShown) out += " … (+" + std::to_string(cps.size() - kCodePointsShown) + ")";
  return out;
}

}  // namespace

// One character that would show nothing hides the whole group, so half a pair is not shown as if
// it were a single letter. The fonts are asked about the complete string, and only after every
// character has passed.
bool header_chars_visible(Painter& painter, const std::vector<char32_t>& chars) {
  if (chars.empty()) return false;
  std::string text;
  for (char32_t c : chars) {
    const auto u = static_cast<UChar32>(c);
    // The C0 controls, then DEL together with the C1 controls.
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    // Zero width spaces and joiners, the word joiner, the byte order mark:
    // the interface fonts may hold a glyph for them, but it shows nothing.
    const bool format = u_charType(u) == U_FORMAT_CHAR;
    if (control || format || u_isUWhiteSpace(u)) return false;
    append_utf8(text, static_cast<std::uint32_t>(c));
  }
  return painter.has_glyphs(text, FontFamily::Proportional, kHeaderCharsSize);
}

namespace {

// The pair comes first, then the first code point, then the base character. A glyph with several
// code points shows just the first here, as code_label already lists more of them. An empty result
// leaves the characters out of the header.
std::vector<char32_t> header_chars(const SessionItem& item) {
  if (item.pair) return {item.pair->first, item.pair->second};
  if (!item.code_points.empty()) return {static_cast<char32_t>(item.code_points[0])};
  if (item.base_char) return {*item.base_char};
  return {};
}

std::string code_point_text(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

// The two letters follow each other without a separator, so that they can be set as running text.
// A row that is not a pair gives an empty string.
std::string pair_chars_text(const SessionItem& item) {
  std::string text;
  if (!item.pair) return text;
  append_utf8(text, static_cast<std::uint32_t>(item.pair->first));
  append_utf8(text, static_cast<std::uint32_t>(item.pair->second));
  return text;
}

// Falls back to code points where the title font has no glyph. The full text is tried first; if it
// fails, a glyph name is rebuilt character by character, so a name with one missing character
// keeps the others and shows U+ and digits in that one place. A pair with both letters present can
// still fail as a whole, and then both are spelled out.
std::string row_title(Painter& painter, const SessionItem& item) {
  constexpr FontFamily kFamily = FontFamily::Semibold;
  constexpr float kSize = 20.0f;
  auto shown = [&](char32_t c) {
    std::string one;
    append_utf8(one, static_cast<std::uint32_t>(c));
    return painter.has_glyphs(one, kFamily, kSize) ? one : code_point_text(c);
  };
  if (item.pair) {
    std::string title = pair_title(shown(item.pair->first), shown(item.pair->second));
    // Together the letters may need forms neither needs alone.
    if (!painter.has_glyphs(title, kFamily, kSize))
      title = pair_title(code_point_text(item.pair->first), code_point_text(item.pair->second));
    return title;
  }
  if (item.name.empty() || painter.has_glyphs(item.name, kFamily, kSize)) return item.name;
  std::string title;
  // The loop has no step of its own: next_utf8 moves `pos` on by the character it reads.
  for (std::size_t pos = 0; pos < item.name.size();)
    title += shown(static_cast<char32_t>(next_utf8(item.name, pos)));
  return title;
}

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) out += between;
    out += parts[k];
  }
  return out;
}

// The shell's flag icon on its 20-unit grid, centred in `r`.
void paint_flag(Painter& painter, ScreenRect r, Rgba color) {
  const float unit = std::min(r.width(), r.height()) / 20.0f;
  const float ox = r.center().x - 10.0f * unit, oy = r.center().y - 10.0f * unit;
  // The comparison band gives a box of 14 by 14, hence a unit of 0.7 and a line of 0.98, which is
  // raised to one full pixel.
  const float width = std::max(1.4f * unit, 1.0f);
  auto at = [&](float x, float y) { return Vec2{ox + x * unit, oy + y * unit}; };
  painter.line(at(5, 17.5f), at(5, 3), color, width);
  painter.polyline({at(5, 3.5f), at(8, 2.8f), at(11, 4.2f), at(15, 3.5f), at(15, 11),
                    at(11, 11.7f), at(8, 10.3f), at(5, 11)},
                   true, color, width);
}

// A toggle button whose right edge is `right`; returns its left edge.
float paint_toggle(Painter& painter, const CanvasColors& col, std::string_view label,
                   bool selected, float right, float ym, std::string_view id,
                   const ToggleSense& sense, bool& clicked) {
  const Vec2 size = painter.text_size(label, FontFamily::Proportional, 12.5f);
  const ScreenRect r{{right - size.x - 16.0f, ym - 12.0f}, {right, ym + 12.0f}};
  if (selected) painter.rect_filled(r, faded(col.approved, 0.18f), 3.0f);
  painter.rect_stroke(r, selected ? col.approved : col.faint_stroke, 3.0f, 1.0f);
  painter.text(label, FontFamily::Proportional, 12.5f, r.center(), TextAnchor::Center,
               selected ? col.strong_text : col.body_text);
  // Written on every call, so the caller's flag holds this frame's answer. Without a sense
  // callback it is false, and the toggle is just a picture.
  clicked = sense && sense(r, id);
  return r.min.x;
}

// The previous pass's view of the row and the switches between versions;
// returns the y below the band.
float draw_comparison_band(App& app, Painter& painter, const CanvasColors& col, float x0,
                           float right, float y, const std::string& name,
                           const ToggleSense& sense) {
  const bool en = app.lang;
  // Passes are indexed from 0 but shown from 1: with `current` at 2 the band reads passes[1] and
  // prints "pass 2". As k is unsigned, it is tested against 0 before one is taken off.
  const std::uint64_t k = app.review.current;
  const ScreenRect band{{x0, y}, {right, y + 34.0f}};
  const float ym = y + 17.0f;
  painter.rect_filled(band, col.panel_fill, 3.0f);
  painter.rect_stroke(band, col.panel_stroke, 3.0f, 1.0f);
  if (k > 0 && k - 1 < app.review.passes.size()) {
    const Pass& before = app.review.passes[k - 1];
    const auto found = before.st.find(name);
    const Entry* e = found == before.st.end() ? nullptr : &found->second;
    paint_flag(painter, {{x0 + 12.0f, ym - 7.0f}, {x0 + 26.0f, ym + 7.0f}}, col.attention);
    // The default covers both a row without an entry and an entry whose status is neither approved
    // nor to fix.
    std::string_view status = tr(en, "Pas vu en passe", "Not seen in pass");
    if (e && e->s == kStatusOk) status = tr(en, "Validé en passe", "Approved in pass");
    if (e && e->s == kStatusFix) status = tr(en, "Signalé en passe", "Flagged in pass");
    float x = painter.text(std::string(status) + " " + std::to_string(k),
                           FontFamily::Proportional, 12.5f, {x0 + 34.0f, ym},
                           TextAnchor::LeftCenter, col.body_text).max.x;
    if (e && !e->m.empty()) {
      x += 12.0f;
      const std::string text =
          std::string(e->m.size() == 1 ? tr(en, "repère en pointillés", "dashed mark")
                                       : tr(en, "repères en pointillés", "dashed marks")) +
          std::string(sep(en)) + joined(mark_labels(e->m, 0), " · ");
      // Keeps 300 free for the toggles at the right and takes six tenths of the rest, which leaves
      // room for the note. With 800 left the marks wrap at 300; with 200 left the floor of 80
      // gives 48.
      x = painter.text_wrapped(text, FontFamily::Proportional, 12.5f, {x, ym},
                               TextAnchor::LeftCenter, std::max(right - x - 300.0f, 80.0f) * 0.6f,
                               col.body_text).max.x;
    }
    x += 12.0f;
    if (e && !e->n.empty()) {
      painter.text_wrapped(en ? "“" + e->n + "”" : "« " + e->n + " »", FontFamily::Proportional, 12.5f, {x, ym},
                           TextAnchor::LeftCenter, right - x - 260.0f, col.strong_text);
    } else {
      painter.text(tr(en, "Pas de note.", "No note."), FontFamily::Proportional, 12.5f, {x, ym},
                   TextAnchor::LeftCenter, col.faint_text);
    }
  } else {
    painter.text(tr(en, "Comparaison avec la version d'avant", "Compared with the previous version"),
                 FontFamily::Proportional, 12.5f, {x0 + 12.0f, ym}, TextAnchor::LeftCenter,
                 col.body_text);
  }
  if (app.compare_source) {
    // Right to left within the band's last 330 points.
    painter.push_clip({{right - 330.0f, y}, {right - 8.0f, y + 34.0f}});
    bool ghost_clicked = false, before_clicked = false;
    const std::string ghost =
        std::string(tr(en, "Filigrane d'avant", "Previous outline")) + " (G)";
    // The left edge of this toggle places the next one, so a longer label in the other language
    // pushes its neighbour along instead of covering it.
    const float left = paint_toggle(painter, col, ghost, app.settings.ghost, right - 8.0f, ym,
                                    kToggleGhost, sense, ghost_clicked);
    const std::string show =
        std::string(app.show_before ? tr(en, "Voir après", "Show after")
                                    : tr(en, "Voir avant", "Show before")) + " (A)";
    paint_toggle(painter, col, show, app.show_before, left - 6.0f, ym, kToggleBefore, sense,
                 before_clicked);
    painter.pop_clip();
    // Applied once both toggles are painted. The band's own labels follow in the next frame, while
    // the cells, drawn after the band, already use the new state in this one.
    if (ghost_clicked) app.settings.ghost = !app.settings.ghost;
    if (before_clicked) app.show_before = !app.show_before;
  } else {
    painter.text(tr(en, "pas de version d'avant", "no previous version"), FontFamily::Monospace,
                 11.0f, {right - 12.0f, ym}, TextAnchor::RightCenter, col.faint_text);
  }
  // The band's height of 34 and a gap of 12.
  return y + 46.0f;
}

}  // namespace

// Needs a loaded source, and `row` is an index into the source's rows, not a position in the list.
// The first line grows from left to right, each piece starting from the right edge of the one
// before. Returns the y at which the cell headers begin: on a canvas starting at y 0 that is 68,
// with a line of marks 86, and with the comparison band as well 132.
float draw_row_header(App& app, Painter& painter, ScreenRect canvas, std::size_t row,
                      const ToggleSense& sense) {
  const bool en = app.lang;
  const CanvasColors col = canvas_colors(app.palette ? *app.palette : Palette{});
  const SessionItem& item = app.source->rows[row];
  const float x0 = canvas.min.x + 20.0f, y0 = canvas.min.y + 16.0f;
  const float right_edge = canvas.max.x - 20.0f;
  float right = painter.text(row_title(painter, item), FontFamily::Semibold, 20.0f, {x0, y0},
                             TextAnchor::LeftTop, col.strong_text).max.x;
  right = painter.text(code_label(item.code_points, en), FontFamily::Monospace, 11.0f,
                       {right + 14.0f, y0 + 6.0f}, TextAnchor::LeftTop, col.muted_text).max.x;
  if (const std::vector<char32_t> chars = header_chars(item); header_chars_visible(painter, chars)) {
    std::string text;
    for (char32_t c : chars) append_utf8(text, static_cast<std::uint32_t>(c));
    right = painter.text(text, FontFamily::Proportional, kHeaderCharsSize,
                         {right + 14.0f, y0 + 2.0f}, TextAnchor::LeftTop, col.muted_text).max.x;
  }
  // Null for a row nobody has judged; the badge then says the same as for an entry with no
  // verdict.
  const Entry* e = find_entry(app, row);
  if (e && e->s == kStatusFix) {
    right = paint_status_badge(painter, tr(en, "À CORRIGER", "TO FIX"), col.attention, true,
                               col.faint_stroke, right + 14.0f, y0 + 3.0f, col.muted_text);
  } else if (e && e->s == kStatusOk) {
    right = paint_status_badge(painter, tr(en, "VALIDÉ", "APPROVED"), col.approved, false,
                               col.faint_stroke, right + 14.0f, y0 + 3.0f, col.muted_text);
  } else {
    right = paint_status_badge(painter, tr(en, "PAS ENCORE VU", "NOT SEEN YET"), col.muted_text,
                               false, col.faint_stroke, right + 14.0f, y0 + 3.0f, col.muted_text);
  }
  // Without this set there is nothing to compare with, so neither word is shown. A set that is
  // present but empty marks every row as unchanged.
  if (app.changed_rows) {
    const bool changed = app.changed_rows->count(item.name) > 0;
    paint_status_badge(painter, changed ? tr(en, "MODIFIÉ", "CHANGED") : tr(en, "INCHANGÉ", "UNCHANGED"),
                       changed ? col.attention : col.faint_text, false, col.faint_stroke,
                       right + 8.0f, y0 + 3.0f, col.muted_text);
  }
  // Both numbers count the whole list, whatever the filter hides, and the position is shown from
  // 1.
  const std::string head = std::string(glyph_group_name(item.group, en)) + " · n° " +
                           format_thousands(app.position + 1, en) + " / " +
                           format_thousands(app.list.size(), en) + " · ";
  std::string info;
  if (app.joins_mode) {
    // The advance and the verdict are read in one master, the default one, or the first if there
    // is no default.
    const std::size_t jm = default_master_index(app).value_or(0);
    const std::string names = join_glyph_names(compose_pair(*app.source, row, jm));
    const double advance = glyph_advance(*app.source, item.name, jm).value_or(0.0);
    // Measures are keyed by row and master. A missing key and a key with an empty value both read
    // as still measuring.
    const auto measured = app.join_measures.find({row, jm});
    const std::string verdict = measured != app.join_measures.end() && measured->second
                                    ? join_verdict_label(*measured->second, en)
                                    : std::string(tr(en, "mesure…", "measuring…"));
    info = head + names + " · " + std::string(tr(en, "chasse", "advance")) + " " +
           no_decimals(advance) + " · " + verdict;
  } else {
    const std::size_t ref = default_master_index(app).value_or(0);
    const double advance = glyph_advance(*app.source, item.name, ref).value_or(0.0);
    std::size_t contours = 0;
    if (std::optional<OutlinePath> p = glyph_outline(*app.source, item.name, ref)) {
      // Every contour opens with one Move, so counting the moves counts the contours. A row
      // without an outline has 0, which is printed in the singular like 1.
      for (const PathElement& el : p->elements) contours += el.verb == PathVerb::Move;
    }
    info = head + std::string(tr(en, "chasse", "advance")) + " " + no_decimals(advance) + " · " +
           std::to_string(contours) + (contours < 2 ? " contour" : " contours");
  }
  painter.text(info, FontFamily::Monospace, 11.0f, {x0, y0 + 30.0f}, TextAnchor::LeftTop,
               col.muted_text);
  float y = y0 + 52.0f;
  // In mark mode the line is kept even before the first mark, so that a
  // new mark does not move the cells under the pointer.
  if (e && !e->m.empty()) {
    const std::string line = std::string(tr(en, "Repères", "Marks")) + std::string(sep(en)) +
                             joined(mark_labels(e->m, 0), "  ·  ");
    painter.text_wrapped(line, FontFamily::Monospace, 11.0f, {x0, y - 4.0f}, TextAnchor::LeftTop,
                         right_edge - x0, col.attention);
  }
  // The same test as for the text above, widened by mark mode: the 18 points are reserved once,
  // whether the line is filled or still blank.
  if ((e && !e->m.empty()) || app.mark_mode) y += 18.0f;
  // Either a previous pass or a previous font version is enough for the band; it words the missing
  // half itself.
  if (app.review.current > 0 || app.compare_source) {
    y = draw_comparison_band(app, painter, col, x0, right_edge, y, item.name, sense);
  }
  return y;
}

std::vector<std::string> format_axis_values(const std::vector<AxisSetting>& location) {
  std::vector<std::string> out;
  for (const AxisSetting& a : location) {
    // Whole numbers, halves to the even neighbour, "-0" kept: the printf
    // rounding of the value as the toolkit holds it, in single precision.
    char buf[64];
    // The narrowing matters near a half: 400.500000001 becomes 400.5 in single precision and
    // prints as 400, where the double would print 401.
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(static_cast<float>(a.value)));
    out.push_back(a.tag + " " + buf);
  }
  return out;
}

// The name starts at the cell's left edge and the axis values end at its right edge, both centred
// on `ym`. Needs a loaded source and a valid master index.
void draw_cell_header(const App& app, Painter& painter, std::size_t master, float x, float w,
                      float ym) {
  const CanvasColors col = canvas_colors(app.palette ? *app.palette : Palette{});
  const SessionMaster& m = app.source->masters[master];
  const ScreenRect name = painter.text(m.name, FontFamily::Semibold, 12.5f,
                                       {x, ym}, TextAnchor::LeftCenter, col.body_text);
  // Both conditions count, as the switch may still be on when there is no previous version to
  // show.
  if (app.compare_source && app.show_before) {
    painter.text(tr(app.lang, "· avant", "· before"), FontFamily::Proportional, 12.5f,
                 {name.max.x + 8.0f, ym}, TextAnchor::LeftCenter, col.attention);
  }
  const std::vector<std::string> axes = format_axis_values(m.location);
  if (!axes.empty()) {
    painter.text(joined(axes, " "), FontFamily::Monospace, 10.5f, {x + w, ym},
                 TextAnchor::RightCenter, col.muted_text);
  }
}

namespace {

// The toolkit's zoom range and its snap to no zoom, as the keys apply them.
void set_canvas_zoom(App& app, float zoom) {
  // The zoom is a factor on the fitted drawing, so 1 is the smallest value.
  app.zoom = std::clamp(zoom, 1.0f, 40.0f);
  // Written as a negated test so that a NaN, which passes through the clamp, also ends at 1. It
  // also absorbs the rounding left by zooming in and out again. At 1 the whole drawing is in view,
  // so the pan centre is dropped.
  if (!(app.zoom > 1.0001f)) {
    app.zoom = 1.0f;
    app.pan_center.reset();
  }
}

// A button whose right edge is `right`, centred on `ym`; returns its left edge.
float paint_button(Painter& painter, const CanvasColors& col, std::string_view label, float right,
                   float ym, std::string_view id, std::string_view hover,
                   const ButtonSense& sense, bool& clicked) {
  const Vec2 size = painter.text_size(label, FontFamily::Proportional, 12.5f);
  const ScreenRect r{{right - size.x - 16.0f, ym - 11.0f}, {right, ym + 11.0f}};
  painter.rect_filled(r, col.panel_fill, 3.0f);
  painter.rect_stroke(r, col.panel_stroke, 3.0f, 1.0f);
  painter.text(label, FontFamily::Proportional, 12.5f, r.center(), TextAnchor::Center,
               col.body_text);
  // The hover text goes through to the callback, which alone can tell whether the pointer rests on
  // the button.
  clicked = sense && sense(r, id, hover);
  return r.min.x;
}

}  // namespace

// Lays the controls from right to left in a strip 294 wide and 26 high at the top right corner
// given, clipped so that a long label cannot spill over the cell. Clicks are gathered while
// painting and applied at the end, so that the strip shows one and the same zoom throughout.
void draw_zoom_strip(App& app, Painter& painter, float right, float ya, const ButtonSense& sense) {
  const bool en = app.lang;
  const CanvasColors col = canvas_colors(app.palette ? *app.palette : Palette{});
  const ScreenRect strip{{right - 300.0f, ya + 6.0f}, {right - 6.0f, ya + 32.0f}};
  const float ym = strip.center().y;
  painter.push_clip(strip);
  float x = strip.max.x;
  bool fit = false, in = false, out = false;
  const bool zoomed = app.zoom > 1.0f;
  // Every button keeps its place between two clicks: "+" stays at the end,
  // the factor has the room of its widest value, and "Fit" comes in at the
  // start.
  x = paint_button(painter, col, "+", x, ym, kZoomIn,
                   tr(en, "Zoomer (+, ou Ctrl et molette, ou pincer)",
                      "Zoom in (+, or Ctrl and wheel, or pinch)"),
                   sense, in) - 4.0f;
  char label[32];
  std::snprintf(label, sizeof label, "×%.1f", static_cast<double>(app.zoom));
  // Room for the widest factor is set aside whatever the current one is, so the minus button stays
  // under the pointer when ×9.9 becomes ×10.0. The backdrop below covers just the text really
  // shown.
  const float room = painter.text_size("×40.0", FontFamily::Monospace, 11.0f).x;
  // A backdrop keeps the factor readable over a zoomed-in outline.
  const ScreenRect label_box =
      anchored_rect({x, ym}, TextAnchor::RightCenter,
                    painter.text_size(label, FontFamily::Monospace, 11.0f));
  painter.rect_filled({{label_box.min.x - 3.0f, ym - 11.0f}, {label_box.max.x + 3.0f, ym + 11.0f}},
                      col.cell_bg, 3.0f);
  painter.text(label, FontFamily::Monospace, 11.0f, {x, ym}, TextAnchor::RightCenter,
               zoomed ? col.strong_text : col.faint_text);
  x -= room + 4.0f;
  x = paint_button(painter, col, "\u2212", x, ym, kZoomOut, tr(en, "Dézoomer (−)", "Zoom out (−)"),
                   sense, out) - 4.0f;
  // Laid last and farthest left: its coming and going moves no other control.
  if (zoomed) {
    paint_button(painter, col, tr(en, "Dessin entier (0)", "Fit (0)"), x, ym, kZoomFit, {}, sense,
                 fit);
  }
  painter.pop_clip();
  if (fit) {
    app.zoom = 1.0f;
    app.pan_center.reset();
  }
  // Steps multiply, so one step in and one out cancel: 1 to 1.5 and back to 1. From 30 a step in
  // would give 45 and is held at 40; from 1.2 a step out would give 0.8 and ends at 1 with the pan
  // dropped.
  if (in) set_canvas_zoom(app, app.zoom * 1.5f);
  if (out) set_canvas_zoom(app, app.zoom / 1.5f);
}

// The field goes to the right of the badge, or to its left if it would pass the cell's right
// margin of 6. If the field were 220 wide, a badge at 500 in a cell ending at 600 would need 741,
// beyond 594, and the field would start at 259.
Vec2 mark_note_editor_origin(Vec2 badge, float cell_left, float cell_right, float ya, float yb) {
  float x = badge.x + 21.0f;
  if (x + kMarkNoteWidth > cell_right - 6.0f) x = badge.x - 21.0f - kMarkNoteWidth;
  // A cell narrower than the field on both sides: the field covers the
  // badge rather than leave the cell, where its text would not be seen.
  x = std::max(x, cell_left + 6.0f);
  // std::clamp needs its lower bound not above its upper one. That holds because the caller makes
  // a cell at least 120 high, which leaves 80 between the two.
  const float y = std::clamp(badge.y - 14.0f, ya + 6.0f, yb - 34.0f);
  return {x, y};
}

// The text is stored before the selection is dropped: a last edit that arrives in the frame in
// which the field closes would otherwise have no mark to go to. Without a selected mark both flags
// are ignored.
void apply_mark_note_edit(App& app, std::size_t row, bool changed, bool deactivated) {
  if (!app.selected_mark) return;
  if (changed) set_mark_note(app, row, *app.selected_mark, std::string(app.mark_note_text));
  if (deactivated) app.selected_mark.reset();
}

namespace {

// What lies over the cells and takes the pointer before them, as the last
// frame laid it out: toolkit hit-testing only, never application state.
std::vector<ScreenRect> overlays_last, overlays_now;
// Frames in a row in which the selected mark had no note field drawn.
int frames_without_editor = 0;

}  // namespace

// Must run once per frame inside an open toolkit window, whose remaining content region it fills.
// The order matters: the row is settled before the view is synchronised, the header's height
// decides where the cells begin, and the overlays of this frame are handed to the next one at the
// end.
void draw_review_canvas(App& app, const FontChooser& fonts, const EmptyStateCard& card) {
  if (!app.source) return;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ScreenRect canvas{{a.x, a.y}, {a.x + avail.x, a.y + avail.y}};
  ImGuiPainter painter(*ImGui::GetWindowDrawList(), fonts);
  painter.push_clip(canvas);
  const CanvasColors col = canvas_colors(app.palette ? *app.palette : Palette{});
  if (std::optional<std::string> message = empty_state_message(app)) {
    // No cells and no overlays are laid out in this state. Rectangles left from before would keep
    // the pointer from the cells in the first frame after rows come back.
    overlays_last.clear();
    if (card) {
      // The card's own region, centred; its buttons act there, and the
      // position stays where it was for when the filter shows rows again.
      const StatusCounts counts = list_status_counts(app);
      const Vec2 c = canvas.center();
      // Half of 520 by 200 to each side of the centre, rounded so that the text of the card falls
      // on whole pixels.
      ImGui::SetCursorScreenPos({std::round(c.x - 260.0f), std::round(c.y - 100.0f)});
      ImGui::BeginChild("fin-de-liste", {520.0f, 200.0f}, false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
      card(app, *message, counts.approved, counts.to_fix, counts.total);
      ImGui::EndChild();
    } else {
      painter.text(*message, FontFamily::Proportional, 16.0f, canvas.center(), TextAnchor::Center,
                   col.body_text);
    }
    // Balances the push above, as this path leaves early.
    painter.pop_clip();
    return;
  }
  // A row hidden by what is being typed on it (a note that makes it to
  // fix in the "To do" filter) stays until the field lets the keyboard go.
  if (!ImGui::GetIO().WantTextInput && !row_matches_filter(app, app.position)) {
    // Takes the first match from the top of the list, not the nearest one. The empty-state test
    // has already established that some row is shown.
    for (std::size_t i = 0; i < app.list.size(); ++i) {
      if (row_matches_filter(app, i)) {
        app.position = i;
        break;
      }
    }
  }
  // Has to follow the search above, which may have changed the position; the new row then starts
  // unzoomed and with no mark selected.
  sync_view_to_row(app);
  const std::size_t row = app.list[app.position];
  const std::string name = app.source->rows[row].name;
  // The band's toggles are invisible buttons over the painted ones.
  const ToggleSense sense = [](ScreenRect r, std::string_view id) {
    // The toolkit asserts on an invisible button without a size.
    if (r.width() < 1.0f || r.height() < 1.0f) return false;
    ImGui::SetCursorScreenPos({r.min.x, r.min.y});
    // Both toggles use the same button label, so the pushed id is what tells them apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    const bool clicked = ImGui::InvisibleButton("bascule", {r.width(), r.height()});
    ImGui::PopID();
    return clicked;
  };
  const float yc = draw_row_header(app, painter, canvas, row, sense);

  const std::vector<std::size_t> shown = shown_masters(app);
  // At least one column, so that the width below is not divided by zero when no master is shown.
  const std::size_t n = std::max<std::size_t>(shown.size(), 1);
  const float x0 = canvas.min.x + 20.0f;
  // Margins of 20 at both sides and gaps of 12 between the cells: a canvas 1000 wide with 3
  // masters gives (1000 - 40 - 24) / 3 = 312 each.
  const float w = ((canvas.max.x - 20.0f) - x0 - static_cast<float>(n - 1) * 12.0f) / static_cast<float>(n);
  // The context line grows with the cell within limits: a cell 312 wide gives about 53. Switched
  // off, it takes no height, and its gap of 8 goes too.
  const float h_ctx = app.settings.context ? std::clamp(0.17f * w, 44.0f, 76.0f) : 0.0f;
  const float ya = yc + 22.0f;
  // What remains under the header, less the 22 for the cell headers and the bottom margin of 16.
  // In a low window the cells keep 120 and run past the canvas, where the clip cuts them.
  const float h = std::max(120.0f, (canvas.max.y - 16.0f) - yc - 22.0f - (h_ctx > 0 ? h_ctx + 8.0f : 0.0f));
  const float yb = ya + h;

  // Left, bottom, right and top in font units, grown over all shown masters so that one scale
  // serves every cell and their sizes can be compared. Starting from zeros keeps the origin and
  // the baseline inside.
  double box[4] = {0, 0, 0, 0};
  for (std::size_t m : shown) {
    const SessionMaster& sm = app.source->masters[m];
    box[1] = std::min(box[1], sm.descender);
    box[2] = std::max(box[2], glyph_advance(*app.source, name, m).value_or(0.0));
    box[3] = std::max({box[3], sm.ascender, sm.cap_height});
    // Both versions count whichever is on display, so switching between before and after does not
    // change the scale.
    for (bool previous : {false, true}) {
      if (previous && !app.compare_source) continue;
      std::shared_ptr<const CachedOutline> o = draw_row_outline(app, name, m, previous);
      if (!o) continue;
      for (const MeshVertex& v : o->mesh.vertices) {
        box[0] = std::min(box[0], static_cast<double>(v.x));
        box[1] = std::min(box[1], static_cast<double>(v.y));
        box[2] = std::max(box[2], static_cast<double>(v.x));
        box[3] = std::max(box[3], static_cast<double>(v.y));
      }
    }
  }
  const double upm = app.source->units_per_em;
  // A narrow glyph would otherwise be blown up to fill the cell. With 1000 units per em, a box
  // from 0 to 200 is widened around its centre 100 to -150 and 350.
  if (box[2] - box[0] < upm / 2.0) {
    const double cx = (box[0] + box[2]) / 2.0;
    box[0] = cx - upm / 4.0;
    box[2] = cx + upm / 4.0;
  }
  // A margin of 7% of the em on every side; the box of the example ends at -220 and 420, 640 wide.
  for (int i = 0; i < 2; ++i) box[i] -= 0.07 * upm;
  for (int i = 2; i < 4; ++i) box[i] += 0.07 * upm;
  // The smaller of the two fits is taken, so the box fits both ways. At a width of 312 the example
  // gives (312 - 24) / 640 = 0.45 pixels per unit.
  double s = (w - 24.0) / (box[2] - box[0]);
  const double sh = (h - 24.0) / (box[3] - box[1]);
  // std::min returns its first argument when that is NaN, hence the separate test in favour of the
  // height.
  s = std::isnan(s) ? sh : std::min(s, sh);
  // Also catches NaN and the negative scale of a cell narrower than its 24 pixels of padding.
  if (!(s > 0.01)) s = 0.01;

  const ImGuiIO& io = ImGui::GetIO();
  std::optional<Vec2> badge;
  float badge_cell_left = 0.0f, badge_cell_right = 0.0f;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::size_t m = shown[i];
    const float xi = x0 + static_cast<float>(i) * (w + 12.0f);
    draw_cell_header(app, painter, m, xi, w, yc + 11.0f);
    CellArgs args;
    args.rect = {{xi, ya}, {xi + w, yb}};
    args.row = row;
    args.name = name;
    args.master = m;
    args.first_column = i == 0;
    std::copy(box, box + 4, args.box);
    args.scale = s;
    ImGui::SetCursorScreenPos({xi, ya});
    // Keyed by master and not by column, so a cell keeps its identity when other masters are shown
    // or hidden beside it.
    ImGui::PushID(static_cast<int>(m));
    CellInput in;
    // Without a valid mouse position the pointer stays empty, and the cell cannot yield either.
    if (ImGui::IsMousePosValid()) in.pointer = Vec2{io.MousePos.x, io.MousePos.y};
    // A press that starts over the zoom buttons or the note editor is
    // theirs: the cell under them then claims no pointer this frame.
    const bool pressing = ImGui::IsMouseClicked(ImGuiMouseButton_Left) ||
                          ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                          (!ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                           !ImGui::IsMouseDown(ImGuiMouseButton_Right));
    // Tested against the last frame's rectangles because this frame's overlays are laid out after
    // the cells.
    const bool yield = pressing && in.pointer &&
                       std::any_of(overlays_last.begin(), overlays_last.end(), [&](ScreenRect o) {
                         return in.pointer->x >= o.min.x && in.pointer->x < o.max.x &&
                                in.pointer->y >= o.min.y && in.pointer->y < o.max.y;
                       });
    // The toolkit gives the pointer to the first of two overlapping items. A cell button laid here
    // would take the press from the zoom button that follows, so it is left out for this frame.
    if (!yield) {
      ImGui::InvisibleButton("glyphe", {std::max(w, 1.0f), std::max(h, 1.0f)},
                             ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
      // The item queries down to the secondary click speak of the last item laid out, so no other
      // widget may come between them and the button.
      in.hovered = ImGui::IsItemHovered();
      // Each wheel step is a factor of 1.1: two steps forward give 1.21, one step back 0.91.
      // Without Ctrl the wheel scrolls by 20 pixels a step, and the two are not mixed in one
      // frame.
      if (in.hovered && io.KeyCtrl && io.MouseWheel != 0.0f) in.zoom_factor = std::pow(1.1f, io.MouseWheel);
      else if (in.hovered) in.scroll = {io.MouseWheelH * 20.0f, io.MouseWheel * 20.0f};
      in.dragged = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
      in.drag_delta = {io.MouseDelta.x, io.MouseDelta.y};
      in.double_click = in.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      // A click is a press released where it began: one that moved further
      // before its release was a drag to pan, and adds no mark.
      const float slop = io.MouseDragThreshold;
      // The toolkit keeps the greatest distance from the press, squared, so a drag that came back
      // to its start still counts as a drag.
      in.primary_click = in.hovered && !in.double_click && ImGui::IsItemDeactivated() &&
                         ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
                         io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] <= slop * slop;
      // Fires on the press, unlike the primary click, which waits for the release.
      in.secondary_click = in.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    }
    ImGui::PopID();
    // A cell that has yielded is drawn all the same, with no input but the pointer's position.
    const CellResult r = draw_cell(app, in, painter, args);
    if (h_ctx > 0.0f) {
      draw_context_line(app, painter, canvas_colors(app.palette ? *app.palette : Palette{}), row, m,
                        xi, xi + w, yb + 8.0f, h_ctx, app.lang);
    }
    // The toolkit has neither a crosshair nor a grabbing hand among its cursors, so the cell's
    // wishes are mapped to the nearest ones.
    if (r.cursor == CellCursor::Crosshair) ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
    if (r.cursor == CellCursor::Grab || r.cursor == CellCursor::Grabbing)
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // If several cells report the selected mark, the last one gets the field; its edges are kept
    // with the badge so that the field is held within that same cell.
    if (r.selected_badge) {
      badge = r.selected_badge;
      badge_cell_left = xi;
      badge_cell_right = xi + w;
    }
    // One strip serves all cells, as they share one zoom. It sits in the last cell and is drawn
    // after it, so it lies on top.
    if (i + 1 == shown.size()) {
      const ButtonSense button = [](ScreenRect br, std::string_view id, std::string_view hover) {
        if (br.width() < 1.0f || br.height() < 1.0f) return false;
        // Noted for the next frame, in which the cells leave this area to the button.
        overlays_now.push_back(br);
        ImGui::SetCursorScreenPos({br.min.x, br.min.y});
        ImGui::PushID(id.data(), id.data() + id.size());
        const bool clicked = ImGui::InvisibleButton("zoom", {br.width(), br.height()});
        ImGui::PopID();
        // A string_view need not end in a null, so its length goes with it; the fixed format also
        // keeps a percent sign in the text from being read as a directive. An empty text shows no
        // tooltip.
        if (!hover.empty() && ImGui::IsItemHovered())
          ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
        return clicked;
      };
      draw_zoom_strip(app, painter, xi + w, ya, button);
    }
  }
  if (badge && app.selected_mark) {
    const Vec2 at = mark_note_editor_origin(*badge, badge_cell_left, badge_cell_right, ya, yb);
    ImGui::SetCursorScreenPos({at.x, at.y});
    ImGui::SetNextItemWidth(kMarkNoteWidth);
    // The request stands until the field has the keyboard, so that nothing
    // typed right after the click is read as a review key.
    if (app.focus_mark_note && ImGui::GetActiveID() != ImGui::GetID("##mark-note"))
      ImGui::SetKeyboardFocusHere();
    // Padding that brings the field to its full height in any font size.
    const float pad = std::max(0.0f, (kMarkNoteHeight - ImGui::GetFontSize()) * 0.5f);
    // Padding counts twice, above and below: a field 28 high with a font of 14 would get 7. A font
    // taller than the field gets 0.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {6.0f, pad});
    const std::string hint(
        tr(app.lang, "Ce qui ne va pas ici (Entrée)", "What is wrong here (Enter)"));
    const bool changed = text_field("##mark-note", hint.c_str(), app.mark_note_text, kTextFieldKeepsBreaks).edited;
    // Asked right after the field, while that is still the last item.
    const bool deactivated = ImGui::IsItemDeactivated();
    if (ImGui::IsItemActive()) app.focus_mark_note = false;
    // Listed as an overlay like the zoom buttons, or a click into the field would also reach the
    // cell behind it.
    overlays_now.push_back({{at.x, at.y}, {at.x + kMarkNoteWidth, at.y + kMarkNoteHeight}});
    ImGui::PopStyleVar();
    apply_mark_note_edit(app, row, changed, deactivated);
    frames_without_editor = 0;
  } else if (!app.selected_mark || ++frames_without_editor > 2) {
    // No field to take the keyboard: a new mark's badge shows the frame
    // after the click, a mark out of sight never.
    app.focus_mark_note = false;
  }
  // This frame's rectangles become the ones that the next frame tests against; the older list is
  // emptied and its memory used again.
  overlays_last.swap(overlays_now);
  overlays_now.clear();
  painter.pop_clip();
}

}  // namespace tv
