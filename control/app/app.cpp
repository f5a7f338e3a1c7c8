/*
 * Answers questions about the application state: which masters are shown, which pass and row are
 * current, and whether the data folder may be written. Each answer is worked out afresh from the
 * review, the source and the list, so no call has to come before another. Stored indices are
 * checked against their containers first, and a stale one gives null or no value.
 */
#include "control/app/app.h"
#include "control/app/version_work.h"

#include <algorithm>
#include <cstdlib>

namespace tv {

namespace {

// Matching is by name, so a hidden master stays hidden when its index changes.
bool is_hidden(const App& app, const std::string& name) {
  const auto& hidden = app.review.hidden;
  return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
}

}  // namespace

std::vector<std::size_t> shown_masters(const App& app) {
  std::vector<std::size_t> shown;
  // Without masters there is no index 0 to fall back on.
  if (!app.source || app.source->masters.empty()) return shown;
  const auto& masters = app.source->masters;
  for (std::size_t i = 0; i < masters.size(); ++i)
    if (!is_hidden(app, masters[i].name)) shown.push_back(i);
  if (shown.empty()) shown.push_back(0);
  return shown;
}

std::optional<std::size_t> default_master_index(const App& app) {
  const std::vector<std::size_t> shown = shown_masters(app);
  if (shown.empty()) return std::nullopt;
  for (std::size_t i : shown)
    if (app.source->masters[i].name == "Regular") return i;
  return shown.front();
}

void toggle_style_shown(App& app, std::size_t master) {
  if (!app.source || master >= app.source->masters.size()) return;
  if (review_held(app)) return say_review_held(app);
  const std::string& name = app.source->masters[master].name;
  auto& hidden = app.review.hidden;
  auto it = std::find(hidden.begin(), hidden.end(), name);
  // Tested first, so that a hidden master 0 can be unhidden even when it is only the fallback of
  // shown_masters.
  if (it != hidden.end()) {
    hidden.erase(it);
    app.review_changed = true;
  } else if (shown_masters(app).size() > 1) {
    hidden.push_back(name);
    app.review_changed = true;
  }
}

Pass* current_pass(App& app) {
  if (app.review.current >= app.review.passes.size()) return nullptr;
  return &app.review.passes[app.review.current];
}

const Pass* current_pass(const App& app) {
  if (app.review.current >= app.review.passes.size()) return nullptr;
  return &app.review.passes[app.review.current];
}

std::optional<std::size_t> current_row(const App& app) {
  if (!app.source || app.position >= app.list.size()) return std::nullopt;
  const std::size_t row = app.list[app.position];
  // With list {4, 9} and position 1, the row is 9, which needs at least 10 rows.
  if (row >= app.source->rows.size()) return std::nullopt;
  return row;
}

const std::string* row_name(const App& app, std::size_t row) {
  if (!app.source || row >= app.source->rows.size()) return nullptr;
  // Points into the session's rows, so it must not outlive them.
  return &app.source->rows[row].name;
}

bool may_write_data(const App& app) {
  // Only the variable's presence counts; an empty value also allows writing.
  return !app.screenshot_path || std::getenv("TARVENEL_CONTROL_DATA") != nullptr;
}

}  // namespace tv
