/*
 * Draws the side panel in two stacked parts, a list (rows to fix, or glyph groups) above and a
 * page (review, or font) below, and computes the figures they show. Each frame, draw_side_panel
 * fetches one set of list figures and passes it to both parts. The list pages note a click while
 * they loop and act on it after the last row, so the state they draw from does not change under
 * them. The review page returns an action word instead, which is turned into a request and carried
 * out once the child windows are closed and the style stacks restored.
 */
#include "control/ui/side_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/source/outlines.h"
#include "control/ui/draw.h"
#include "control/ui/fonts.h"
#include "control/ui/list_figures.h"
#include "control/ui/frame.h"
#include "control/ui/status_bar.h"
#include "control/ui/widgets.h"
#include "control/view/canvas.h"
#include "control/view/imgui_painter.h"
#include "control/view/outline_mesh.h"
#include "core/geom/path.h"

namespace tv {

namespace {


const UiFont kMono11{11.0f, UiFamily::Monospace};
const UiFont kBody12{12.0f, UiFamily::Proportional};
const UiFont kBody125{12.5f, UiFamily::Proportional};
constexpr float kFixRowHeight = 40.0f;
constexpr float kMasterRowHeight = 26.0f;
// The fix list's row arithmetic counts on this spacing being the one pushed while it draws; a
// different ItemSpacing there would shift rows away from their computed places.
const ImVec2 kListSpacing{6, 4};

// A frame with inner margins: left and right, top, bottom.
void begin_margins(float x, float top) {
  ImGui::Dummy(v2(0, top));
  ImGui::Indent(x);
  ImGui::PushItemWidth(-x);
}

void end_margins(float x, float bottom) {
  ImGui::PopItemWidth();
  ImGui::Unindent(x);
  ImGui::Dummy(v2(0, bottom));
}

// The content region narrowed on the right by `x`, for full-width rows
// inside a margin frame.
float row_width(float right_margin) {
  return std::max(ImGui::GetContentRegionAvail().x - right_margin, 1.0f);
}

// Draws the glyph in a 28-point band that starts 6 points below the row's top, centred 25 points
// from its left. Nothing is painted when the master is out of range, as index 0 is for a source
// without masters, or when the outline has no triangles.
void paint_thumbnail(App& app, ImDrawList& d, const Rect& r, const std::string& name,
                     std::size_t master, Rgba color) {
  if (!app.source || master >= app.source->masters.size()) return;
  const std::shared_ptr<const CachedOutline> outline = draw_row_outline(app, name, master, false);
  if (!outline || outline->mesh.indices.empty()) return;
  const SessionMaster& m = app.source->masters[master];
  // With ascender 800 and descender -200 the scale is 0.028, so the baseline lies 6 + 22.4 points
  // below the row's top. The floor of 1 keeps equal or inverted metrics from dividing by zero or
  // flipping the glyph.
  const double s = 28.0 / std::max(m.ascender - m.descender, 1.0);
  double centre = 0;
  // Centring uses the drawn shape rather than the advance, so uneven side bearings do not push it
  // off centre; half the advance serves when the path has no bounds.
  if (const std::optional<Box> box = path_bounds(outline->path)) {
    centre = (box->x0 + box->x1) / 2;
  } else {
    centre = glyph_advance(*app.source, name, master).value_or(0.0) / 2;
  }
  ImGuiPainter painter(d, nullptr, nullptr, nullptr);
  painter.mesh(place_outline_mesh(outline->mesh, color,
                                  static_cast<float>(r.x + 25 - centre * s),
                                  static_cast<float>(r.y + 6 + m.ascender * s),
                                  static_cast<float>(s)));
}

void draw_no_fix_message(bool joins, bool english, Rgba color) {
  ImGui::Dummy(v2(0, 10));
  ImGui::PushStyleColor(ImGuiCol_Text, u32(color));
  // The wrap position is an x inside the window, not a width, hence the cursor's x added to the
  // row width.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + row_width(10));
  const char* text =
      joins ? (english ? "Nothing flagged yet. Press X on a pair that joins badly."
                       : "Rien de coché pour l'instant. Touche X sur une paire qui se lie mal.")
            : (english ? "Nothing flagged yet. Press X on a glyph that is not right."
                       : "Rien de coché pour l'instant. Touche X sur un glyphe qui ne va pas.");
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

// Expects to run inside the scrolling child, whose scroll offset and height choose the rows to
// build. `fix_rows` holds row indices of the source, not positions in app.list.
void draw_fix_page(App& app, const std::vector<std::size_t>& fix_rows) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  if (fix_rows.empty()) {
    begin_margins(10, 0);
    draw_no_fix_message(app.joins_mode, en, p[kTextMuted]);
    end_margins(10, 12);
    return;
  }
  const std::vector<std::size_t> shown = shown_masters(app);
  // Thumbnails use the middle shown master: index 1 of three, index 2 of four. With none shown,
  // master 0 stands in.
  const std::size_t thumb_master = shown.empty() ? 0 : shown[shown.size() / 2];
  const std::optional<std::size_t> current = current_row(app);

  // Only the rows in view are made; spacers above and below keep the
  // scroll area's full height, so a long list costs what it shows.
  const float step = kFixRowHeight + kListSpacing.y;
  const auto [first, last] =
      visible_row_range(fix_rows.size(), step, ImGui::GetScrollY(), ImGui::GetWindowHeight());
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // ImGui adds the item spacing after the spacer, so it is left out here. With first = 2 and a
  // step of 44 the spacer is 84 high, and the 4 of spacing brings row 2 to 88, its place in the
  // full list. The spacer below the rows follows the same sum.
  if (first > 0) ImGui::Dummy(v2(w, first * step - kListSpacing.y));
  std::optional<std::size_t> clicked;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  for (std::size_t i = first; i < last; ++i) {
    const std::size_t row = fix_rows[i];
    const std::string* name = row_name(app, row);
    if (!name) {
      // A row without a name still takes its full height, or the rows after it would move up and
      // the scroll height would no longer match.
      ImGui::Dummy(v2(w, kFixRowHeight));
      continue;
    }
    // All rows share the label \"##fix\"; the pushed index is what gives each button its own ImGui
    // identity.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::InvisibleButton("##fix", v2(w, kFixRowHeight))) clicked = row;
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const Rect r{a.x, a.y, b.x - a.x, b.y - a.y};
    const bool is_current = current && *current == row;
    if (is_current) d.AddRectFilled(a, b, u32(p[kSelectedBg]));
    else if (hovered) d.AddRectFilled(a, b, u32(p[kControlBg]));
    rule(d, v2(a.x, b.y - 0.5f), v2(b.x, b.y - 0.5f), u32(p[kSeparator]));
    paint_thumbnail(app, d, r, *name, thumb_master, p[kTextStrong]);
    const float text_w = r.right() - 10 - (r.x + 50);
    // A pair reads as the canvas header names it, its arrow laid out too.
    const std::string shown_name =
        app.source->rows[row].pair ? shown_pair_name(*name) : *name;
    paint_aligned_text(d, TextAlign::Start, TextAlign::Start, shown_name, kMono11,
                       r.x + 50, r.y + 7, text_w, is_current ? p[kTextStrong] : p[kText]);
    const Entry* entry = find_entry(app, row);
    const FixRowLine line =
        fix_row_line(entry ? std::string_view(entry->n) : std::string_view(),
                     entry ? entry->m.size() : 0, en);
    paint_aligned_text(d, TextAlign::Start, TextAlign::Start, line.text, kBody12, r.x + 50,
                       r.y + 22, text_w, p[line.color]);
    if (hovered) name_tooltip(shown_name, entry ? std::string_view(entry->n) : std::string_view());
  }
  if (last < fix_rows.size()) ImGui::Dummy(v2(w, (fix_rows.size() - last) * step - kListSpacing.y));
  // Clicking can clear the filters and move the current position, so it waits until every visible
  // row is drawn.
  if (clicked) click_fix_row(app, *clicked);
}

void draw_groups_page(App& app, const ListFigures& figures) {
  if (!app.source) return;
  const Palette& p = *app.palette;
  const bool en = app.lang;
  std::optional<std::size_t> clicked;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  for (std::size_t g = 0; g < GLYPH_GROUP_COUNT; ++g) {
    // Groups with no rows are left out, which also keeps the divisions by the total below from
    // meeting zero.
    const StatusCounts c = figures.group_counts[g];
    if (c.total == 0) continue;
    ImGui::PushID(static_cast<int>(g));
    const Response r = list_row(p, app.group_filter && *app.group_filter == g,
                                glyph_group_name(g, en),
                                group_count_text(c.approved, c.to_fix, c.total, en));
    ImGui::PopID();
    if (c.total > 0) {
      // Two bars share one track, the to-fix part starting where the approved part ends. With a
      // track of 200, 50 rows, 20 approved and 5 to fix, they are 80 and 20 wide; the remaining
      // 100 stays bare for the rows in neither state.
      const float x0 = r.rect.x + 10, width = r.rect.w - 20;
      const float ok_w = width * static_cast<float>(c.approved) / static_cast<float>(c.total);
      const float fix_w = width * static_cast<float>(c.to_fix) / static_cast<float>(c.total);
      const float y0 = r.rect.bottom() - 3, y1 = r.rect.bottom() - 1;
      if (ok_w > 0) d.AddRectFilled(v2(x0, y0), v2(x0 + ok_w, y1), u32(p[kAccent]));
      if (fix_w > 0) d.AddRectFilled(v2(x0 + ok_w, y0), v2(x0 + ok_w + fix_w, y1), u32(p[kFix]));
    }
    if (r.clicked) clicked = g;
  }
  if (clicked) click_group(app, *clicked);
}

void draw_glyph_list_page(App& app, float height, const ListFigures& figures) {
  const std::vector<std::size_t>& fix_rows = figures.fix_rows;
  const Palette& p = *app.palette;
  const bool en = app.lang;
  // The enum's value serves as the tab index, so Groups has to be 1, the place of its label; any
  // other index read back below selects the Fix page.
  std::size_t tab = static_cast<std::size_t>(app.list_tab);
  tab_bar(p,
          {std::string(tr(en, "À corriger", "To fix")) + " · " + std::to_string(fix_rows.size()),
           std::string(tr(en, "Groupes", "Groups"))},
          tab);
  app.list_tab = tab == 1 ? ListTab::Groups : ListTab::Fix;
  const float list_h = std::max(height - 28.0f, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  // EndChild must follow even when BeginChild returns false, so it stands outside the condition;
  // only the contents are skipped.
  if (ImGui::BeginChild("##glyph-list", v2(0, list_h), false)) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, kListSpacing);
    if (app.list_tab == ListTab::Groups) draw_groups_page(app, figures);
    else draw_fix_page(app, fix_rows);
    ImGui::PopStyleVar();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

void draw_font_page(App& app) {
  if (!app.source) return;
  const Palette& p = *app.palette;
  const bool en = app.lang;
  // Taken once before the loop, so every row's eye shows the same state; the click that toggles a
  // master is applied after the last row.
  const std::vector<std::size_t> shown = shown_masters(app);
  begin_margins(10, 0);
  draw_context_panel(p, *app.source, en, app.joins_mode);
  end_margins(10, 12);
  std::optional<std::size_t> clicked;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  for (std::size_t i = 0; i < app.source->masters.size(); ++i) {
    const SessionMaster& m = app.source->masters[i];
    const bool is_shown = std::find(shown.begin(), shown.end(), i) != shown.end();
    std::string axes;
    for (const std::string& t : format_axis_values(m.location)) axes += (axes.empty() ? "" : " ") + t;
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::InvisibleButton("##style", v2(w, kMasterRowHeight))) clicked = i;
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    if (hovered) d.AddRectFilled(a, b, u32(p[kControlBg]));
    rule(d, v2(a.x, b.y - 0.5f), v2(b.x, b.y - 0.5f), u32(p[kSeparator]));
    const float cy = (a.y + b.y) / 2;
    const Rgba color = is_shown ? p[kText] : p[kTextFaint];
    paint_tool_icon(d, Rect{a.x + 18 - 7.5f, cy - 7.5f, 15, 15},
                    is_shown ? ToolIcon::Eye : ToolIcon::EyeHidden, color);
    // The axis values are laid out first, from the right edge, because the left end of their text
    // limits the width left for the master's name.
    const Rect axes_rect = paint_aligned_text(d, TextAlign::End, TextAlign::Center, axes, kMono11,
                                              b.x - 10, cy, FLT_MAX, p[kTextMuted]);
    const float name_right = axes.empty() ? b.x - 10 : axes_rect.x - 10;
    paint_aligned_text(d, TextAlign::Start, TextAlign::Center, m.name, kBody125,
                       a.x + 34, cy, name_right - (a.x + 34), color);
    if (hovered)
      ImGui::SetTooltip("%s", en ? "Show or hide this column" : "Montrer ou masquer cette colonne");
  }
  if (clicked) toggle_style_shown(app, *clicked);
}

// The lower page; the Review page's action word, if any.
ActionSlot draw_review_page(App& app, const StatusCounts& counts) {
  ActionSlot slot;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, kListSpacing);
  if (app.side_tab == SideTab::Font) {
    draw_font_page(app);
  } else {
    // The page's own window gives the 10-point side margins here.
    draw_pass_panel(app, *app.palette, app.lang, slot, counts);
    ImGui::Dummy(v2(0, 12));
  }
  ImGui::PopStyleVar();
  return slot;
}

}  // namespace

