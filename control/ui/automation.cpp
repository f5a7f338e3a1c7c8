#include "control/ui/automation.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/export.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/source/context.h"
#include "control/ui/frame.h"
#include "control/ui/keys.h"
#include "control/view/canvas.h"
#include "control/view/outline_mesh.h"
#include "control/ui/cell_geometry.h"
#include "control/ui/png.h"

namespace tv {

namespace {

bool starts_with(std::string_view text, std::string_view prefix, std::string_view* rest) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  *rest = text.substr(prefix.size());
  return true;
}

void press(FrameInput& input, int key) {
  input.events.push_back(key_down(key));
  input.events.push_back(key_up(key));
}

void scripted_mark(App& app, std::string_view rest) {
  std::string_view parts[4];
  std::size_t count = 0;
  while (count < 3) {
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos) break;
    parts[count++] = rest.substr(0, semi);
    rest.remove_prefix(semi + 1);
  }
  parts[count++] = rest;  // the note keeps any further ";"
  const std::optional<std::size_t> row = current_row(app);
  if (count != 4 || !row) return;
  const double x = parse_decimal(parts[0]).value_or(0.0);
  const double y = parse_decimal(parts[1]).value_or(0.0);
  add_mark(app, *row, std::string(parts[2]), x, y);
  if (app.selected_mark) {
    const std::size_t k = *app.selected_mark;
    app.selected_mark.reset();
    set_mark_note(app, *row, k, parts[3]);
  }
}

void scripted_zoom(App& app, std::string_view rest) {
  // First, so that the canvas does not undo the zoom on a new row.
  sync_view_to_row(app);
  const std::size_t at = rest.find('@');
  set_zoom(app, static_cast<float>(parse_decimal(rest.substr(0, at)).value_or(1.0)));
  if (at == std::string_view::npos) return;
  const std::string_view pan = rest.substr(at + 1);
  const std::size_t semi = pan.find(';');
  if (semi == std::string_view::npos) return;
  const std::optional<double> x = parse_decimal(pan.substr(0, semi));
  const std::optional<double> y = parse_decimal(pan.substr(semi + 1));
  if (x && y) app.pan_center = Point{*x, *y};
}

// "X;Y" as a position; none unless both parse.
std::optional<std::pair<float, float>> scripted_position(std::string_view rest) {
  const std::size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return std::nullopt;
  const std::optional<double> x = parse_decimal(rest.substr(0, semi));
  const std::optional<double> y = parse_decimal(rest.substr(semi + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{static_cast<float>(*x), static_cast<float>(*y)};
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && (text.front() == '+' || text.front() == '-'))) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> script_key(std::string_view entry) {
  if (entry == "left") return SDLK_LEFT;
  if (entry == "right") return SDLK_RIGHT;
  if (entry == "space") return SDLK_SPACE;
  if (entry == "enter") return SDLK_RETURN;
  if (entry == "slash") return SDLK_SLASH;
  if (entry == "escape") return SDLK_ESCAPE;
  if (entry.size() != 1) return std::nullopt;
  const char c = entry.front();
  // The toolkit's codes of printable keys are their lower-case characters.
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c >= 'a' && c <= 'z') return c;
  if (c > ' ' && c < 0x7f) return c;
  return std::nullopt;
}

void run_script_entry(App& app, std::string_view entry, FrameInput& input) {
  std::string_view rest;
  if (starts_with(entry, "mark:", &rest)) {
    scripted_mark(app, rest);
  } else if (starts_with(entry, "zoom:", &rest)) {
    scripted_zoom(app, rest);
  } else if (starts_with(entry, "click:", &rest) || starts_with(entry, "hover:", &rest)) {
    const auto at = scripted_position(rest);
    if (!at) return;
    input.events.push_back(pointer_event(InputKind::PointerMove, at->first, at->second));
    if (entry.front() == 'c') {
      input.events.push_back(pointer_event(InputKind::PointerDown, at->first, at->second));
      input.events.push_back(pointer_event(InputKind::PointerUp, at->first, at->second));
    }
  } else if (starts_with(entry, "text:", &rest)) {
    input.events.push_back(text_input(std::string(rest)));
  } else if (const std::optional<int> key = script_key(entry)) {
    press(input, *key);
  }
}

namespace {

// In joins mode, how many of the pairs' measures at the shown masters are
// still to come, and how many there are.
std::pair<std::size_t, std::size_t> joins_measured(const App& app) {
  const std::size_t samples = app.source->rows.size() * shown_masters(app).size();
  return {std::min(app.measure_cursor, samples), samples};
}

// An export of the joins names each pair's glyphs and its verdict, both
// made with the built font: it waits for the build and for the measures.
bool joins_export_waits(const App& app) {
  if (!app.joins_mode) return false;
  if (context_pending(poll_context_state(*app.source))) return true;
  const auto [done, samples] = joins_measured(app);
  return done < samples;
}

}  // namespace

void play_automation_script(App& app, FrameInput& input) {
  // Without a document the script waits: one may still be opened (a drop,
  // the dialog), and a screenshot run does not wait for it.
  if (!app.source) return;
  // Keys and the export are for the pass or the comparison being made ready.
  if (app.version_job) return;
  ++app.script_frames;
  if (app.script_frames < kScriptFirstFrame || app.script_frames % kScriptEvery != 0) return;
  if (!app.key_script.empty()) {
    const std::string entry = app.key_script.front();
    app.key_script.erase(app.key_script.begin());
    run_script_entry(app, entry, input);
  } else if (app.pending_export && !joins_export_waits(app)) {
    const std::string path = *app.pending_export;
    app.pending_export.reset();
    // A run that was asked for an export and wrote none is a failed run.
    if (!export_review_to_path(app, path) && !app.run_failure)
      app.run_failure = std::string(tr(app.lang, "export non écrit : ", "export not written: ")) + path;
  }
}

