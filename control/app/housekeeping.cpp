#include "control/app/housekeeping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/app/app.h"
#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/joins.h"
#include "control/app/rescue.h"
#include "control/app/version_work.h"

namespace tv {

namespace {

bool compiling(const App& app) {
  return app.source && poll_context_state(*app.source).kind == ContextStatus::Kind::Compiling;
}

// Pairs measured before their font would be measured as missing for good.
bool context_to_come(const App& app) {
  return app.source && context_pending(poll_context_state(*app.source));
}

// Measures units in order for at most `slice` ns: true while units are
// left. A slice of the window's frame is short, so that the frame with its
// drawing stays within 16 ms; the slices between frames make up the pace.
bool measure_joins(App& app, FrameContext& context, std::int64_t slice) {
  if (!app.joins_mode || !app.source || context_to_come(app)) return false;
  const std::vector<std::size_t> shown = shown_masters(app);
  const std::size_t units = shown.size() * app.source->rows.size();
  if (app.measure_cursor >= units) return false;
  App::MeasurePace& pace = app.measure_pace;
  const std::int64_t start = context.monotonic_ns();
  if (pace.slices == 0) pace.started = start;
  while (app.measure_cursor < units) {
    const std::int64_t now = context.monotonic_ns();
    if (now > start && now - start >= slice) break;
    const std::size_t u = app.measure_cursor++;
    const RowMaster key{u / shown.size(), shown[u % shown.size()]};
    if (app.join_measures.count(key)) continue;
    auto measure = measure_join_unit(*app.source, key.first, key.second);
    if (measure) app.join_measures[key] = std::move(measure);
  }
  const std::int64_t end = context.monotonic_ns();
  pace.spent += std::max<std::int64_t>(0, end - start);
  ++pace.slices;
  if (app.measure_cursor < units) {
    // The progress is drawn a few times a second; the slices between
    // frames measure meanwhile.
    context.request_repaint_after(kMeasureRepaint);
    return true;
  }
  app.touching_groups = collect_touching_groups(app);
  // The last measures change what the list and the cells show.
  context.request_repaint();
  if (std::getenv("TARVENEL_PROFILE")) {
    const std::string line = "liaisons · " + std::to_string(app.join_measures.size()) +
                             " mesures en " + std::to_string(pace.slices) + " tranches : " +
                             std::to_string(std::max<std::int64_t>(0, end - pace.started) / 1'000'000) +
                             " ms, dont " + std::to_string(pace.spent / 1'000'000) + " ms de mesure\n";
    std::fputs(line.c_str(), stderr);
  }
  return false;
}

void reload_when_changed(App& app) {
  if (app.frame_time - app.last_source_check < kSourceCheckInterval) return;
  app.last_source_check = app.frame_time;
  if (!app.source) return;
  const auto& paths = app.source->paths;
  const auto& modified = app.source->modified;
  const std::size_t n = std::min(paths.size(), modified.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (source_modification_time(paths[i]) != modified[i]) {
      reload_font(app);
      return;
    }
  }
}

void keep_note_box(App& app) {
  if (const auto row = current_row(app)) {
    const std::string& name = *row_name(app, *row);
    if (app.note_row != name) {
      const Entry* entry = find_entry(app, *row);
      app.note_text = entry ? entry->n : std::string();
      app.note_row = name;
    }
  } else if (app.note_row) {
    app.note_text.clear();
    app.note_row.reset();
  }
}

}  // namespace

void review_frame_step(App& app, FrameContext& context) {
  app.frame_time = context.input_time();
  // What the writer made of the saves handed over on earlier frames.
  collect_review_saves(app);

  if (app.rescued_export) {
    app.rescue_frames += 1;
    if (app.rescue_frames >= 3) {
      const std::string path = std::move(*app.rescued_export);
      app.rescued_export.reset();
      offer_rescued_export(app, path);
    }
  }

  // A previous version made ready meanwhile; a new pass made with it.
  if (app.version_job) collect_version_job(app, false, context.monotonic_ns());
  compute_changed_rows(app, kCompareBudgetNs);
  if (app.changed_rows_stale && app.comparing_rows.next > 0) context.request_repaint();
  measure_joins(app, context, kMeasureFrameSliceNs);

  std::vector<std::string> dropped = context.dropped_files();
  std::erase_if(dropped, [](const std::string& path) { return path.empty(); });
  if (!dropped.empty() && review_held(app)) {
    // Opened once the pass is ready: the last files dropped win.
    app.held_drops = dropped;
  } else if (!dropped.empty()) {
    open_paths(app, dropped);
  }

  // A change of the sources meanwhile is seen at the next check after.
  if (!review_held(app)) reload_when_changed(app);
  keep_note_box(app);

  if (app.review_changed && app.frame_time - app.last_save_time > kSaveDelay)
    start_review_save(app);

  if (app.notice && app.frame_time - app.notice_time > kNoticeLife) app.notice.reset();

  // A save being written is told soon, failure included.
  const bool saving = app.review_writer && app.review_writer->busy();
  if (app.version_job) context.request_repaint_after(kPreparingRepaint);  // its progress, and the window answers
  else context.request_repaint_after(compiling(app) || saving ? kBuildingRepaint : kIdleRepaint);
}

bool measure_joins_between_frames(App& app, FrameContext& context) {
  return measure_joins(app, context, kMeasureBudgetNs);
}

}  // namespace tv
