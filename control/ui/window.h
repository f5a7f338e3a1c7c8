#pragma once
// The window shell: SDL2 with an OpenGL 3 core context (none in a
// screenshot run, whose picture is drawn on the CPU), Dear ImGui, and the
// frame loop that drives the application state. run_window and
// desktop_dialogs are the program entry's window seam.

#include <string>

#include "control/ui/input.h"

union SDL_Event;

namespace tv {

inline constexpr const char* kWindowTitle = "Tarvenel Control";
inline constexpr const char* kAppId = "tarvenel-control";
inline constexpr int kMinWindowWidth = 980;
inline constexpr int kMinWindowHeight = 640;
inline constexpr int kMultisamples = 4;

// A key or text event of the toolkit as the application reads it; false
// for every other event. A text event right after a key press is also
// noted as the text that press produced.
bool append_input_event(const SDL_Event& event, FrameInput& input);

// Splits the frame's input between the toolkit (now) and the next frame:
// a key released in the frame it was pressed in is released one frame
// later, or the toolkit's key state would never show it pressed.
FrameInput defer_quick_releases(FrameInput& input);

}  // namespace tv