void filter_raw_input(App& app, FrameInput& input) { play_automation_script(app, input); }

std::string view_incomplete_reason(const App& app) {
  if (!app.source) return {};
  if (app.version_job) return version_job_text(app);
  if (app.changed_rows_stale && app.compare_source)
    return std::string(tr(app.lang, "comparaison avec la version précédente", "comparing with the previous version"));
  if (!app.key_script.empty()) return std::string(tr(app.lang, "script non terminé", "script not finished"));
  if (app.pending_export) return std::string(tr(app.lang, "export en attente", "export pending"));
  if (poll_context_state(*app.source).kind == ContextStatus::Kind::Compiling)
    return std::string(tr(app.lang, "construction de la fonte en cours", "font build in progress"));
  // A fill that ended after this frame drew its quick picture leaves none
  // pending, and the frame still shows the quick picture.
  if (exact_fills_pending() || drew_pending_fill(app))
    return std::string(tr(app.lang, "remplissage des contours en cours", "filling the outlines"));
  if (!app.joins_mode) return {};
  const auto [done, samples] = joins_measured(app);
  if (done >= samples) return {};
  return std::string(tr(app.lang, "mesure des jonctions en cours (", "measuring the joins (")) +
         std::to_string(done) + " / " + std::to_string(samples) + ")";
}

bool view_complete(const App& app) { return view_incomplete_reason(app).empty(); }

bool view_shows_context_font(const App& app) {
  if (!app.source) return false;
  if (app.joins_mode || app.side_tab == SideTab::Font) return true;
  // The canvas draws cells, and their context line, unless it says why not.
  return app.settings.context && !empty_state_message(app);
}

void start_context_build_when_shown(App& app) {
  if (!app.source || poll_context_state(*app.source).kind != ContextStatus::Kind::Deferred) return;
  if (view_shows_context_font(app)) start_context_build_now(*app.source);
}

void save_screenshot(App& app, UiFrame& frame) {
  if (!app.screenshot_path) return;
  // A build still to start is started before the view is judged complete.
  start_context_build_when_shown(app);
  const std::string waiting = view_incomplete_reason(app);
  ++app.screenshot_frames;
  bool waiting_for_build = false;
  if (app.screenshot_frames == kScreenshotFrame) {
    const double now = frame.input_time();
    if (!app.screenshot_wait_since) app.screenshot_wait_since = now;
    if (waiting.empty()) {
      frame.request_screenshot();
      keep_captured_cells(app);
    } else if (now - *app.screenshot_wait_since >= kScreenshotWaitLimit) {
      // The view will not complete in any reasonable time: the picture as
      // it stands, and a run that says so.
      char limit[32];
      std::snprintf(limit, sizeof limit, "%.0f", kScreenshotWaitLimit);
      app.run_failure = std::string(tr(app.lang, "vue incomplète après ", "view incomplete after ")) +
                        limit + " s : " + waiting;
      frame.request_screenshot();
      keep_captured_cells(app);
    } else {
      app.screenshot_frames = kScreenshotFrame - 1;  // try again next frame
      waiting_for_build = (app.key_script.empty() && !app.pending_export && app.source &&
                           poll_context_state(*app.source).kind == ContextStatus::Kind::Compiling) ||
                          app.version_job;
    }
  }
  // Painting every frame while only the build (or a copy, an opening) is
  // awaited would take more CPU than the work itself: the housekeeping
  // step's waiting rate is enough.
  if (!waiting_for_build) frame.request_repaint();
  end_cell_frame(app);
  std::optional<RgbaImage> image = frame.take_screenshot();
  if (!image) return;
  // The picture shows the context unshaped; standard error says why.
  if (app.source) {
    const ContextStatus status = poll_context_state(*app.source);
    if (status.kind == ContextStatus::Kind::Failed && !status.message.empty()) {
      const std::string said = word(context_failure_text(status), app.lang) + "\n";
      std::fputs(said.c_str(), stderr);
    }
  }
  if (std::optional<std::string> cells = save_captured_cells(app); cells && !app.run_failure)
    app.run_failure = cells;
  const Status written = write_png(*app.screenshot_path, *image);
  if (!written.ok())
    frame.fail_run(word(std::string(tr(app.lang, "capture non écrite", "screenshot not written")) +
                            " : " + *app.screenshot_path + " : " + written.message(),
                        app.lang));
  else if (app.run_failure)
    frame.fail_run(word(*app.run_failure, app.lang));
  if (std::getenv("TARVENEL_CONTROL_DATA")) {
    persist_review(app);
    // A review that could not be saved stays marked as changed, so that
    // the closing writes its rescue copy, and the run ends in failure.
    if (app.review_changed && app.save_failure)
      frame.fail_run(word(std::string(tr(app.lang, "revue non enregistrée : ", "review not saved: ")) +
                              *app.save_failure,
                          app.lang));
  } else {
    app.review_changed = false;  // a run without a data folder writes no review
  }
  frame.request_close();
}

}  // namespace tv
