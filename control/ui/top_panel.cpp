/*
 * Draws the top bar from both ends: brand, menus and document tab from the left, then the new-pass
 * button, passes and modes from the right in the width that remains. draw_document_tabs is the
 * entry and calls draw_pass_switcher last, once it knows where the tab ends. BarRow keeps the next
 * free x on each side, so the order of the take calls is the layout. Clicks on the tab and the
 * switcher do not change the application here; they set fields of TopBarRequests.
 */
#include "control/ui/top_panel.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "control/app/app.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/source/path_text.h"
#include "control/ui/draw.h"
#include "control/ui/menus.h"
#include "control/ui/theme.h"
#include "control/ui/widgets.h"
#include "core/base/utf8.h"

namespace tv {

namespace {


// Used both to measure the tab and to paint its label, so the tab fits its text.
const UiFont kTabFont{12.5f, UiFamily::Proportional};
constexpr float kLogoHeight = 15;
constexpr float kWordmarkWidth = 106.327f;

// Items placed one after the other along the bar, each centred vertically,
// from the left edge rightwards or from the right edge leftwards.
struct BarRow {
  // The two ends move independently and nothing here stops them from crossing; callers choose the
  // widths.
  Rect bar;
  float spacing = 2;
  float left = 0;   // next free x from the left
  float right = 0;  // next free x from the right

