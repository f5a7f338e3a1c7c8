#pragma once
// The keyboard commands: the Ctrl shortcuts, read in every frame, and the
// single keys of the review, read while a document is open and no text
// field has the focus. Every key is tested (and its presses consumed)
// before any effect runs.

#include <optional>

#include "control/ui/input.h"
#include "core/geom/point.h"

namespace tv {

struct App;

struct CtrlShortcuts {
  bool open = false;      // Ctrl+O
  bool export_ = false;   // Ctrl+E
  bool import = false;    // Ctrl+I
  bool reload = false;    // Ctrl+R
  bool close = false;     // Ctrl+W
  bool quit = false;      // Ctrl+Q
  bool copy_fix = false;  // Ctrl+Shift+C
};

CtrlShortcuts read_ctrl_shortcuts(FrameInput& input);
// Runs the matched shortcuts in table order; true when the window must
// close (Ctrl+Q).
bool run_ctrl_shortcuts(App& app, const CtrlShortcuts& keys);

struct SingleKeys {
  bool space = false, right = false, enter = false, left = false;
  bool x = false, c = false, n = false, p = false, a = false, g = false;
  bool slash = false, r = false, l = false;
  bool zero = false, plus = false, equals = false, minus = false;
  bool escape = false;
};

// Without Ctrl; Shift and Alt do not matter. "/", "0", "+", "=" and "-"
// also match by the text the press produced and by their keypad keys.
SingleKeys read_single_keys(FrameInput& input);
// The effects, in their fixed order; L drops the others.
void apply_single_keys(App& app, const SingleKeys& keys, FrameInput& input);
// Removes the presses of Escape; true when there was one.
bool take_escape(FrameInput& input);
// Moves what follows the first press of N or "/" (the keys that open a
// field) into `held`, so that it reaches the field and not the review.
void hold_input_after_field_key(FrameInput& input);
// Moves every key press, release and typed text into `held`.
void hold_typing(FrameInput& input);
// Whether a text field has been asked to take the keyboard and may not have
// it yet: from the request on, no press is a review key.
bool field_requested(const App& app);

inline constexpr float kZoomStep = 1.5f;
inline constexpr float kZoomMin = 1.0f;
inline constexpr float kZoomMax = 40.0f;
// Sets the zoom within its range; at 1.0001 or less it is no zoom and the
// pan centre goes.
void set_zoom(App& app, float zoom);

}  // namespace tv