namespace {

// Whether `order` lists every row once, in byte order of the names.
bool sorts_rows(const std::vector<std::size_t>& order, const std::vector<SessionItem>& rows) {
  if (order.size() != rows.size()) return false;
  std::vector<bool> seen(rows.size(), false);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    if (i >= rows.size() || seen[i]) return false;
    seen[i] = true;
    if (k > 0 && rows[order[k - 1]].name > rows[i].name) return false;
  }
  return true;
}

// The rows in byte order of their names. The last order is kept while it
// still sorts the rows, checked each time: another document, a reload or a
// renamed row never reuses a stale one.
const std::vector<std::size_t>& rows_by_name(const std::vector<SessionItem>& rows) {
  static std::vector<std::size_t> order;
  if (!sorts_rows(order, rows)) {
    order.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rows[a].name < rows[b].name; });
  }
  return order;
}

}  // namespace

// Gives one status per source row, indexed by row number. Without a source the result is empty;
// without a current pass, or with an empty one, every row is None. An entry whose status is
// neither of the two known words yields Other, so None means that no entry was found.
std::vector<RowStatus> row_statuses(const App& app) {
  std::vector<RowStatus> out;
  if (!app.source) return out;
  const std::vector<SessionItem>& rows = app.source->rows;
  out.assign(rows.size(), RowStatus::None);
  const Pass* pass = current_pass(app);
  if (!pass || pass->st.empty()) return out;
  const std::vector<std::size_t>& order = rows_by_name(rows);
  // Both sequences are in byte order of the names: one merge finds every
  // row's entry (a repeated name gets it on each of its rows).
  auto it = pass->st.begin();
  // Rows a, b, b against entries b, c: a is smaller, so the row advances and stays None; both b
  // rows then match the same entry, because a match advances only the row. Moving the entry too
  // would leave the second b without its status.
  for (std::size_t k = 0; k < order.size() && it != pass->st.end();) {
    const std::string& name = rows[order[k]].name;
    const int c = name.compare(it->first);
    if (c < 0) {
      ++k;
    } else if (c > 0) {
      ++it;
    } else {
      const std::string& st = it->second.s;
      out[order[k]] = st == kStatusOk ? RowStatus::Ok : st == kStatusFix ? RowStatus::Fix : RowStatus::Other;
      ++k;
    }
  }
  return out;
}

