/*
 * Translates the key presses of a frame into flags and then into changes of the application. The
 * read functions remove the presses they recognise from the input and fill a plain struct; the run
 * and apply functions act on that struct, so a press is gone from the input before its effect
 * starts. A second group of functions moves events into `held` when they belong to a text field
 * that is not ready for them. hold_input_after_field_key looks for the press of N or "/" itself,
 * so it has to run before read_single_keys takes that press out.
 */
#include "control/ui/keys.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <initializer_list>

#include "control/app/app.h"
#include "control/app/documents.h"
#include "control/app/export.h"
#include "control/app/entries.h"
#include "control/app/import.h"
#include "control/app/moves.h"

namespace tv {

namespace {

// Removes every press that `matches` accepts; true when there was one.
template <class Match>
bool take(FrameInput& input, Match matches) {
  // The size before and after tells whether something was removed, so repeated presses within one
  // frame count as one. The releases and typed text of the same key stay in the input.
  const auto before = input.events.size();
  std::erase_if(input.events, [&](const InputEvent& e) {
    return e.kind == InputKind::KeyDown && matches(e);
  });
  return input.events.size() != before;
}

// `shift` works in one direction: true demands Shift, false ignores it, so Ctrl+Shift+O counts as
// Ctrl+O. Alt is not looked at.
bool ctrl_key(const InputEvent& e, int key, bool shift) {
  return e.mods.ctrl && e.key == key && (!shift || e.mods.shift);
}

// The key code is tried first, then the text the press produced. On a French layout "/" is typed
// with Shift and the colon key: the code does not match SDLK_SLASH but the text does. Ctrl rules
// out both ways, which leaves those presses to the Ctrl shortcuts.
bool plain_key(const InputEvent& e, std::initializer_list<int> keys, const char* text = nullptr) {
  if (e.mods.ctrl) return false;
  if (std::find(keys.begin(), keys.end(), e.key) != keys.end()) return true;
  return text && e.text == text;
}

}  // namespace

CtrlShortcuts read_ctrl_shortcuts(FrameInput& input) {
  CtrlShortcuts k;
  k.open = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_o, false); });
  k.export_ = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_e, false); });
  k.import = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_i, false); });
  k.reload = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_r, false); });
  k.close = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_w, false); });
  k.quit = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_q, false); });
  k.copy_fix = take(input, [](const InputEvent& e) { return ctrl_key(e, SDLK_c, true); });
  return k;
}

// Quitting is reported and not carried out here, so shortcuts pressed in the same frame have run
// by the time the caller learns of it.
bool run_ctrl_shortcuts(App& app, const CtrlShortcuts& k) {
  if (k.open) open_font_dialog(app);
  if (k.export_) export_review(app);
  if (k.import) import_review_dialog(app);
  if (k.reload) reload_font(app);
  if (k.close) close_document(app);
  if (k.copy_fix) copy_fix_list(app);
  return k.quit;
}

SingleKeys read_single_keys(FrameInput& input) {
  SingleKeys k;
  // The inner lambda refers to `keys` by reference; that holds because take() finishes within this
  // call, while the caller's list still exists.
  auto key = [&](std::initializer_list<int> keys, const char* text = nullptr) {
    return take(input, [&](const InputEvent& e) { return plain_key(e, keys, text); });
  };
  k.space = key({SDLK_SPACE});
  k.right = key({SDLK_RIGHT});
  k.enter = key({SDLK_RETURN, SDLK_KP_ENTER});
  k.left = key({SDLK_LEFT});
  k.x = key({SDLK_x});
  k.c = key({SDLK_c});
  k.n = key({SDLK_n});
  k.p = key({SDLK_p});
  k.a = key({SDLK_a});
  k.g = key({SDLK_g});
  k.slash = key({SDLK_SLASH, SDLK_KP_DIVIDE}, "/");
  k.r = key({SDLK_r});
  k.l = key({SDLK_l});
  k.zero = key({SDLK_0, SDLK_KP_0}, "0");
  // Must come before "=": on a US layout "+" is the equals key with Shift, which matches here by
  // its text and is gone when the next line looks for that key code.
  k.plus = key({SDLK_PLUS, SDLK_KP_PLUS}, "+");
  k.equals = key({SDLK_EQUALS, SDLK_KP_EQUALS}, "=");
  k.minus = key({SDLK_MINUS, SDLK_KP_MINUS}, "-");
  k.escape = key({SDLK_ESCAPE});
  return k;
}

