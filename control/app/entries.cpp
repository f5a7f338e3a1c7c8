#include "control/app/entries.h"

#include <cmath>

#include "control/app/app.h"
#include "control/app/moves.h"
#include "control/app/text.h"

namespace tv {

namespace {

Entry* find_entry_mut(App& app, std::size_t row) {
  Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return nullptr;
  auto it = pass->st.find(*name);
  return it == pass->st.end() ? nullptr : &it->second;
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

}  // namespace

void set_entry(App& app, std::size_t row, std::optional<std::string> status,
               std::optional<std::string> note) {
  Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return;
  if (!status) {
    pass->st.erase(*name);
    ++app.review_edits;
    app.review_changed = true;
    return;
  }
  Entry& entry = pass->st[*name];
  entry.s = std::move(*status);
  if (entry.s == kStatusOk) entry.n.clear();
  else if (note) entry.n = std::move(*note);
  ++app.review_edits;
  app.review_changed = true;
}

void toggle_fix(App& app) {
  const auto row = current_row(app);
  if (!row || nothing_shown(app)) return;
  const Entry* entry = find_entry(app, *row);
  if (entry && entry->s == kStatusFix) {
    set_entry(app, *row, std::nullopt, std::nullopt);
    app.note_text.clear();
  } else {
    set_entry(app, *row, std::string(kStatusFix), trimmed(app.note_text));
  }
}

void apply_note(App& app) {
  const auto row = current_row(app);
  if (!row) return;
  std::string note = trimmed(app.note_text);
  if (entry_status_of_row(app, *row) == kStatusFix || !note.empty())
    set_entry(app, *row, std::string(kStatusFix), std::move(note));
}

void add_mark(App& app, std::size_t row, std::string style, double x, double y) {
  // A position without a number has no stored form.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!current_pass(app) || !row_name(app, row)) return;
  const Entry* entry = find_entry(app, row);
  std::string note = entry ? entry->n : trimmed(app.note_text);
  set_entry(app, row, std::string(kStatusFix), std::move(note));
  Entry* e = find_entry_mut(app, row);
  e->m.push_back(Mark{x, y, std::move(style), std::string()});
  app.selected_mark = e->m.size() - 1;
  app.mark_note_text.clear();
  app.focus_mark_note = true;
  app.review_changed = true;
}

void set_mark_note(App& app, std::size_t row, std::size_t k, std::string_view note) {
  Entry* entry = find_entry_mut(app, row);
  if (!entry || k >= entry->m.size()) return;
  entry->m[k].n = trimmed(note);
  ++app.review_edits;
  app.review_changed = true;
}

const Entry* find_entry(const App& app, std::size_t row) {
  const Pass* pass = current_pass(app);
  const std::string* name = row_name(app, row);
  if (!pass || !name) return nullptr;
  auto it = pass->st.find(*name);
  return it == pass->st.end() ? nullptr : &it->second;
}

std::string entry_status_of_row(const App& app, std::size_t row) {
  const Entry* entry = find_entry(app, row);
  return entry ? entry->s : std::string();
}

StatusCounts count_statuses(const App& app, const std::vector<std::size_t>& rows) {
  StatusCounts counts;
  counts.total = rows.size();
  if (rows.empty()) return counts;
  for (std::size_t row : rows) {
    const Entry* entry = find_entry(app, row);
    if (!entry) continue;
    if (entry->s == kStatusOk) ++counts.approved;
    else if (entry->s == kStatusFix) ++counts.to_fix;
  }
  return counts;
}

}  // namespace tv
