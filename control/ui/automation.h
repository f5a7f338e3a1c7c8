#pragma once
// The start-up automation: a script of keys replayed into the window's
// input, an optional export after it, and the screenshot run that writes
// the window's image once the view is complete and then closes it.

#include <optional>
#include <string>
#include <string_view>

#include "control/ui/input.h"

namespace tv {

struct App;
class UiFrame;

inline constexpr unsigned kScriptFirstFrame = 20;
inline constexpr unsigned kScriptEvery = 4;
inline constexpr unsigned kScreenshotFrame = 40;

// The toolkit's raw-input hook, run before each frame.
void filter_raw_input(App& app, FrameInput& input);
// One entry every fourth frame from the 20th while a document is open,
// then the pending export once.
void play_automation_script(App& app, FrameInput& input);
// Carries out one script entry. Besides keys, marks, zoom and text, a
// script can point: "hover:X;Y" moves the pointer there, "click:X;Y" also
// presses and releases the primary button (X and Y in points).
void run_script_entry(App& app, std::string_view entry, FrameInput& input);

// The key of a script entry that is a key name: the six names, or a
// single letter, digit or punctuation character (taken in upper case);
// none for anything else.
std::optional<int> script_key(std::string_view entry);

// A decimal number as the script writes them; none when the text is not
// one whole number.
std::optional<double> parse_decimal(std::string_view text);

// Whether the view shows anything made with the built context font: the
// join pairs (composed and measured with it), the Font page (which says
// how the build went) or the context line under the cells.
bool view_shows_context_font(const App& app);
// A screenshot run opens its source without starting the build (the
// compiler's start alone costs more than the rest of the run): the build
// starts, once, when the view first shows its font. Run at the start of
// each frame and before the screenshot step decides.
void start_context_build_when_shown(App& app);

// Without a document, always: a script has nothing to act on then. With
// one, the script and its export have run, a background build that was
// started is over (one never started shows nothing) and, in joins mode,
// every pair is measured at every shown master.
bool view_complete(const App& app);
// What the view still waits for, in the run's words; empty when complete.
std::string view_incomplete_reason(const App& app);

// How long a screenshot run waits for its view before it takes the picture
// anyway and ends with a failure.
inline constexpr double kScreenshotWaitLimit = 60.0;

// The screenshot step, at the end of every frame.
void save_screenshot(App& app, UiFrame& frame);

}  // namespace tv