  explicit BarRow(const Rect& r) : bar(r), left(r.x), right(r.right()) {}
  // Each item also uses up the spacing after it. A call with height 0 whose result is dropped
  // serves as a gap: take_left(26, 0) moves on by 28.
  Rect take_left(float w, float h) {
    const Rect r{left, bar.y + (bar.h - h) / 2, w, h};
    left += w + spacing;
    return r;
  }
  // From right = 990, an item 26 wide spans 964 to 990 and leaves right at 962.
  Rect take_right(float w, float h) {
    const Rect r{right - w, bar.y + (bar.h - h) / 2, w, h};
    right = r.x - spacing;
    return r;
  }
};

void vertical_rule(const Palette& p, float x, float y0, float y1) {
  // The half pixel puts a line of width 1 on the middle of a pixel column, so it is not smeared
  // over two.
  rule(*ImGui::GetWindowDrawList(), v2(x + 0.5f, y0), v2(x + 0.5f, y1), u32(p[kBorderStrong]));
}

void tooltip(std::string_view text) {
  // The text is passed as an argument with its length: a string_view need not end in a zero byte,
  // and a percent sign in a file name must not be read as a format.
  ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// A text button of the pass switcher: strong text on a filled ground when
// on, plain text on none otherwise, no stroke.
float switch_button_width(std::string_view label) {
  // Must use the font and padding that switch_button draws with. A label 60 wide with a padding of
  // 8 gives 76.
  return text_width(label, text_style("Button")) + 2 * ImGui::GetStyle().FramePadding.x;
}

bool switch_button(const Palette& p, std::string_view id, std::string_view label, bool on,
                   const Rect& r, std::string_view hover) {
  ImGui::SetCursorScreenPos(v2(r.x, r.y));
  // ImGui shows only what stands before "##" but hashes the whole string, so control_state must
  // get the same string as Button.
  const std::string text = std::string(label) + "##" + std::string(id);
  const ControlState state = control_state(text.c_str());
  const Rgba rest = on ? p[kTextStrong] : p[kText];
  const Rgba color =
      state == ControlState::Inactive ? rest : visuals_of(current_theme_style(), state).foreground.color;
  ImGui::PushStyleColor(ImGuiCol_Text, u32(color));
  // Colour 0 is fully transparent, so a button that is off has no ground at rest; the style's
  // hover and pressed fills still apply.
  ImGui::PushStyleColor(ImGuiCol_Button, on ? u32(p[kControlHoverBg]) : 0u);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushFont(font_for(text_style("Button")));
  const bool clicked = ImGui::Button(text.c_str(), v2(r.w, r.h));
  ImGui::PopFont();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(2);
  if (!hover.empty() && ImGui::IsItemHovered()) tooltip(hover);
  return clicked;
}

std::string display(const std::filesystem::path& p) {
  return lossy_utf8(p.native());
}

}  // namespace

std::vector<std::string> collect_file_names(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> names;
  for (const std::filesystem::path& p : paths) {
    // Empty names are left out, so the joined tab label has no stray comma.
    std::string name = file_name(p);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

// Leaves 420 of the width to the rest of the bar, within limits: 1000 gives 300, 600 gives 180,
// and 500 gives the minimum of 140.
float tab_label_room(float available) { return std::min(300.0f, std::max(available - 420, 140.0f)); }

std::string shorten_tab_label(std::string_view label, float max_w,
                              const std::function<float(std::string_view)>& width) {
  // The kept part as code points, so that a cut never splits a character.
  std::vector<std::size_t> ends;  // byte end of each character
  for (std::size_t i = 0; i < label.size();) {
    next_utf8(label, i);
    ends.push_back(i);
  }
  std::size_t kept = ends.size();
  std::string shown(label);
  // The 44 is the tab's room around the text, the same as in draw_document_tabs. With characters
  // and "…" 10 wide each and max_w = 104, "abcdefgh" is cut to "abcde…", as 60 + 44 just fits.
  // Cutting stops at three characters, even if the result is still too wide.
  while (kept >= 4 && width(shown) + 44 > max_w) {
    --kept;
    std::string_view part = label.substr(0, kept == 0 ? 0 : ends[kept - 1]);
    // Trailing white space goes first, so the dots follow a visible character. The cut is taken
    // from the full label each time, so dots never pile up.
    shown = std::string(trim_white_space_end(part)) + "…";
  }
  return shown;
}

std::string pass_label(const Pass& pass, std::size_t index, bool en) {
  std::string out = std::string(tr(en, "Passe", "Pass")) + " " + std::to_string(index + 1) + " · ";
  // A pass without a list covers everything, unlike one with an empty list, which reads "0 to
  // review". The index counts from 0 and the label from 1.
  if (!pass.list) return out + std::string(tr(en, "tout", "all"));
  return out + format_thousands(pass.list->size(), en) + " " +
         std::string(tr(en, "à revoir", "to review"));
}

void draw_pass_switcher(App& app, TopBarRequests& requests, const Rect& area) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  BarRow row(area);
  row.right -= 10;

  // New pass.
  {
    const Rect r = row.take_right(26, 24);
    ImGui::SetCursorScreenPos(v2(r.x, r.y));
    const bool clicked = ImGui::InvisibleButton("##new-pass", v2(r.w, r.h));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList& d = *ImGui::GetWindowDrawList();
    if (hovered) d.AddRectFilled(v2(r.x, r.y), v2(r.right(), r.bottom()), u32(p[kControlHoverBg]), 3);
    const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    paint_tool_icon(d, Rect{cx - 6, cy - 6, 12, 12}, ToolIcon::Plus,
                    hovered ? p[kTextStrong] : p[kTextMuted]);
    if (hovered)
      tooltip(tr(en, "Nouvelle passe avec les glyphes à corriger", "New pass with the glyphs to fix"));
    // Only noted here, as with the other clicks below.
    if (clicked) requests.tab_new_pass = true;
  }
  row.right -= 4;

  // The passes, the last one next to the new-pass button.
  const std::vector<Pass>& passes = app.review.passes;
  // Counts down because items are placed from the right; testing before the decrement keeps the
  // unsigned k from wrapping, also with no passes.
  for (std::size_t k = passes.size(); k-- > 0;) {
    const std::string label = pass_label(passes[k], k, en);
    const Rect r = row.take_right(switch_button_width(label), 24);
    if (switch_button(p, "pass" + std::to_string(k), label, k == app.review.current, r, {}))
      requests.pass_chosen = k;
  }

  row.right -= 10;
  vertical_rule(p, row.right, area.y + 16, area.bottom() - 16);
  // The rule is not placed by take_right, so its width of 1 and the spacing are taken off by hand,
  // with a gap of 10.
  row.right -= 1 + row.spacing + 10;

  // The modes: Glyphs stands left of Joins.
  struct Mode {
    bool joins;
    std::string_view label, hover;
  };
  // Listed rightmost first, in the order of placing.
  const Mode modes[] = {
      {true, tr(en, "Liaisons", "Joins"),
       tr(en, "Relire les liaisons des lettres, deux à deux (L)",
          "Review how letters join, two by two (L)")},
      {false, tr(en, "Glyphes", "Glyphs"),
       tr(en, "Relire les glyphes un à un (L)", "Review the glyphs one by one (L)")},
  };
  for (const Mode& m : modes) {
    const Rect r = row.take_right(switch_button_width(m.label), 24);
    const bool active = app.joins_mode == m.joins;
    // switch_button stands first in the condition because it also draws; with !active in front,
    // the current mode's button would not appear.
    if (switch_button(p, m.joins ? "mode-joins" : "mode-glyphs", m.label, active, r, m.hover) &&
        !active)
      requests.tab_mode = m.joins;
  }
}

void draw_document_tabs(App& app, TopBarRequests& requests, const Rect& bar) {
  const Palette& p = *app.palette;
  const bool en = app.lang;
  ImDrawList& d = *ImGui::GetWindowDrawList();
  BarRow row(bar);
  row.take_left(26, 0);

  // The brand.
  {
    const Rect r = row.take_left(logo_text_width(kLogoHeight) + kWordmarkWidth + 10, bar.h);
    // 7.5 is half of kLogoHeight and has to follow it.
    paint_logo(app, d, r.x, r.y + r.h / 2 + 7.5f, kLogoHeight);
  }
  row.take_left(16, 0);
  vertical_rule(p, row.left, bar.y + 14, bar.bottom() - 14);
  row.take_left(1, 0);
  row.take_left(26, 0);

  // The menus.
  {
    const Rect r = row.take_left(menu_area_width(en), bar.h);
    ImGui::SetCursorScreenPos(v2(r.x, r.y));
    draw_menu_bar(app, requests, r.w, r.h);
  }
  row.take_left(20, 0);
  // Without a font the bar ends after the menus: no tab, no passes, no modes.
  if (!app.source) return;

  // The document's tab.
  {
    std::string label;
    for (const std::string& name : collect_file_names(app.source->paths)) {
      if (!label.empty()) label += ", ";
      // Several files share one tab, their names joined by commas.
      label += isolate_direction(name);  // a Hebrew or Arabic file name as it reads
    }
    const float room = tab_label_room(bar.right() - row.left);
    // Cut as drawn, so that no start of a name is shaped on its own.
    const std::string shown = shorten_tab_label(
        atlas_text(label), room, [](std::string_view s) { return shown_text_width(s, kTabFont); });
    // The 44 is 14 before the text and 30 after it, where the cross spans from 25 to 7 before the
    // right edge.
    const Rect r = row.take_left(shown_text_width(shown, kTabFont) + 44, bar.h);
    ImGui::SetCursorScreenPos(v2(r.x, r.y));
    // A Dummy takes up the tab's area for the hover test without claiming clicks. Its state is
    // read at once, because the close button then becomes the last item.
    ImGui::Dummy(v2(r.w, r.h));
    const bool tab_hovered = ImGui::IsItemHovered();
    d.AddRectFilled(v2(r.x, r.y), v2(r.right(), r.bottom()), u32(p[kBarBg]));
    rule(d, v2(r.x, r.y + 1), v2(r.right(), r.y + 1), u32(p[kAccent]), 2);
    rule(d, v2(r.x + 0.5f, r.y), v2(r.x + 0.5f, r.bottom()), u32(p[kBorder]));
    rule(d, v2(r.right() - 0.5f, r.y), v2(r.right() - 0.5f, r.bottom()), u32(p[kBorder]));
    const float cy = r.y + r.h / 2;
    paint_aligned_shown(d, TextAlign::Start, TextAlign::Center, shown, kTabFont, r.x + 14, cy,
                        FLT_MAX, p[kTextStrong]);

    const Rect close{r.right() - 16 - 9, cy - 9, 18, 18};
    ImGui::SetCursorScreenPos(v2(close.x, close.y));
    const bool clicked = ImGui::InvisibleButton("doc-close", v2(close.w, close.h));
    const bool close_hovered = ImGui::IsItemHovered();
    paint_tool_icon(d, Rect{close.x + 3, close.y + 3, 12, 12}, ToolIcon::Close,
                    close_hovered ? p[kTextStrong] : p[kTextMuted]);
    // Tested before the tab, since the cross lies inside it and both can be hovered.
    if (close_hovered) {
      tooltip(tr(en, "Fermer la fonte", "Close the font"));
    } else if (tab_hovered) {
      std::string paths;
      for (const std::filesystem::path& path : app.source->paths) {
        if (!paths.empty()) paths += '\n';
        paths += display(path);
      }
      tooltip(paths);
    }
    if (clicked) requests.tab_close = true;
  }

  // The width is held at 0 or more for a window too narrow for the tab.
  const Rect rest{row.left, bar.y, std::max(bar.right() - row.left, 0.0f), bar.h};
  draw_pass_switcher(app, requests, rest);
}

}  // namespace tv
