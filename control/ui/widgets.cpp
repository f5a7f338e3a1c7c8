/*
 * Supplies the interface's controls, icons and text on top of ImGui. Custom controls take their
 * size, ID and clicks from an invisible ImGui button and then paint themselves over its rectangle;
 * others are ImGui widgets with pushed colours and fonts. Painted text is converted by atlas_text,
 * shortened by fit_text, then placed around an anchor, and its width is measured on the converted
 * characters. Responses are read from ImGui's last item, so they must be taken before another item
 * is submitted.
 */
#include "control/ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "control/ui/draw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "control/app/app.h"
#include "control/app/text.h"
#include "control/view/imgui_painter.h"
#include "control/view/outline_mesh.h"
#include "control/ui/theme.h"

namespace tv {

namespace {


const UiFont kBody{12.5f, UiFamily::Proportional};
const UiFont kMono11{11.0f, UiFamily::Monospace};

// Shapes are stored in grid units; icon_grid gives the origin and scale that fit them into the
// rectangle, and the stroke width follows the same grid.
void stroke_shapes(ImDrawList& d, const Rect& r, const std::vector<IconShape>& shapes,
                   Rgba color) {
  if (color.a == 0) return;
  const IconGrid g = icon_grid(r.x, r.y, r.w, r.h);
  const float width = g.stroke_width();
  const ImU32 col = u32(color);
  auto at = [&](GridPoint p) { return v2(g.origin_x + p.x * g.unit, g.origin_y + p.y * g.unit); };
  for (const IconShape& s : shapes) {
    if (s.kind == IconShape::Kind::Circle) {
      // Zero segments lets ImGui choose the number from the radius.
      d.AddCircle(at(s.center), s.radius * g.unit, col, 0, width);
      continue;
    }
    std::vector<ImVec2> points;
    for (GridPoint p : s.points) points.push_back(at(p));
    d.AddPolyline(points.data(), static_cast<int>(points.size()), col,
                  s.closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
  }
}

ImFont* font_of(UiFont f) { return font_for(f); }

// Steps over one UTF-8 character, whose continuation bytes have the form 10xxxxxx. For "é", two
// bytes long, index 0 leads to 2. The index moves by at least one, so from the end of the text it
// goes past it, which ends the loop in fit_text.
std::size_t next_char(std::string_view text, std::size_t i) {
  ++i;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Describes the last item submitted, so nothing may come between that item and this call. Popping
// styles, fonts or IDs in between is harmless.
Response item_response(bool clicked) {
  Response r;
  r.clicked = clicked;
  r.hovered = ImGui::IsItemHovered();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  r.rect = Rect{a.x, a.y, b.x - a.x, b.y - a.y};
  return r;
}

}  // namespace

void paint_icon(ImDrawList& painter, const Rect& r, IconKind kind, Rgba color) {
  stroke_shapes(painter, r, icon_shapes(kind), color);
}

void paint_tool_icon(ImDrawList& painter, const Rect& r, ToolIcon kind, Rgba color) {
  stroke_shapes(painter, r, tool_icon_shapes(kind), color);
}

// Expects text already passed through atlas_text, whereas text_width converts it first. An empty
// text or a missing font gives 0.
float shown_text_width(std::string_view shown, UiFont font) {
  ImFont* f = font_of(font);
  if (!f || shown.empty()) return 0;
  return f->CalcTextSizeA(font.size, FLT_MAX, 0, shown.data(), shown.data() + shown.size()).x;
}

float text_width(std::string_view text, UiFont font) {
  return shown_text_width(atlas_text(text), font);
}

// ImGui lays out a line as high as its font size, so no font lookup is needed.
float line_height(UiFont font) { return font.size; }

// Takes converted text and cuts it at character boundaries. The limit is at least 8, even for a
// negative width. If not even one character fits beside the ellipsis, the ellipsis alone is
// returned, and that may be wider than the limit.
std::string fit_text(std::string_view text, UiFont font, float max_width) {
  const float limit = std::max(max_width, 8.0f);
  if (shown_text_width(text, font) <= limit) return std::string(text);
  // The longest start that leaves room for the ellipsis.
  std::string best = "…";
  // The text can't be empty here, since its width of 0 would have passed the test above. Each
  // candidate is longer than the one before, so the first that is too wide ends the search.
  for (std::size_t i = next_char(text, 0); i <= text.size(); i = next_char(text, i)) {
    std::string candidate = std::string(text.substr(0, i)) + "…";
    if (shown_text_width(candidate, font) > limit) break;
    best = std::move(candidate);
    if (i == text.size()) break;
  }
  return best;
}

Rect paint_aligned_text(ImDrawList& painter, TextAlign h, TextAlign v, std::string_view text,
                        UiFont font, float x, float y, float max_width, Rgba color) {
  return paint_aligned_shown(painter, h, v, atlas_text(text), font, x, y, max_width, color);
}

// The point (x, y) is an anchor and the alignments say which side of the text lies on it: with End
// and x at 100, a text 30 wide starts at 70. Returns the rectangle of the shortened text, which
// callers use to place its neighbour. An empty text paints nothing and gives an empty rectangle at
// the anchor.
Rect paint_aligned_shown(ImDrawList& painter, TextAlign h, TextAlign v, std::string_view text,
                         UiFont font, float x, float y, float max_width, Rgba color) {
  const std::string shown = fit_text(text, font, max_width);
  const float w = shown_text_width(shown, font);
  const float hh = shown.empty() ? 0 : line_height(font);
  const float x0 = h == TextAlign::Start ? x : h == TextAlign::Center ? x - w / 2 : x - w;
  const float y0 = v == TextAlign::Start ? y : v == TextAlign::Center ? y - hh / 2 : y - hh;
  if (!shown.empty())
    painter.AddText(font_of(font), font.size, v2(x0, y0), u32(color), shown.data(),
                    shown.data() + shown.size());
  return Rect{x0, y0, w, hh};
}

// The width adds 36 to the label: 28 before it for the icon and 8 after it.
Response icon_button(const Palette& p, IconKind kind, std::string_view label, Rgba fill,
                     Rgba content, Rgba border) {
  const float w = text_width(label, kBody);
  // The kind and the label together form the ID, so two buttons that share both need different ID
  // scopes around them.
  ImGui::PushID(static_cast<int>(kind));
  const bool clicked =
      ImGui::InvisibleButton(std::string(label).append("##icon").c_str(), v2(w + 36, 24));
  ImGui::PopID();
  Response r = item_response(clicked);
  // A control scrolled out of view skips its painting but still returns its response and keeps its
  // place in the layout.
  if (ImGui::IsItemVisible()) {
    ImDrawList& d = *ImGui::GetWindowDrawList();
    const ImVec2 a = v2(r.rect.x, r.rect.y), b = v2(r.rect.right(), r.rect.bottom());
    // Only the standard fill changes under the pointer; a button given a fill of its own keeps it.
    const Rgba shown_fill = r.hovered && fill == p[kControlBg] ? p[kControlHoverBg] : fill;
    d.AddRectFilled(a, b, u32(shown_fill), 3);
    if (border.a != 0) d.AddRect(a, b, u32(r.hovered ? p[kBorderHover] : border), 3, 0, 1);
    const float cy = r.rect.y + r.rect.h / 2;
    // The icon is 14 wide and centred 15 from the left edge, so it covers 8 to 22 and leaves 6
    // before the label.
    paint_icon(d, Rect{r.rect.x + 15 - 7, cy - 7, 14, 14}, kind, content);
    paint_aligned_text(d, TextAlign::Start, TextAlign::Center, label, kBody, r.rect.x + 28, cy, FLT_MAX,
                       content);
  }
  return r;
}

// The label and the detail make up the ID, so rows alike in both must be drawn in separate ID
// scopes.
Response list_row(const Palette& p, bool current, std::string_view label,
                  std::string_view detail) {
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const bool clicked = ImGui::InvisibleButton(
      std::string(label).append("##row").append(detail).c_str(), v2(w, 26));
  Response r = item_response(clicked);
  if (ImGui::IsItemVisible()) {
    ImDrawList& d = *ImGui::GetWindowDrawList();
    const Rect& q = r.rect;
    // The current row keeps its selected colour under the pointer too.
    if (current) {
      d.AddRectFilled(v2(q.x, q.y), v2(q.right(), q.bottom()), u32(p[kSelectedBg]));
    } else if (r.hovered) {
      d.AddRectFilled(v2(q.x, q.y), v2(q.right(), q.bottom()), u32(p[kControlBg]));
    }
    rule(d, v2(q.x, q.bottom() - 0.5f), v2(q.right(), q.bottom() - 0.5f), u32(p[kSeparator]));
    const float cy = q.y + q.h / 2;
    // The detail is painted first, uncut, because its left edge sets the label's room. In a row
    // 200 wide starting at 0, a detail of 40 begins at 150, and the label gets 150 - 10 - 12 =
    // 128.
    const Rect detail_rect = paint_aligned_text(d, TextAlign::End, TextAlign::Center, detail, kMono11,
                                                q.right() - 10, cy, FLT_MAX, p[kTextMuted]);
    const float left_of_detail = detail.empty() ? q.right() - 10 : detail_rect.x;
    const float gap = detail.empty() ? 0 : 12;
    paint_aligned_text(d, TextAlign::Start, TextAlign::Center, label, kBody, q.x + 10, cy,
                       std::max(left_of_detail - q.x - 10 - gap, 8.0f),
                       current ? p[kTextStrong] : p[kText]);
  }
  return r;
}

Response layout_colored_text(const Palette& p, std::string_view label, bool on) {
  // An owned copy, because control_state and the button need a terminated string, which a view
  // doesn't guarantee.
  const std::string text(label);
  // At rest the toggle shows whether it is on; hovered or held, the theme's
  // colours of that state.
  const ControlState state = control_state(text.c_str());
  const WidgetVisuals& v = visuals_of(current_theme_style(), state);
  const bool rest = state == ControlState::Inactive;
  ImGui::PushStyleColor(ImGuiCol_Text,
                        u32(!rest ? v.foreground.color : on ? p[kTextStrong] : p[kTextMuted]));
  // A toggle that is off gets a fully transparent fill, so what lies behind it shows through at
  // rest.
  ImGui::PushStyleColor(ImGuiCol_Button, on ? u32(p[kControlHoverBg]) : 0u);
  ImGui::PushStyleColor(ImGuiCol_Border,
                        u32(!rest ? v.border.color : on ? p[kBorderHover] : p[kBorder]));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  // Pushed before the button, since a width of 0 makes ImGui size the button from the label in the
  // current font.
  ImGui::PushFont(font_for(text_style("Button")));
  const bool clicked = ImGui::Button(text.c_str(), v2(0, 22));
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  return item_response(clicked);
}

Response caption_label(const Palette& p, std::string_view text) {
  text = atlas_text(text);
  ImGui::PushFont(font_for(kMono11));
  ImGui::PushStyleColor(ImGuiCol_Text, u32(p[kTextMuted]));
  // Unformatted, so percent signs in the text are shown as they are.
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  return item_response(false);
}

void name_tooltip(std::string_view text, std::string_view note) {
  std::string shown(atlas_text(text));
  // The note under the name, line by line as it was written.
  if (!note.empty())
    for (std::string_view line : note_lines(note)) shown += "\n" + std::string(atlas_text(line));
  // The text goes in as an argument, not as the format, so a percent sign in a name isn't read as
  // a conversion.
  ImGui::SetTooltip("%s", shown.c_str());
}

// Returns true only in the frame where a click moves the selection; clicking the current tab gives
// false. An index beyond the labels highlights no tab.
bool tab_bar(const Palette& p, const std::vector<std::string>& labels, std::size_t& selected) {
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImDrawList& d = *ImGui::GetWindowDrawList();
  const Rect bar{origin.x, origin.y, w, 28};
  d.AddRectFilled(v2(bar.x, bar.y), v2(bar.right(), bar.bottom()), u32(p[kBarBg]));
  rule(d, v2(bar.x, bar.bottom() - 0.5f), v2(bar.right(), bar.bottom() - 0.5f), u32(p[kBorder]));
  bool changed = false;
  float x = bar.x;
  ImGui::PushID("tab");
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Adds 12 of padding on each side of the label.
    const float tw = text_width(labels[i], kBody) + 24;
    ImGui::SetCursorScreenPos(v2(x, bar.y));
    // The index serves as ID, so two tabs may carry the same label.
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton("##tab", v2(tw, bar.h));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    Rgba color = hovered ? p[kText] : p[kTextMuted];
    if (i == selected) {
      d.AddRectFilled(v2(x, bar.y), v2(x + tw, bar.bottom()), u32(p[kPanelBg]));
      rule(d, v2(x, bar.bottom() - 1), v2(x + tw, bar.bottom() - 1), u32(p[kAccent]), 2);
      color = p[kTextStrong];
    }
    paint_aligned_text(d, TextAlign::Center, TextAlign::Center, labels[i], kBody, x + tw / 2,
                       bar.y + bar.h / 2, FLT_MAX, color);
    // The selection changes after this tab has been painted, so its highlight appears in the next
    // frame.
    if (clicked && i != selected) {
      selected = i;
      changed = true;
    }
    x += tw;
  }
  ImGui::PopID();
  // The tabs moved the cursor to absolute places. Going back to the origin and adding one Dummy as
  // large as the bar makes the next content start below it.
  ImGui::SetCursorScreenPos(v2(bar.x, bar.y));
  ImGui::Dummy(v2(w, bar.h));
  return changed;
}

void section_heading(const Palette& p, std::string_view text) {
  text = atlas_text(text);
  ImGui::Dummy(v2(0, 8));
  ImGui::PushFont(font_for(UiFamily::Semibold, 11.5f));
  ImGui::PushStyleColor(ImGuiCol_Text, u32(p[kTextMuted]));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // Read after the text, so the rule starts just under it and runs to the right edge of the
  // available width.
  const ImVec2 below = ImGui::GetCursorScreenPos();
  const float right = below.x + ImGui::GetContentRegionAvail().x;
  rule(*ImGui::GetWindowDrawList(), v2(below.x, below.y + 1), v2(right, below.y + 1),
                                      u32(p[kSeparator]));
  ImGui::Dummy(v2(0, 6));
}

// Call it directly before the widget: ImGui gives the keyboard to the next one submitted. The
// window takes the focus as well, so the keys go to it.
void focus_next_widget() {
  ImGui::SetWindowFocus();
  ImGui::SetKeyboardFocusHere();
}

// ImGui hides whatever follows "##" in a label. Here the selectable gets only the ID and the text
// is painted separately with that rule switched off, so "a##b" shows in full. The ID should itself
// begin with "##", or it would be painted under the text.
bool literal_selectable(std::string_view text, const char* id) {
  const ImVec2 size(ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x, 0);
  // As wide as the text for the menu's width, highlighted across it.
  const bool chosen =
      ImGui::Selectable(id, false, static_cast<int>(ImGuiSelectableFlags_SpanAvailWidth), size);
  // The item's rectangle, known only once it is submitted, is used to centre the text line
  // vertically.
  const ImVec2 at = ImGui::GetItemRectMin();
  const float h = ImGui::GetItemRectSize().y;
  ImGui::RenderText(ImVec2(at.x, at.y + (h - ImGui::GetTextLineHeight()) / 2), text.data(),
                    text.data() + text.size(), false);
  return chosen;
}

// The ID is hashed with the current ID stack, so this must be called in the same scope as the
// field, with the label it uses.
void focus_next_widget_once(const char* id) {
  // A field that has the keyboard already is left alone: asked again, the
  // toolkit would start its edit afresh.
  if (ImGui::GetActiveID() == ImGui::GetID(id)) return;
  focus_next_widget();
}

// Uses the same size formula as paint_logo, and the two must stay equal for the width to match
// what is painted. A height of 40 gives a font size of about 67.4.
float logo_text_width(float h) {
  return text_width("Control", UiFont{1.18f * h / 0.7f, UiFamily::SerifItalic});
}

// Here y is the baseline and the return value is the width from x to the end of the word, not a
// position. At a height of 40 the outlines and the gap take about 283.5, and the width of the text
// is added to that.
float paint_logo(const App& app, ImDrawList& painter, float x, float y, float h) {
  const float s = h / 128.8f;
  const Palette& p = *app.palette;
  ImGuiPainter meshes(painter, nullptr, nullptr, nullptr);
  // Letters without a mesh are skipped, but the width reserved for them is fixed, so the word
  // after them stays in place.
  for (const WordmarkLetter& letter : app.wordmark)
    if (letter.mesh)
      meshes.mesh(place_outline_mesh(*letter.mesh, letter.accent ? p[kAccent] : p[kTextStrong],
                                     x - 10.1f * s, y, s));
  const UiFont font{1.18f * h / 0.7f, UiFamily::SerifItalic};
  ImFont* f = font_of(font);
  // The baseline lies one ascent below the top of the laid-out line.
  const float ascent = f ? f->Ascent * font.size / f->FontSize : 0.8f * font.size;
  const float left = x + 858.9f * s + 0.42f * h;
  if (f) painter.AddText(f, font.size, v2(left, y - ascent), u32(p[kAccent]), "Control");
  return 858.9f * s + 0.42f * h + text_width("Control", font);
}

void top_bar_rule(const Palette& p, const Rect& bar) {
  rule(*ImGui::GetWindowDrawList(), v2(bar.x, bar.bottom() - 0.5f),
                                      v2(bar.right(), bar.bottom() - 0.5f), u32(p[kBorder]));
}

// Opens a group that end_centered_row must close. The row is centred for items one frame high: in
// a bar of 40, a frame height of 20 starts 10 below the top.
void begin_centered_row(const Rect& bar) {
  const float h = ImGui::GetFrameHeight();
  ImGui::SetCursorScreenPos(v2(bar.x, bar.y + (bar.h - h) / 2));
  ImGui::BeginGroup();
}

void end_centered_row() { ImGui::EndGroup(); }

}  // namespace tv