// Keeps the order of app.list, not that of the source. A row beyond the statuses is skipped, as
// happens when they were computed without a source.
std::vector<std::size_t> collect_fix_rows(const App& app, const std::vector<RowStatus>& statuses) {
  std::vector<std::size_t> rows;
  for (std::size_t row : app.list)
    if (row < statuses.size() && statuses[row] == RowStatus::Fix) rows.push_back(row);
  return rows;
}

// Walks the whole pass again to get the statuses; a caller that already holds them should use the
// other form.
std::vector<std::size_t> collect_fix_rows(const App& app) {
  return collect_fix_rows(app, row_statuses(app));
}

// The total counts every row given, including those with no status or beyond the end of
// `statuses`, so approved plus to-fix may fall short of it.
StatusCounts count_row_statuses(const std::vector<std::size_t>& rows,
                                const std::vector<RowStatus>& statuses) {
  StatusCounts c;
  c.total = rows.size();
  for (std::size_t row : rows) {
    if (row >= statuses.size()) continue;
    if (statuses[row] == RowStatus::Ok) ++c.approved;
    else if (statuses[row] == RowStatus::Fix) ++c.to_fix;
  }
  return c;
}

// Returns a half-open range. With 100 rows, a step of 44, a scroll of 100 and a view of 200, first
// is floor(2.27) = 2 and last is ceil(6.82) = 7: rows 2 to 6, the partly visible ones included.
// Both ends are capped at the count, so a scroll past the end gives an empty range.
std::pair<std::size_t, std::size_t> visible_row_range(std::size_t count, float step,
                                                      float scroll_y, float view_h) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (count == 0 || !(step > 0)) return {0, 0};
  const double top = std::max(0.0, static_cast<double>(scroll_y));
  const double bottom = top + std::max(0.0, static_cast<double>(view_h));
  const std::size_t first = std::min(count, static_cast<std::size_t>(std::floor(top / step)));
  const std::size_t last = std::min(count, static_cast<std::size_t>(std::ceil(bottom / step)));
  return {first, std::max(first, last)};
}

