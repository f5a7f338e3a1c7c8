/*
 * Draws the bar above the canvas afresh each frame and applies the user's choices straight to the
 * App. Items are laid left to right by a running x position, so each one must advance it before
 * the next is placed. The switches are first gathered into a list with their labels, states and
 * actions, then measured, and whatever does not fit goes to a popup menu. A group or status choice
 * also moves the current position to a row that passes. The places of the switches are kept in one
 * static record, replaced at the end of each draw.
 */
#include "control/ui/filter_bar.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <functional>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/app/moves.h"
#include "control/app/notice.h"
#include "control/app/joins.h"
#include "control/ui/draw.h"
#include "control/ui/list_figures.h"
#include "control/ui/theme.h"
#include "control/ui/welcome.h"
#include "control/ui/widgets.h"
#include "control/view/text_field.h"

namespace tv {

namespace {


constexpr float kSpacing = 8;
constexpr const char* kMoreLabel = "»";

FilterBarPlacement& last_placement() {
  static FilterBarPlacement placement;
  return placement;
}
constexpr float kProgressWidth = 330;

// Where the bar's items go, left to right, each centred vertically.
struct Flow {
  float x = 0;
  float y = 0, h = 0;  // the row
  // Only places the cursor; x moves on in after_item, which reads the last ImGui item and so must
  // run before another item is submitted.
  void at(float height) const { ImGui::SetCursorScreenPos(v2(x, y + (h - height) / 2)); }
  void after_item() { x = ImGui::GetItemRectMax().x + kSpacing; }
  // For things painted directly, which are no ImGui items: the width is given, so x advances here
  // and after_item must not follow.
  Rect take(float w, float height) {
    const Rect r{x, y + (h - height) / 2, w, height};
    x += w + kSpacing;
    return r;
  }
};

void bar_separator(const Palette& p, Flow& flow) {
  const Rect r = flow.take(1, 20);
  ImGui::GetWindowDrawList()->AddRectFilled(v2(r.x, r.y), v2(r.right(), r.bottom()),
                                            u32(p[kBorder]));
}

// A filter or switch button; true when clicked.
bool toggle(const Palette& p, Flow& flow, const std::string& label, bool on, int id,
            std::string_view hover) {
  // The height of 22 is the one draw_filter_bar records for the switches' rectangles; change them
  // together.
  flow.at(22);
  ImGui::PushID(id);
  const Response r = layout_colored_text(p, label, on);
  ImGui::PopID();
  flow.after_item();
  // The precision bounds the text because a string_view need not end in a null, and the fixed
  // format keeps a percent sign in it from being read as a directive.
  if (!hover.empty() && r.hovered)
    ImGui::SetTooltip("%.*s", static_cast<int>(hover.size()), hover.data());
  return r.clicked;
}

// The first position that passes the filters, when the current one does not.
void follow_filters(App& app) {
  // A current row that still passes stays current. When no row passes, the loop ends without a
  // move and the position is left as it was.
  if (row_matches_filter(app, app.position)) return;
  for (std::size_t p = 0; p < app.list.size(); ++p) {
    if (row_matches_filter(app, p)) {
      move_to_position(app, p);
      return;
    }
  }
}

std::string suspect_label(const App& app) {
  const bool en = app.lang;
  const std::string label(tr(en, "Suspectes", "Suspicious"));
  // One measure per row and master: 200 rows in 3 masters make 600, so a cursor at 150 shows 25%.
  // Without a source the total is 0, which skips the percentage and its division.
  const std::size_t total = app.source ? app.source->rows.size() * shown_masters(app).size() : 0;
  if (app.measure_cursor < total)
    return label + " · " + std::to_string(app.measure_cursor * 100 / total) + "%";
  return label + " · " + format_thousands(count_suspect_pairs(app), en);
}

}  // namespace

std::vector<StatusChoice> status_filter_choices(const App& app) {
  const bool en = app.lang;
  std::vector<StatusChoice> choices = {
      {ReviewFilter::All, std::string(tr(en, "Tout", "All"))},
      {ReviewFilter::Todo, std::string(tr(en, "Pas encore vus", "Not seen yet"))},
      {ReviewFilter::Fix, std::string(tr(en, "À corriger", "To fix"))},
      {ReviewFilter::Ok, std::string(tr(en, "Validés", "Approved"))},
  };
  if (app.changed_rows)
    choices.push_back(
        {ReviewFilter::Changed,
         std::string(tr(en, app.joins_mode ? "Modifiées" : "Modifiés", "Changed"))});
  // This label changes while the measuring advances, so its width, and with it what fits in the
  // bar, can change from frame to frame.
  if (app.joins_mode) choices.push_back({ReviewFilter::Suspect, suspect_label(app)});
  return choices;
}


std::string group_menu_label(const App& app) {
  if (!app.group_filter) return std::string(tr(app.lang, "Tous les groupes", "All groups"));
  return std::string(glyph_group_name(*app.group_filter, app.lang));
}

void choose_group(App& app, std::optional<GlyphGroup> group) {
  app.group_filter = group;
  app.stay = false;
  follow_filters(app);
}

void choose_status_filter(App& app, ReviewFilter value) {
  // Choosing the selected filter again returns before the stay flag is cleared or the position can
  // move.
  if (value == app.status_filter) return;
  app.status_filter = value;
  app.stay = false;
  follow_filters(app);
}

GroupChoice group_menu_contents(const std::vector<GlyphGroup>& group_ids,
                                std::optional<GlyphGroup> group_filter, bool en) {
  // The chosen flag is what tells a click on "all groups" from no click at all, since both leave
  // the group empty.
  GroupChoice choice;
  if (ImGui::Selectable(std::string(tr(en, "Tous les groupes", "All groups")).c_str(),
                        !group_filter))
    choice = {true, std::nullopt};
  for (const GlyphGroup id : group_ids) {
    // Every entry has the same "##group" suffix; the pushed id keeps entries apart even if two
    // groups had the same name.
    ImGui::PushID(static_cast<int>(id));
    const std::string name(glyph_group_name(id, en));
    if (ImGui::Selectable((name + "##group").c_str(), group_filter == id)) choice = {true, id};
    ImGui::PopID();
  }
  return choice;
}

std::string_view goto_hint(bool joins, bool en) {
  if (joins) return tr(en, "Aller à : an, a→n", "Go to: an, a→n");
  return tr(en, "Aller à : Ж, a.ss01, U+05D0", "Go to: Ж, a.ss01, U+05D0");
}

void draw_progress_summary(App& app, const Rect& area) {
  const Palette& p = *app.palette;
  const StatusCounts c = list_figures(app)->counts;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  // Right to left: the bar at the right end, the counts before it.
  const Rect bar{area.right() - 120, area.y + (area.h - 6) / 2, 120, 6};
  d.AddRectFilled(v2(bar.x, bar.y), v2(bar.right(), bar.bottom()), u32(p[kBorder]));
  // An empty list keeps the bare track, as the widths below divide by the total.
  if (c.total != 0) {
    // Shares of the 120 pixel track: 50 approved of 200 give 30 pixels and 20 to fix give 12,
    // drawn from where the approved part ends.
    const float ok_w = static_cast<float>(c.approved) * 120 / static_cast<float>(c.total);
    const float fix_w = static_cast<float>(c.to_fix) * 120 / static_cast<float>(c.total);
    d.AddRectFilled(v2(bar.x, bar.y), v2(bar.x + ok_w, bar.bottom()), u32(p[kAccent]));
    d.AddRectFilled(v2(bar.x + ok_w, bar.y), v2(bar.x + ok_w + fix_w, bar.bottom()),
                    u32(p[kFix]));
  }
  const std::string text = end_of_list_counts(c.approved, c.to_fix, c.total, app.lang);
  const UiFont mono{11, UiFamily::Monospace};
  const float w = text_width(text, mono);
  ImGui::SetCursorScreenPos(v2(bar.x - 10 - w, area.y + (area.h - ImGui::GetTextLineHeight()) / 2));
  caption_label(p, text);
}

void draw_filter_bar(App& app, const Rect& row) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  draw_progress_summary(app, Rect{row.right() - kProgressWidth, row.y, kProgressWidth, row.h});

