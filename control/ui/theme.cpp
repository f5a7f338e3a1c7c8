/*
 * Turns a palette into a ThemeStyle and carries that over to ImGui. theme_style only computes
 * data; apply_theme replaces the whole ImGui style with it and keeps it in one static, which the
 * look-ups by control state and by text style name read afterwards. ImGui has a single colour for
 * borders and one for text, so StateColors pushes the state's own colours around a single control.
 * apply_theme writes into the current ImGui context, so that context must exist first.
 */
#include "control/ui/theme.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace tv {

namespace {

// The static is made on first use with the dark theme, so readers get a complete style even before
// apply_theme. Later calls assign into the same object: a reference to it stays valid, but its
// contents change.
ThemeStyle& applied() {
  static ThemeStyle style = theme_style(false);
  return style;
}

ImVec4 vec(Rgba c) { return ImGui::ColorConvertU32ToFloat4(straight_u32(c)); }

// Rounding and expansion keep their defaults of 3 and 0, and both strokes are 1 wide, so the
// states differ in colour only.
WidgetVisuals state(Rgba fill, Rgba button_fill, Rgba border, Rgba foreground) {
  WidgetVisuals w;
  w.fill = fill;
  w.button_fill = button_fill;
  w.border = Stroke{1.0f, border};
  w.foreground = Stroke{1.0f, foreground};
  return w;
}

}  // namespace

ThemeStyle theme_style(bool light) {
  const Palette p = theme_palette(light);
  ThemeStyle s;
  s.light = light;
  s.text = p[kText];
  s.panel_fill = p[kPanelBg];
  s.window_fill = p[kPanelBg];
  s.window_stroke = Stroke{1.0f, p[kBorder]};
  s.window_shadow = Shadow{0, 6, 20, 0, Rgba{0, 0, 0, 110}};
  s.popup_shadow = Shadow{0, 3, 10, 0, Rgba{0, 0, 0, 80}};
  s.extreme_bg = p[kFieldBg];
  s.code_bg = p[kFieldBg];
  s.faint_bg = p[kControlBg];
  s.hyperlink = p[kAccent];
  s.selection_bg = p[kAccent];
  s.selection_stroke = Stroke{1.0f, p[kAccent]};
  // The light theme's pressed buttons are a shade darker than palette 17.
  const Rgba pressed = light ? rgb(0xd4d4d4) : p[kControlHoverBg];
  s.noninteractive = state(p[kPanelBg], p[kPanelBg], p[kBorder], p[kText]);
  s.inactive = state(p[kFieldBg], p[kControlBg], p[kBorder], p[kText]);
  // Hovered, active and open share the button fill and the strong text; the accent border is what
  // sets active apart.
  s.hovered = state(p[kFieldBg], pressed, p[kBorderHover], p[kTextStrong]);
  s.active = state(p[kFieldBg], pressed, p[kAccent], p[kTextStrong]);
  s.open = state(p[kFieldBg], pressed, p[kBorderHover], p[kTextStrong]);
  // The order matters: apply_theme takes Body by its index, 1. The names are views of literals, so
  // they stay valid for the whole run.
  s.text_styles = {
      {"Small", {10.5f, UiFamily::Proportional}},
      {"Body", {12.5f, UiFamily::Proportional}},
      {"Button", {12.5f, UiFamily::Proportional}},
      {"Heading", {15.0f, UiFamily::Semibold}},
      {"Monospace", {11.0f, UiFamily::Monospace}},
  };
  return s;
}