// The first number covers approved and to-fix rows together. With 12 approved of 26 it reads
// \"12/26\"; with 3 more to fix, \"15/26 · 3 ⚑\".
std::string group_count_text(std::size_t approved, std::size_t to_fix, std::size_t total,
                             bool english) {
  if (to_fix == 0) return format_thousands(approved, english) + "/" + format_thousands(total, english);
  return format_thousands(approved + to_fix, english) + "/" + format_thousands(total, english) +
         " · " + std::to_string(to_fix) + " ⚑";
}

// The text depends on which parts exist: neither gives \"no note\" in the faint colour, one mark
// alone gives \"1 mark\" in the fix colour, and a note with two marks gives the note followed by
// \" · 2 marks\".
FixRowLine fix_row_line(std::string_view note, std::size_t marks, bool english) {
  const std::string mt = std::to_string(marks) + " " +
                         std::string(marks == 1 ? tr(english, "repère", "mark")
                                                : tr(english, "repères", "marks"));
  // A note of several lines stays on the row's one line.
  const std::string one_line = note_on_one_line(note);
  // `note` is only a view, so the flattened copy needs a named string that lives until the
  // function returns.
  note = one_line;
  if (marks == 0) {
    if (!note.empty()) return {std::string(note), kTextMuted};
    return {std::string(tr(english, "sans note", "no note")), kTextFaint};
  }
  if (note.empty()) return {mt, kFix};
  // A right-to-left note ordered on its own, apart from the count after it.
  return {isolate_direction(note) + " · " + mt, kTextMuted};
}