  // Leaves the 330 pixels of the progress and a gap of 10, but never less than 200 for the items:
  // a row of 1000 gives 660.
  const float limit = std::max(row.w - 340, 200.0f);
  ImGui::PushClipRect(v2(row.x, row.y), v2(row.x + limit, row.bottom()), true);
  Flow flow{row.x, row.y, row.h};
  ImDrawList& d = *ImGui::GetWindowDrawList();

  paint_icon(d, flow.take(14, 14), IconKind::Search, p[kTextMuted]);

  // Go to: Enter jumps, and the box keeps its text and the focus.
  flow.at(ImGui::GetFrameHeight());
  ImGui::SetNextItemWidth(170);
  // The request is repeated each frame until the field is seen active without Enter, which clears
  // it below.
  if (app.focus_goto) focus_next_widget_once("##goto");
  const std::string hint(goto_hint(app.joins_mode, en));
  bool entered = false;
  {
    StateColors colors("##goto");
    entered = text_field("##goto", hint.c_str(), app.goto_text, ImGuiInputTextFlags_EnterReturnsTrue).enter;
    if (ImGui::IsItemActive() && !entered) app.focus_goto = false;
  }
  if (entered) {
    go_to(app, app.goto_text);
    // Enter makes the toolkit deactivate the field, so the focus is asked for again from the next
    // frame on.
    app.focus_goto = true;
  }
  flow.after_item();
  bar_separator(p, flow);

