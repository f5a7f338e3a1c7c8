#include "control/app/passes.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "control/app/app.h"
#include "control/app/comparison.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/notice.h"
#include "control/app/version_work.h"
#include "control/review/store.h"
#include "control/source/path_text.h"

namespace tv {

namespace {

constexpr std::string_view kTitle = "Tarvenel Control";

void remember_position(App& app) {
  Pass* pass = current_pass(app);
  const auto row = current_row(app);
  if (pass && row) pass->pos = *row_name(app, *row);
}

// One form for every spelling of a path ("d/versions/x", "/home/u/d/./x",
// through a link): the same file gives the same form.
std::filesystem::path same_file_form(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path form = std::filesystem::weakly_canonical(path, ec);
  if (ec) form = std::filesystem::absolute(path, ec);
  if (ec) form = path;
  return form.lexically_normal();
}

// Whether any of the pass's previous-version paths lies in `folder`.
bool uses_folder(const Pass& pass, const std::filesystem::path& folder) {
  const std::filesystem::path inside = same_file_form(folder);
  for (const std::string& p : pass.before)
    if (path_within(same_file_form(p), inside)) return true;
  return false;
}

// Whether a pass other than `except` compares with a copy in `folder`.
bool snapshot_in_use(const App& app, const std::filesystem::path& folder, const Pass* except) {
  for (const Pass& p : app.review.passes)
    if (&p != except && uses_folder(p, folder)) return true;
  return false;
}

// The snapshot folders of this document that only this pass's previous
// version lies in.
std::vector<std::filesystem::path> own_snapshots(const App& app, const Pass& pass) {
  namespace fs = std::filesystem;
  const fs::path first = snapshot_folder(app.document_key, 1);
  const fs::path versions = same_file_form(first.parent_path());
  std::string own_prefix = first.filename().string();  // "<hash>-passe1" less its number
  own_prefix.pop_back();
  std::vector<fs::path> found;
  for (const std::string& p : pass.before) {
    const fs::path inside = same_file_form(p).lexically_relative(versions);
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") continue;
    const fs::path folder = versions / *inside.begin();
    if (!inside.begin()->string().starts_with(own_prefix)) continue;
    if (std::find(found.begin(), found.end(), folder) != found.end()) continue;
    if (!snapshot_in_use(app, folder, &pass)) found.push_back(folder);
  }
  return found;
}

// This document's snapshot folders that no pass compares with any more: a
// pass's copy whose previous version was replaced by another ("Compare
// with…") or cleared.
std::vector<std::filesystem::path> unused_snapshots(const App& app) {
  namespace fs = std::filesystem;
  const fs::path first = snapshot_folder(app.document_key, 1);
  std::string own_prefix = first.filename().string();
  own_prefix.pop_back();
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(first.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(own_prefix) || name.size() == own_prefix.size() ||
        name.find_first_not_of("0123456789", own_prefix.size()) != std::string::npos)
      continue;
    std::error_code kind;
    if (it->is_directory(kind) && !snapshot_in_use(app, it->path(), nullptr)) found.push_back(it->path());
  }
  return found;
}

}  // namespace

void pass_rows(App& app) {
  app.list.clear();
  const Pass* pass = current_pass(app);
  if (!app.source || !pass) return;
  const auto& rows = app.source->rows;
  if (!pass->list) {
    for (std::size_t i = 0; i < rows.size(); ++i) app.list.push_back(i);
  } else {
    const std::unordered_set<std::string> names(pass->list->begin(), pass->list->end());
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (names.count(rows[i].name)) app.list.push_back(i);
  }
  app.history.clear();
  app.show_before = false;

  std::optional<std::size_t> start;
  if (pass->pos) {
    auto it = app.source->row_by_name.find(*pass->pos);
    if (it != app.source->row_by_name.end())
      for (std::size_t p = 0; p < app.list.size(); ++p)
        if (app.list[p] == it->second) {
          start = p;
          break;
        }
  }
  if (!start)
    for (std::size_t p = 0; p < app.list.size(); ++p)
      if (entry_status_of_row(app, app.list[p]).empty()) {
        start = p;
        break;
      }
  app.position = start.value_or(0);
  app.note_row.reset();
}

