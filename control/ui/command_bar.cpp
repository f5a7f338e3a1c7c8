#include "control/ui/command_bar.h"

#include "control/ui/draw.h"
#include "control/ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "control/app/app.h"
#include "control/app/entries.h"
#include "control/app/text.h"
#include "control/app/moves.h"
#include "control/app/notice.h"
#include "control/ui/fonts.h"
#include "control/ui/widgets.h"
#include "control/view/painter.h"
#include "control/view/text_field.h"

namespace tv {

namespace {


const UiFont kApproveFont{12.5f, UiFamily::Proportional};

void hover_text(const Response& r, std::string_view text) {
  if (r.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace

std::string note_box_shown(std::string_view note) {
  if (note.empty()) return {};
  // A note of several lines reads on the box's one line.
  const std::string one_line = note_on_one_line(note);
  const std::string_view shown = atlas_text(one_line);
  return shown == note ? std::string() : std::string(shown);
}

bool current_row_is_fix(const App& app) {
  const std::optional<std::size_t> row = current_row(app);
  return row && entry_status_of_row(app, *row) == kStatusFix;
}

std::string_view approve_label(bool is_fix, bool en) {
  return is_fix ? tr(en, "Suivant", "Next") : tr(en, "Valider · suivant", "Approve · next");
}

bool draw_approve_button(bool is_fix, bool en, Rgba fill, Rgba text, float right,
                         float center_y) {
  const std::string_view label = approve_label(is_fix, en);
  const float w = text_width(label, kApproveFont) + 16 + 20;
  const Rect r{right - w, center_y - 14, w, 28};
  ImGui::SetCursorScreenPos(v2(r.x, r.y));
  const bool clicked = ImGui::InvisibleButton("##approve", v2(r.w, r.h));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList& d = *ImGui::GetWindowDrawList();
  d.AddRectFilled(v2(r.x, r.y), v2(r.right(), r.bottom()), u32(hovered ? faded(fill, 0.9f) : fill), 3);
  paint_aligned_text(d, TextAlign::Start, TextAlign::Center, label, kApproveFont, r.x + 12, center_y,
                     FLT_MAX, text);
  paint_tool_icon(d, Rect{r.right() - 14 - 7, center_y - 7, 14, 14}, ToolIcon::ChevronRight, text);
  if (hovered) {
    const std::string_view tip = tr(en, "Espace", "Space");
    ImGui::SetTooltip("%.*s", static_cast<int>(tip.size()), tip.data());
  }
  return clicked;
}

void draw_command_bar(App& app, const Rect& row, std::optional<std::string>& action) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  const bool is_fix = current_row_is_fix(app);
  const float cy = row.y + row.h / 2;
  float x = row.x;

  ImGui::SetCursorScreenPos(v2(x, cy - 12));
  const Response back = icon_button(p, IconKind::Back, tr(en, "Précédent", "Previous"),
                                    p[kControlBg], p[kText], p[kBorder]);
  hover_text(back, "←");
  if (back.clicked) action = std::string(kActionBack);
  x = back.rect.right() + 8;

  ImGui::SetCursorScreenPos(v2(x, cy - 12));
  const Response fix =
      is_fix ? icon_button(p, IconKind::Flag, tr(en, "À corriger", "To fix"), faded(p[kFix], 0.22f),
                           p[kFix], p[kFix])
             : icon_button(p, IconKind::Flag, tr(en, "À corriger", "To fix"), p[kControlBg],
                           p[kText], p[kBorder]);
  hover_text(fix, "X");
  if (fix.clicked) action = std::string(kActionFix);
  x = fix.rect.right() + 8;

  // The note: every keystroke applies to the current row; Enter goes on.
  const float h = ImGui::GetFrameHeight();
  ImGui::SetCursorScreenPos(v2(x, cy - h / 2));
  ImGui::SetNextItemWidth(note_box_width(row.right() - x));
  // The request stands until the box has the keyboard: until then no key
  // is a review key.
  // With no row shown the box takes no note: the row the position points at
  // is hidden. A note being typed goes on even when it hides its row.
  const bool typing = ImGui::GetActiveID() == ImGui::GetID("##note");
  const bool closed = !typing && nothing_shown(app);
  if (closed) app.focus_note = false;
  if (app.focus_note) focus_next_widget_once("##note");
  const std::string hint(
      tr(en, "Ce qui ne va pas (facultatif, touche N)", "What is wrong (optional, key N)"));
  bool enter = false;
  bool edited = false;
  {
    StateColors colors("##note");
    // Out of the keyboard's hands the box's own text is hidden and the note
    // drawn over it as it reads; the box keeps the typed text.
    const std::string shown = typing ? std::string() : note_box_shown(app.note_text);
    const ImU32 text_color = ImGui::GetColorU32(ImGuiCol_Text);
    if (!shown.empty()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    if (closed) ImGui::BeginDisabled();
    const TextFieldResult typed =
        text_field("##note", hint.c_str(), app.note_text,
                   ImGuiInputTextFlags_EnterReturnsTrue | kTextFieldKeepsBreaks);
    if (closed) ImGui::EndDisabled();
    enter = typed.enter;
    edited = typed.edited;
    if (!shown.empty()) {
      ImGui::PopStyleColor();
      const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
      const ImVec2 pad = ImGui::GetStyle().FramePadding;
      ImDrawList& d = *ImGui::GetWindowDrawList();
      d.PushClipRect(v2(min.x + pad.x, min.y), v2(max.x - pad.x, max.y), true);
      d.AddText(ImGui::GetFont(), ImGui::GetFontSize(), v2(min.x + pad.x, min.y + pad.y),
                text_color, shown.data(), shown.data() + shown.size());
      d.PopClipRect();
    }
    if (ImGui::IsItemActive()) app.focus_note = false;
  }
  if (edited) apply_note(app);
  if (enter) action = std::string(kActionNext);

  if (draw_approve_button(is_fix, en, p[kAccent], p[kOnAccent], row.right(), cy))
    action = std::string(kActionNext);
}

void command_bar_panel(App& app, const Rect& bar, std::optional<std::string>& action) {
  // The panel's top rule is the frame's; the row lies inside the margins.
  draw_command_bar(app, Rect{bar.x + 12, bar.y, std::max(bar.w - 24, 0.0f), bar.h}, action);
}

void run_command_action(App& app, std::string_view action) {
  if (action == kActionFix) toggle_fix(app);
  else if (action == kActionBack) go_back(app);
  else if (action == kActionNext) approve_and_next(app);
}

}  // namespace tv
