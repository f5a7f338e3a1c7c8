#pragma once
// The toolkit's look for a theme, built from the same palette as the
// application's own painting, so that both always agree.

#include <string_view>
#include <vector>

#include "control/ui/fonts.h"
#include "control/ui/palette.h"

namespace tv {

struct Stroke {
  float width = 1.0f;
  Rgba color;
  bool operator==(const Stroke&) const = default;
};

struct Shadow {
  float offset_x = 0, offset_y = 0, blur = 0, spread = 0;
  Rgba color;
  bool operator==(const Shadow&) const = default;
};

// The look of controls in one interaction state.
struct WidgetVisuals {
  Rgba fill;         // check boxes, radio buttons, slider rails
  Rgba button_fill;  // buttons, combo boxes, menu buttons
  Stroke border;
  Stroke foreground;  // also the text and marks of the control
  float rounding = 3.0f;
  float expansion = 0.0f;
  bool operator==(const WidgetVisuals&) const = default;
};

struct TextStyle {
  std::string_view name;
  UiFont font;
};

struct ThemeStyle {
  bool light = false;
  Rgba text;
  Rgba panel_fill, window_fill;
  Stroke window_stroke;
  float window_rounding = 4.0f, menu_rounding = 3.0f;
  Shadow window_shadow, popup_shadow;
  Rgba extreme_bg, code_bg, faint_bg, hyperlink, selection_bg;
  Stroke selection_stroke;
  bool slider_trailing_fill = true;
  float handle_aspect = 0.5f;
  WidgetVisuals noninteractive, inactive, hovered, active, open;
  float item_spacing_x = 6, item_spacing_y = 4;
  float button_padding_x = 8, button_padding_y = 3;
  float interact_height = 22;
  float menu_margin = 4;
  float slider_width = 120, combo_width = 90;
  std::vector<TextStyle> text_styles;  // Small, Body, Button, Heading, Monospace
};

// The look of a theme, as data.
ThemeStyle theme_style(bool light);

// Sets the look of the current toolkit context; the style stays until the
// next call, and applying the same theme again gives the same style.
void apply_theme(bool light);

// The style last applied (dark before any call).
const ThemeStyle& current_theme_style();

// The interaction state of a toolkit control, as the toolkit last saw it:
// hovered at the end of the previous frame, or held (pressed, dragged,
// being edited) now.
enum class ControlState { Inactive, Hovered, Active };
// `label` as the control is given it, in the current id scope.
ControlState control_state(const char* label);
const WidgetVisuals& visuals_of(const ThemeStyle& style, ControlState state);

// The toolkit paints a control's border and text in one colour whatever its
// state. While it lives, the control of `label` (in the current id scope)
// is painted with the border and foreground of its state in the applied
// theme. Make it just before the control; end it before what the control
// opens (a combo box's list).
class StateColors {
 public:
  explicit StateColors(const char* label);
  ~StateColors();
  StateColors(const StateColors&) = delete;
  StateColors& operator=(const StateColors&) = delete;

 private:
  int pushed_ = 0;
};
// The font of a text style by name ("Small", "Body", "Button", "Heading",
// "Monospace"); Body for an unknown name.
UiFont text_style(std::string_view name);

}  // namespace tv