  // The group menu, offering the groups of the list.
  {
    // This pointer keeps the figures alive while the menu reads their group ids by reference.
    const std::shared_ptr<const ListFigures> figures = list_figures(app);
    const std::vector<GlyphGroup>& ids = figures->group_ids;
    flow.at(ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(190);
    GroupChoice choice;
    bool open = false;
    {
      StateColors colors("##group");  // the frame only, not the list it opens
      open = ImGui::BeginCombo("##group", group_menu_label(app).c_str());
    }
    if (open) {
      choice = group_menu_contents(ids, app.group_filter, en);
      ImGui::EndCombo();
    }
    flow.after_item();
    // Applied once the menu is closed, so all its entries were drawn against the same filter.
    if (choice.chosen) choose_group(app, choice.group);
  }
  bar_separator(p, flow);

  // The switches, in their order; those that do not fit before the limit
  // go, in the same order, to the "»" menu at the end of the row.
  struct Switch {
    std::string label;
    bool on;
    std::string hover;     // the bar's tooltip
    std::string shortcut;  // the menu's key column
    bool group_start;      // a separator goes before it in the bar
    std::function<void()> flip;
  };
  std::vector<Switch> switches;
  for (const StatusChoice& c : status_filter_choices(app)) {
    // Copied for the lambda, which runs after this loop, when the choices that c refers to are
    // gone.
    const ReviewFilter value = c.value;
    switches.push_back({c.label, app.status_filter == c.value, {}, {}, false,
                        [&app, value] { choose_status_filter(app, value); }});
  }
  switches.push_back({"Points", app.settings.points, "P", "P", true,
                      [&app] { app.settings.points = !app.settings.points; }});
  const std::string mark_hover =
      "R · " + std::string(tr(en, "un clic sur le dessin pose un cercle et sa note",
                              "a click on the drawing drops a circle and its note"));
  switches.push_back({std::string(tr(en, "Repère", "Mark")), app.mark_mode, mark_hover, "R", false,
                      [&app] {
                        app.mark_mode = !app.mark_mode;
                        app.selected_mark.reset();
                      }});
  switches.push_back({std::string(tr(en, "Contexte", "Context")), app.settings.context, {}, {},
                      false, [&app] { app.settings.context = !app.settings.context; }});

  const float pad = 2 * ImGui::GetStyle().FramePadding.x;
  const auto width_of = [&](const std::string& label) {
    return text_width(label, text_style("Button")) + pad;
  };
  // The room for the menu button with the separator before it: 1 and a spacing, then the label and
  // a spacing.
  const float more_w = width_of(kMoreLabel) + kSpacing + 1 + kSpacing;
  const float limit_x = row.x + limit;
  float need = 0;
  for (const Switch& sw : switches) need += width_of(sw.label) + kSpacing + (sw.group_start ? 1 + kSpacing : 0);
  // Decided before drawing, because room for the "»" button is held back only when something must
  // go into its menu.
  const bool all_fit = flow.x + need <= limit_x;
  FilterBarPlacement placement;
  std::size_t shown = 0;
  int id = 0;
  for (; shown < switches.size(); ++shown) {
    const Switch& sw = switches[shown];
    const float w = width_of(sw.label) + (sw.group_start ? 1 + kSpacing : 0);
    // Stops at the first switch that does not fit, even if a later one is narrower, so the order
    // holds. With more_w at 40 and a limit of 690, a switch of 60 at x = 580 needs 688 and stays;
    // the next, at 648, goes to the menu.
    if (!all_fit && flow.x + w + kSpacing + more_w > limit_x) break;
    if (sw.group_start) bar_separator(p, flow);
    const float x0 = flow.x;
    const bool clicked = toggle(p, flow, sw.label, sw.on, id++, sw.hover);
    // The flow is already one spacing past the button, so that is taken off: from 100 to a flow of
    // 168, the width is 60.
    placement.bar.push_back({sw.label, Rect{x0, row.y + (row.h - 22) / 2, flow.x - kSpacing - x0, 22}});
    if (clicked) sw.flip();
  }
  if (shown < switches.size()) {
    bar_separator(p, flow);
    // Lights the button when a switch hidden in its menu is on.
    bool any_on = false;
    for (std::size_t i = shown; i < switches.size(); ++i) any_on = any_on || switches[i].on;
    const float x0 = flow.x;
    const bool clicked = toggle(p, flow, kMoreLabel, any_on, id++,
                                std::string(tr(en, "Autres filtres et réglages",
                                               "More filters and switches")));
    placement.more = Rect{x0, row.y + (row.h - 22) / 2, flow.x - kSpacing - x0, 22};
    if (clicked) ImGui::OpenPopup("##more");
    if (ImGui::BeginPopup("##more")) {
      for (std::size_t i = shown; i < switches.size(); ++i) {
        const Switch& sw = switches[i];
        if (sw.group_start && i > shown) ImGui::Separator();
        ImGui::PushID(static_cast<int>(i));
        // After "###" only that part makes the id, so an entry stays the same item while its
        // label's percentage changes; the pushed index tells entries apart.
        const bool chosen = ImGui::MenuItem((sw.label + "###switch").c_str(),
                                            sw.shortcut.empty() ? nullptr : sw.shortcut.c_str(),
                                            sw.on);
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        placement.menu.push_back({sw.label, Rect{a.x, a.y, b.x - a.x, b.y - a.y}});
        ImGui::PopID();
        if (chosen) sw.flip();
      }
      ImGui::EndPopup();
    }
  }
  // Stored whole after the last item, so a reader gets one complete frame. The menu list is empty
  // while the popup is closed, and the button's place is none when every switch fits.
  last_placement() = std::move(placement);
  ImGui::PopClipRect();
}

// The reference is to the static record, which the next draw overwrites; copy it to compare
// frames.
const FilterBarPlacement& last_filter_bar_placement() { return last_placement(); }

void filter_bar_panel(App& app, const Rect& bar) {
  // The panel's rule is the frame's; the row lies inside the margins.
  draw_filter_bar(app, Rect{bar.x + 10, bar.y, std::max(bar.w - 20, 0.0f), bar.h});
}

}  // namespace tv