void new_pass(App& app) {
  Pass* pass = current_pass(app);
  if (!app.source || !pass) return;
  if (review_held(app)) return say_review_held(app);
  std::vector<std::string> names;
  for (std::size_t row : app.list)
    if (entry_status_of_row(app, row) == kStatusFix) names.push_back(*row_name(app, row));
  const bool english = app.lang;
  if (names.empty()) {
    set_notice(app, std::string(tr(english,
                                   "Aucun glyphe à corriger dans cette passe : rien à revoir.",
                                   "No glyph to fix in this pass: nothing to review again.")));
    return;
  }
  // The copy and its opening take seconds on a large family: they run off
  // the interface thread, and the pass is made once they are done
  // (finish_new_pass), so that a program stopped meanwhile leaves none.
  auto job = std::make_shared<VersionJob>();
  job->kind = VersionJob::Kind::NewPass;
  job->names = std::move(names);
  job->number = app.review.passes.size() + 1;
  job->joins = app.joins_mode;
  std::vector<std::string> sources;
  for (const std::filesystem::path& p : app.source->paths) sources.push_back(path_text(p));
  job->build = comparison_build(sources, app.joins_mode);
  if (may_write_data(app)) {
    // After a deletion a later pass may still use the folder of this number.
    std::size_t number = job->number;
    while (snapshot_in_use(app, snapshot_folder(app.document_key, number), nullptr)) ++number;
    job->sources = app.source->paths;
    job->document_key = app.document_key;
    job->snapshot_number = number;
  } else {
    // A copy made now would equal the sources: compare with them instead of
    // writing one into a data folder the run may not write.
    job->paths = std::move(sources);
  }
  // A comparison still being opened is of the pass being left.
  app.version_job = start_version_job(std::move(job));
  say_review_held(app);
}

void finish_new_pass(App& app, VersionJob& job) {
  if (!app.source || !current_pass(app)) return;
  remember_position(app);
  const std::size_t n = app.review.passes.size();
  Pass next;
  next.list = std::move(job.names);
  next.before = job.sources.empty() ? job.paths : job.copies;
  next.created = now_utc_timestamp();
  const std::vector<std::string> before = next.before;
  app.review.passes.push_back(std::move(next));
  app.review.current = n;
  ++app.review_edits;
  app.review_changed = true;
  app.group_filter.reset();
  app.status_filter = ReviewFilter::All;
  pass_rows(app);
  app.position = 0;
  reset_comparison(app, before);
  if (!before.empty()) take_comparison(app, before, std::move(job.opened));
  start_review_save(app);
  const bool english = app.lang;
  const std::size_t rows = app.list.size();
  set_notice(app, std::string(tr(english, "Passe", "Pass")) + " " + format_thousands(n + 1, english) +
                      std::string(sep(english)) + format_thousands(rows, english) + " " +
                      std::string(row_word(app.joins_mode, rows, english)) + " " +
                      std::string(tr(english, "à revoir", "to review")));
}

void select_pass(App& app, std::size_t k) {
  if (k >= app.review.passes.size() || k == app.review.current) return;
  if (review_held(app)) return say_review_held(app);
  remember_position(app);
  app.review.current = k;
  ++app.review_edits;
  app.review_changed = true;
  app.group_filter.reset();
  app.status_filter = ReviewFilter::All;
  pass_rows(app);
  load_comparison(app);
}

void confirm_delete_pass(App& app) {
  if (app.review.current == 0 || app.review.current >= app.review.passes.size()) return;
  if (review_held(app)) return say_review_held(app);
  if (!app.screenshot_path) {
    const std::string question = std::string(tr(app.lang, "Supprimer la passe", "Delete pass")) +
                                 " " + std::to_string(app.review.current + 1) +
                                 std::string(tr(app.lang, " ?", "?"));
    if (!app.dialogs || !app.dialogs->ask_yes_no(kTitle, question)) return;
  }
  // Its copy of the sources is of no use to any other pass.
  if (may_write_data(app))
    for (const std::filesystem::path& folder : own_snapshots(app, *current_pass(app))) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  app.review.passes.erase(app.review.passes.begin() +
                          static_cast<std::ptrdiff_t>(app.review.current));
  // Nor is a copy it made and then stopped comparing with.
  if (may_write_data(app))
    for (const std::filesystem::path& folder : unused_snapshots(app)) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  app.review.current -= 1;
  ++app.review_edits;
  app.review_changed = true;
  pass_rows(app);
  load_comparison(app);
}

void confirm_clear_pass(App& app) {
  Pass* pass = current_pass(app);
  if (!pass) return;
  if (review_held(app)) return say_review_held(app);
  if (!app.dialogs || !app.dialogs->ask_yes_no(kTitle, tr(app.lang,
                                          "Effacer tous les statuts et notes de cette passe ?",
                                          "Clear every status and note of this pass?")))
    return;
  pass->st.clear();
  ++app.review_edits;
  app.review_changed = true;
  app.note_text.clear();
  app.stay = false;
}

}  // namespace tv
