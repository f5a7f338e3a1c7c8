#pragma once
// What the application state needs of the window toolkit, as two small
// interfaces: the creation context that app_new uses once, and the frame
// context of each frame's housekeeping. The window fills both; tests use fakes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/app/dialogs.h"

namespace tv {

struct Palette;      // the colours of a theme, defined by the interface
struct OutlineMesh;  // a filled outline, defined by the canvas

// One letter of the word-mark: drawn in the accent colour when `accent`.
struct WordmarkLetter {
  bool accent = false;
  std::shared_ptr<const OutlineMesh> mesh;
};

class AppContext {
 public:
  virtual ~AppContext() = default;
  virtual void install_ui_fonts() = 0;
  virtual void apply_theme(bool light) = 0;
  virtual std::shared_ptr<const Palette> theme_palette(bool light) = 0;
  // The eight letters of the word-mark, filled at tolerance 0.3.
  virtual std::vector<WordmarkLetter> build_wordmark() = 0;
  // The dialogs the application keeps for its life.
  virtual std::unique_ptr<Dialogs> make_dialogs() = 0;
};

class FrameContext {
 public:
  virtual ~FrameContext() = default;
  // The toolkit's input time of this frame, in seconds.
  virtual double input_time() = 0;
  // Paths of the files dropped on the window in this frame.
  virtual std::vector<std::string> dropped_files() = 0;
  virtual void request_repaint() = 0;
  virtual void request_repaint_after(double seconds) = 0;
  // A monotonic clock in nanoseconds, for the per-frame work budget.
  virtual std::int64_t monotonic_ns() = 0;
};

}  // namespace tv
