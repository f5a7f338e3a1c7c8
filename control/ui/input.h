#pragma once
// The keyboard input of one frame, as the application reads it before the
// toolkit's widgets do: key presses it takes are removed, so no widget of
// the frame sees them. Keys are the toolkit's key codes (SDL_Keycode).

#include <string>
#include <vector>

namespace tv {

// Pointer events come only from the start-up script; the window's own
// pointer goes to the toolkit directly.
enum class InputKind { KeyDown, KeyUp, Text, PointerMove, PointerDown, PointerUp };

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
};

struct InputEvent {
  InputKind kind = InputKind::KeyDown;
  int key = 0;       // the layout's key code
  int scancode = 0;  // the physical key; 0 for scripted keys
  Modifiers mods;
  // Text: what was typed. KeyDown: the text this press produced, so that
  // "/" or "0" on a layout that needs Shift for them still match.
  std::string text;
  float x = 0, y = 0;  // pointer events: the position in points
};

inline InputEvent pointer_event(InputKind kind, float x, float y) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  return e;
}

struct FrameInput {
  std::vector<InputEvent> events;
  // Kept for the next frame, ahead of what arrives then: what follows a
  // key that opens a field is typed into that field, which takes the
  // keyboard only once it is drawn.
  std::vector<InputEvent> held;
};

inline InputEvent key_down(int key, Modifiers mods = {}, std::string produced = {}) {
  InputEvent e;
  e.kind = InputKind::KeyDown;
  e.key = key;
  e.mods = mods;
  e.text = std::move(produced);
  return e;
}
inline InputEvent key_up(int key, Modifiers mods = {}) {
  InputEvent e;
  e.kind = InputKind::KeyUp;
  e.key = key;
  e.mods = mods;
  return e;
}
inline InputEvent text_input(std::string text) {
  InputEvent e;
  e.kind = InputKind::Text;
  e.text = std::move(text);
  return e;
}

}  // namespace tv
