#pragma once
// The per-frame update: housekeeping, keys, the top panel and what it
// asked for, theme and language changes, the bars and panels, the
// screenshot step and the window size, in that order.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/app/context.h"
#include "control/ui/input.h"
#include "control/ui/png.h"

namespace tv {

struct App;

// What one frame of the window offers the update.
class UiFrame : public FrameContext {
 public:
  // The frame's keyboard input, the script's keys included; what the
  // update leaves in it reaches the toolkit's widgets.
  virtual FrameInput& input() = 0;
  // Whether a text field had the keyboard focus at the end of last frame.
  virtual bool text_field_focused() = 0;
  // Hands the remaining input to the toolkit and starts its frame; the
  // panels are drawn after this.
  virtual void begin_panels() = 0;
  virtual void request_close() = 0;
  virtual void open_url(const std::string& url) = 0;
  virtual void request_screenshot() = 0;
  // The image asked for, once it has been taken (a frame or more later).
  virtual std::optional<RgbaImage> take_screenshot() = 0;
  // The size of the drawing area, in points.
  virtual std::pair<float, float> window_size() = 0;
  // The run must end with this message and a failure status.
  virtual void fail_run(std::string message) = 0;
};

// What the top panel's menus and tabs ask the frame to do; carried out in
// the order of the members.
struct TopBarRequests {
  std::optional<bool> mode;  // true: joins
  bool open_font = false;
  bool open_ufo_folder = false;
  std::optional<std::vector<std::string>> open_recent;
  bool reload = false;
  bool previous_version = false;
  bool stop_comparing = false;
  bool export_ = false;
  bool import = false;
  bool copy_fix_list = false;
  bool close = false;
  bool quit = false;
  bool approve = false;
  bool to_fix = false;
  bool write_note = false;
  bool previous = false;
  bool new_pass = false;
  bool delete_pass = false;
  bool clear_pass = false;
  std::optional<bool> theme;     // true: light
  std::optional<bool> language;  // true: English
  std::optional<std::size_t> style_shown;
  bool help_page = false;
  std::optional<bool> tab_mode;
  std::optional<std::size_t> pass_chosen;
  bool tab_new_pass = false;
  bool tab_close = false;
};

inline constexpr const char* kHelpSite = "https://tarvenel.org/control/";

void carry_out_requests(App& app, const TopBarRequests& requests, UiFrame& frame);

// The theme and the language, with the settings saved.
void change_theme(App& app, bool light);
void change_language(App& app, bool english);

// Gives the interface atlas every character of the document's names and the
// review's notes, so that the next frame can draw them.
void note_shown_characters(App& app);

// Stores the drawing area's size in the settings when it moved by more
// than one point, except in a screenshot run.
void remember_window_size(App& app, float width, float height);

void update_frame(App& app, UiFrame& frame);
// The exit callback: the review is saved when it changed; the settings
// too, except in a screenshot run.
void on_window_close(App& app);

// The bottom panel of key hints and the status line.
void draw_status_bar(App& app);

}  // namespace tv