void apply_theme(bool light) {
  ThemeStyle s = theme_style(light);
  // The toolkit's own standard look of the theme, then our settings.
  ImGuiStyle style;
  // Fills every colour first; those not set below keep the standard value. As the style starts
  // fresh, nothing is left over from an earlier theme.
  if (light) {
    ImGui::StyleColorsLight(&style);
  } else {
    ImGui::StyleColorsDark(&style);
  }
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = vec(s.text);
  c[ImGuiCol_TextDisabled] = vec(theme_palette(light)[kTextFaint]);
  c[ImGuiCol_WindowBg] = vec(s.panel_fill);
  c[ImGuiCol_ChildBg] = vec(s.panel_fill);
  c[ImGuiCol_PopupBg] = vec(s.window_fill);
  c[ImGuiCol_MenuBarBg] = vec(s.panel_fill);
  // One colour for the three title states, so focus or collapsing does not change the bar.
  c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] =
      vec(s.panel_fill);
  // These general border and text colours equal those of the inactive state, which is why
  // StateColors has nothing to push at rest.
  c[ImGuiCol_Border] = vec(s.window_stroke.color);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = vec(s.inactive.fill);
  c[ImGuiCol_FrameBgHovered] = vec(s.hovered.fill);
  c[ImGuiCol_FrameBgActive] = vec(s.active.fill);
  c[ImGuiCol_Button] = vec(s.inactive.button_fill);
  c[ImGuiCol_ButtonHovered] = vec(s.hovered.button_fill);
  c[ImGuiCol_ButtonActive] = vec(s.active.button_fill);
  // Header colours paint selected list rows and open tree nodes, so they take the open state at
  // rest.
  c[ImGuiCol_Header] = vec(s.open.button_fill);
  c[ImGuiCol_HeaderHovered] = vec(s.hovered.button_fill);
  c[ImGuiCol_HeaderActive] = vec(s.active.button_fill);
  c[ImGuiCol_CheckMark] = vec(s.inactive.foreground.color);
  c[ImGuiCol_SliderGrab] = vec(s.selection_bg);
  c[ImGuiCol_SliderGrabActive] = vec(s.selection_bg);
  c[ImGuiCol_ScrollbarBg] = vec(s.extreme_bg);
  c[ImGuiCol_ScrollbarGrab] = vec(s.inactive.border.color);
  c[ImGuiCol_ScrollbarGrabHovered] = vec(s.hovered.border.color);
  c[ImGuiCol_ScrollbarGrabActive] = vec(s.active.border.color);
  c[ImGuiCol_Separator] = vec(s.noninteractive.border.color);
  c[ImGuiCol_SeparatorHovered] = vec(s.hovered.border.color);
  c[ImGuiCol_SeparatorActive] = vec(s.active.border.color);
  c[ImGuiCol_TextSelectedBg] = vec(s.selection_bg);
  c[ImGuiCol_NavHighlight] = vec(s.selection_bg);
  c[ImGuiCol_TableRowBgAlt] = vec(s.faint_bg);

  style.WindowBorderSize = s.window_stroke.width;
  style.WindowRounding = s.window_rounding;
  style.PopupRounding = s.menu_rounding;
  style.PopupBorderSize = s.window_stroke.width;
  style.ChildRounding = 0;
  style.FrameRounding = s.inactive.rounding;
  style.GrabRounding = s.inactive.rounding;
  style.TabRounding = s.inactive.rounding;
  style.FrameBorderSize = s.inactive.border.width;
  style.ItemSpacing = ImVec2(s.item_spacing_x, s.item_spacing_y);
  style.WindowPadding = ImVec2(s.menu_margin, s.menu_margin);
  // The toolkit sizes controls from their padding: a vertical padding that
  // makes Body text controls 22 high.
  const float body = s.text_styles[1].font.size;  // Body
  // With an interact_height of 22 and Body at 12.5, the padding is 4.75 above and below: 12.5 +
  // 9.5 = 22.
  style.FramePadding = ImVec2(s.button_padding_x, (s.interact_height - body) / 2.0f);
  // With the defaults this is 0.5 * (22 - 6) = 8.
  style.GrabMinSize = s.handle_aspect * (s.interact_height - 2.0f * s.button_padding_y);
  style.TouchExtraPadding = ImVec2(0, 0);  // controls grow by nothing
  ImGui::GetStyle() = style;
  // Comes last because s is moved from here; the lines above still read it.
  applied() = std::move(s);
}

const ThemeStyle& current_theme_style() { return applied(); }

// GetID hashes the label with the current window's id stack, so this must be called in the same
// scope as the control, with the same string, "##" part included.
ControlState control_state(const char* label) {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g || !g->CurrentWindow) return ControlState::Inactive;
  const ImGuiID id = ImGui::GetID(label);
  // Held wins over hovered, as a pressed control is usually both.
  if (g->ActiveId == id) return ControlState::Active;
  // This frame's hover is not known until the control is submitted, so the previous frame's is
  // used.
  if (g->HoveredIdPreviousFrame == id) return ControlState::Hovered;
  return ControlState::Inactive;
}

// Returns a reference into `style`, which must outlive it.
const WidgetVisuals& visuals_of(const ThemeStyle& style, ControlState state) {
  switch (state) {
    case ControlState::Hovered: return style.hovered;
    case ControlState::Active: return style.active;
    default: return style.inactive;
  }
}

StateColors::StateColors(const char* label) {
  const ControlState state = control_state(label);
  // At rest the style's own colours are the inactive ones already.
  if (state == ControlState::Inactive) return;
  const WidgetVisuals& v = visuals_of(applied(), state);
  ImGui::PushStyleColor(ImGuiCol_Border, vec(v.border.color));
  ImGui::PushStyleColor(ImGuiCol_Text, vec(v.foreground.color));
  // Must match the number of pushes above, since the destructor pops this many.
  pushed_ = 2;
}

StateColors::~StateColors() {
  // Pops from the top of ImGui's colour stack, so colours pushed after the constructor must be
  // popped before this runs.
  if (pushed_) ImGui::PopStyleColor(pushed_);
}

// A search by name among a handful of entries; the fallback repeats Body's size and family.
UiFont text_style(std::string_view name) {
  for (const TextStyle& t : applied().text_styles)
    if (t.name == name) return t.font;
  return UiFont{12.5f, UiFamily::Proportional};
}

}  // namespace tv