// Clicking the group already chosen clears its filter and leaves the position alone. Otherwise the
// filter is set first, since the searches below test rows against it, and the view moves to a
// matching row.
void click_group(App& app, std::size_t group) {
  app.stay = false;
  if (app.group_filter && *app.group_filter == group) {
    app.group_filter.reset();
    return;
  }
  app.group_filter = group;
  std::optional<std::size_t> target;
  // Prefers the first matching row with no entry in the pass, then falls back to the first match
  // of any kind. `p` is a position in app.list, while find_entry wants the row stored there. If
  // nothing matches, the filter stays set and the position does not move.
  for (std::size_t p = 0; p < app.list.size() && !target; ++p)
    if (row_matches_filter(app, p) && !find_entry(app, app.list[p])) target = p;
  for (std::size_t p = 0; p < app.list.size() && !target; ++p)
    if (row_matches_filter(app, p)) target = p;
  if (target) move_to_position(app, *target);
}

void click_fix_row(App& app, std::size_t row) {
  app.stay = false;
  const auto it = std::find(app.list.begin(), app.list.end(), row);
  if (it == app.list.end()) return;
  const std::size_t p = static_cast<std::size_t>(it - app.list.begin());
  // A row hidden by the current filters could not be shown as the current one, so both are
  // cleared, but only in that case: a filter that already includes the row is kept.
  if (!row_matches_filter(app, p)) {
    app.status_filter = ReviewFilter::All;
    app.group_filter.reset();
  }
  move_to_position(app, p);
}