bool take_escape(FrameInput& input) {
  return take(input, [](const InputEvent& e) { return plain_key(e, {SDLK_ESCAPE}); });
}

// With the events N down, text "n", A down, text "a", the first two stay and the last two go to
// `held`. Without this, the A would be read as a review key although it was meant for the field.
void hold_input_after_field_key(FrameInput& input) {
  auto& events = input.events;
  const auto opens_field = [](const InputEvent& e) {
    return e.kind == InputKind::KeyDown && plain_key(e, {SDLK_n, SDLK_SLASH, SDLK_KP_DIVIDE}, "/");
  };
  auto it = std::find_if(events.begin(), events.end(), opens_field);
  if (it == events.end()) return;
  ++it;
  // The key's own character stays, to be taken out with the key.
  if (it != events.end() && it->kind == InputKind::Text &&
      (it->text == "/" || it->text == "n" || it->text == "N"))
    ++it;
  // Appended behind what is held already, which keeps the typing order. The moved events leave
  // empty shells in `events`, so the erase below has to follow.
  input.held.insert(input.held.end(), std::make_move_iterator(it),
                    std::make_move_iterator(events.end()));
  events.erase(it, events.end());
}

// Pointer events stay in the frame. Both groups keep their order, as the events are dealt out in
// one pass.
void hold_typing(FrameInput& input) {
  std::vector<InputEvent> kept;
  for (InputEvent& e : input.events) {
    const bool typing =
        e.kind == InputKind::KeyDown || e.kind == InputKind::KeyUp || e.kind == InputKind::Text;
    (typing ? input.held : kept).push_back(std::move(e));
  }
  input.events = std::move(kept);
}

bool field_requested(const App& app) {
  return app.focus_note || app.focus_goto || app.focus_mark_note;
}

// The test is written as "not greater" so that a zoom that is not a number, which passes through
// the clamp, also ends as 1. From 1, nine steps of 1.5 give about 38.4 and the tenth is cut to 40.
void set_zoom(App& app, float zoom) {
  app.zoom = std::clamp(zoom, kZoomMin, kZoomMax);
  if (!(app.zoom > 1.0001f)) {
    app.zoom = 1.0f;
    app.pan_center.reset();
  }
}

// The order decides what happens when several keys arrive in one frame: R and then Escape leaves
// the mark mode off, and 0 with + ends at 1.5. The movement keys come before the note, so the test
// for something shown sees the state after the move.
void apply_single_keys(App& app, const SingleKeys& k, FrameInput& input) {
  if (k.r) {
    app.mark_mode = !app.mark_mode;
    app.selected_mark.reset();
  }
  // R has already taken effect here; the keys tested below are dropped, since they were meant for
  // the mode being left.
  if (k.l) {
    switch_mode(app, !app.joins_mode);
    return;
  }
  if (k.escape) {
    app.mark_mode = false;
    app.selected_mark.reset();
  }
  if (k.zero) {
    app.zoom = 1.0f;
    app.pan_center.reset();
  }
  if (k.plus || k.equals) set_zoom(app, app.zoom * kZoomStep);
  if (k.minus) set_zoom(app, app.zoom / kZoomStep);
  if (k.n || k.slash) {
    // The field that takes the focus must not receive the key's character.
    std::erase_if(input.events, [](const InputEvent& e) {
      return e.kind == InputKind::Text && (e.text == "/" || e.text == "N" || e.text == "n");
    });
  }
  // One call whatever the number of these keys, so Space and Enter in the same frame approve once.
  // X and C are joined in the same way: two separate toggles would cancel out.
  if (k.space || k.right || k.enter) approve_and_next(app);
  if (k.left) go_back(app);
  if (k.x || k.c) toggle_fix(app);
  if (k.n && !nothing_shown(app)) app.focus_note = true;
  if (k.p) app.settings.points = !app.settings.points;
  if (k.a && app.compare_source) app.show_before = !app.show_before;
  if (k.g && app.compare_source) app.settings.ghost = !app.settings.ghost;
  // Each opening of the go-to box starts a new search.
  if (k.slash) {
    app.goto_text.clear();
    app.focus_goto = true;
  }
}

}  // namespace tv