// The words must match those draw_pass_panel puts in the slot. An unknown word leaves the requests
// untouched, and only \"select\" carries a value, the pass index counted from 0.
void add_action_request(const PassAction& a, TopBarRequests& r) {
  if (a.word == "copy") r.copy_fix_list = true;
  else if (a.word == "pass") r.new_pass = true;
  else if (a.word == "stop") r.stop_comparing = true;
  else if (a.word == "compare") r.previous_version = true;
  else if (a.word == "export") r.export_ = true;
  else if (a.word == "import") r.import = true;
  else if (a.word == "delete") r.delete_pass = true;
  else if (a.word == "select") r.pass_chosen = a.pass;
}

void draw_side_panel(App& app, UiFrame& frame) {
  const Palette& p = *app.palette;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, v2(0, 0));
  // Clear scroll areas, so the panel's left rule shows beside them.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0u);
  // One walk of the review per frame serves the list, the groups, the pass
  // panel and the filter bar.
  const std::shared_ptr<const ListFigures> figures = list_figures(app);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  // The list takes 56% of the height but at least 220 points: 560 of 1000, yet 220 rather than 168
  // of 300. The lower page gets what remains.
  const float list_h = std::max(0.56f * avail.y, 220.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v2(0, 0));
  if (ImGui::BeginChild("##glyph-list-page", v2(avail.x, list_h), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
    draw_glyph_list_page(app, list_h, *figures);
  ImGui::EndChild();
  const ImVec2 c = ImGui::GetCursorScreenPos();
  const ImVec2 wp = ImGui::GetWindowPos();
  rule(*ImGui::GetWindowDrawList(), v2(wp.x, c.y + 0.5f), v2(wp.x + ImGui::GetWindowWidth(), c.y + 0.5f),
       u32(p[kBorder]));
  ImGui::Dummy(v2(0, 1));
  std::size_t tab = static_cast<std::size_t>(app.side_tab);
  tab_bar(p, {std::string(tr(app.lang, "Revue", "Review")), std::string(tr(app.lang, "Fonte", "Font"))},
          tab);
  app.side_tab = tab == 1 ? SideTab::Font : SideTab::Review;
  ActionSlot action;
  ImGui::PopStyleVar();
  // Replaces the padding popped just above. ImGui ignores the padding of a borderless child unless
  // AlwaysUseWindowPadding is set, so the Review page's side margins need that flag as well.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding,
                      v2(app.side_tab == SideTab::Review ? 10.0f : 0.0f, 0));
  if (ImGui::BeginChild("##review-page", v2(0, 0), false,
                        ImGuiWindowFlags_AlwaysUseWindowPadding)) action = draw_review_page(app, figures->counts);
  ImGui::EndChild();
  // Pops two variables: this child's padding and the zero item spacing pushed at the top of the
  // function.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  // Runs after every End and Pop, so an action that changes the app or opens something of its own
  // does not inherit the panel's styles or child window.
  if (action) {
    TopBarRequests requests;
    add_action_request(*action, requests);
    carry_out_requests(app, requests, frame);
  }
}

}  // namespace tv
