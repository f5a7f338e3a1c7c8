#include "control/app/documents.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/app/comparison.h"
#include "control/app/entries.h"
#include "control/app/import.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/app/passes.h"
#include "control/review/store.h"
#include "control/source/pair_rows.h"
#include "control/source/path_text.h"

namespace tv {

namespace {

constexpr std::string_view kTitle = "Tarvenel Control";

std::vector<std::filesystem::path> as_paths(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

std::string joined(const std::vector<std::string>& texts, std::string_view between) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += between;
    out += texts[i];
  }
  return out;
}

// A path stored relative by an older version, made absolute: a snapshot
// (".../versions/<copy>/...") lies in the versions folder of the data folder
// where its review was found, whatever folder the older run worked in.
std::string absolute_stored_path(const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path path(text);
  if (path.is_absolute() || text.empty()) return text;
  std::vector<fs::path> parts(path.begin(), path.end());
  for (std::size_t i = parts.size(); i-- > 0;) {
    if (parts[i] != "versions" || i + 1 >= parts.size()) continue;
    fs::path rebased = data_dir_location() / "versions";
    for (std::size_t k = i + 1; k < parts.size(); ++k) rebased /= parts[k];
    return path_text(rebased.lexically_normal());
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return ec ? text : path_text(absolute.lexically_normal());
}

// Brings the paths of a review read from disk to the absolute form this
// version stores: the sources as the document was opened now.
void make_stored_paths_absolute(Review& review, const std::vector<std::filesystem::path>& sources) {
  for (Pass& pass : review.passes)
    for (std::string& p : pass.before) p = absolute_stored_path(p);
  const bool relative = std::any_of(review.paths.begin(), review.paths.end(), [](const std::string& p) {
    return !std::filesystem::path(p).is_absolute();
  });
  if (!relative) return;
  if (review.paths.size() == sources.size()) {
    review.paths.clear();
    std::error_code ec;
    for (const std::filesystem::path& p : sources) {
      const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
      review.paths.push_back(path_text(ec ? p : absolute.lexically_normal()));
    }
  } else {
    for (std::string& p : review.paths) p = absolute_stored_path(p);
  }
}

// The document key, the review file and the review of the session in the
// current mode.
void load_document_review(App& app, const FontSession& session) {
  const auto& paths = session.paths;
  app.document_key = review_key(paths);
  if (app.joins_mode) app.document_key += "\nliaisons";
  // A run that may not write reads the review where it lies and creates
  // no folder for it.
  const bool writes = may_write_data(app);
  const std::filesystem::path file = writes ? review_path(session.family, app.document_key)
                                            : review_location(session.family, app.document_key);
  app.review_file = path_text(file);
  ReviewLoad load;
  load.read_only = !writes;
  std::optional<Review> review = load_review(file, load);
  app.review_start = ReviewFileStart{load.seen, std::move(load.newer_original)};
  std::error_code ec;
  if (!review && !writes && std::filesystem::exists(file, ec))
    std::cerr << tr(app.lang, "revue illisible laissée en place : ", "unreadable review left in place: ")
              << path_text(file) << '\n';
  if (!review) {
    // Absolute, so that the review names its sources from any folder.
    std::vector<std::filesystem::path> absolute;
    std::error_code ec;
    for (const std::filesystem::path& p : paths) {
      const std::filesystem::path a = std::filesystem::absolute(p, ec);
      absolute.push_back(ec ? p : a.lexically_normal());
    }
    review = new_review(session.family, absolute);
    review->hidden = hidden_masters_of_new_review(session.masters);
  } else {
    make_stored_paths_absolute(*review, paths);
  }
  review->family = session.family;
  app.review = std::move(*review);
  ++app.review_edits;
  app.save_failure.reset();
  if (!load.kept_aside.empty())
    notify(app, std::string(tr(app.lang, "Revue illisible gardée sous",
                                "Unreadable review kept as")) +
                    " " + path_text(load.kept_aside));
}

void clear_document_caches(App& app) {
  app.version_job.reset();  // a comparison being opened is of the old document
  app.compare_source.reset();
  app.compare_paths.clear();
  app.changed_rows.reset();
  ++app.changed_rows_serial;
  app.mesh_cache.clear();
  app.sample_cache.clear();
}

std::string count_notice(const App& app, std::string_view label) {
  const std::size_t count = app.source ? app.source->rows.size() : 0;
  return std::string(label) + std::string(sep(app.lang)) + format_thousands(count, app.lang) +
         " " + std::string(row_word(app.joins_mode, count, app.lang));
}

}  // namespace

std::string open_failure_text(const std::vector<std::string>& paths, const std::string& message) {
  // Most readers name the file at fault themselves ("path : what"); name
  // it only once.
  for (const std::string& p : paths)
    if (!p.empty() && message.find(p + " : ") != std::string::npos) return message;
  return joined(paths, ", ") + " : " + message;
}

namespace {

// A screenshot run builds the context font only when its view shows it
// (see start_context_build_when_shown); a person may want it any moment.
ContextBuild opening_build(const App& app) {
  return app.screenshot_path ? ContextBuild::WhenAsked : ContextBuild::AtOpening;
}

}  // namespace

void open_paths(App& app, const std::vector<std::string>& paths) {
  if (review_held(app)) return say_review_held(app);
  if (paths.size() == 1 && file_extension(paths[0]) == "json") {
    if (!app.source)
      set_notice(app, std::string(tr(app.lang, "Ouvrez d'abord la fonte, puis importez la revue.",
                                     "Open the font first, then import the review.")));
    else
      import_review_file(app, paths[0]);
    return;
  }
  Result<FontSession> opened = open_font_session(as_paths(paths), opening_build(app));
  if (!opened.ok()) {
    const std::string text = open_failure_text(paths, opened.message());
    if (app.screenshot_path) {
      // The run writes its picture, then ends with this message and a
      // failure status.
      set_notice(app, text);
      app.run_failure = text;
    } else {
      notify(app, text);
    }
    return;
  }
  if (!keep_review_before_replacing(app)) return;
  FontSession session = std::move(opened).value();
  set_pairs_mode(session, app.joins_mode);
  load_document_review(app, session);
  if (!app.screenshot_path) {
    push_recent(app.settings.recent, session.paths);
    save_settings(app.settings);
  }
  app.source = std::move(session);
  clear_document_caches(app);
  clear_join_measures(app);
  app.group_filter.reset();
  app.status_filter = ReviewFilter::All;
  pass_rows(app);
  load_comparison(app);
  set_notice(app, count_notice(app, app.source->family));
}

void close_document(App& app) {
  if (review_held(app)) return say_review_held(app);
  if (!keep_review_before_replacing(app)) return;
  app.source.reset();
  clear_document_caches(app);
  app.list.clear();
}

void reload_font(App& app) {
  if (!app.source) return;
  if (review_held(app)) return say_review_held(app);
  std::optional<std::string> name;
  if (auto row = current_row(app)) name = *row_name(app, *row);
  Result<FontSession> opened = open_font_session(app.source->paths, opening_build(app));
  if (!opened.ok()) {
    set_notice(app, std::string(tr(app.lang, "Rechargement impossible", "Could not reload")) +
                        std::string(sep(app.lang)) + opened.message());
    return;
  }
  FontSession session = std::move(opened).value();
  set_pairs_mode(session, app.joins_mode);
  app.source = std::move(session);
  app.mesh_cache.clear();
  app.sample_cache.clear();
  clear_join_measures(app);
  app.changed_rows.reset();
  ++app.changed_rows_serial;
  const bool was_comparing = !app.compare_paths.empty();
  app.compare_paths.clear();
  pass_rows(app);
  if (name)
    if (auto p = list_position_of(app, *name)) app.position = *p;
  if (was_comparing) load_comparison(app);
  set_notice(app, std::string(tr(app.lang, "Fonte rechargée", "Font reloaded")));
}

void switch_mode(App& app, bool joins) {
  if (joins == app.joins_mode) return;
  if (review_held(app)) return say_review_held(app);
  if (auto row = current_row(app)) {
    if (Pass* pass = current_pass(app)) pass->pos = *row_name(app, *row);
    app.review_changed = true;
  }
  if (!keep_review_before_replacing(app)) return;
  app.joins_mode = joins;
  if (!app.source) return;
  set_pairs_mode(*app.source, joins);
  load_document_review(app, *app.source);
  clear_document_caches(app);
  clear_join_measures(app);
  app.group_filter.reset();
  app.status_filter = ReviewFilter::All;
  app.mark_mode = false;
  app.selected_mark.reset();
  pass_rows(app);
  load_comparison(app);
  set_notice(app, count_notice(app, joins ? tr(app.lang, "Liaisons", "Joins")
                                          : tr(app.lang, "Glyphes", "Glyphs")));
}

void start_review_save(App& app) {
  if (!app.review_changed || app.review_file.empty()) return;
  // A screenshot run writes reviews only into a folder it was given.
  if (!may_write_data(app)) return;
  if (auto row = current_row(app))
    if (Pass* pass = current_pass(app)) pass->pos = *row_name(app, *row);
  if (!app.review_writer) app.review_writer = std::make_unique<ReviewWriter>();
  App::HandedSave now{app.review_file, app.review_edits, nullptr, 0, app.review.passes.size(),
                      app.review.current};
  if (app.source) {
    now.rows = app.source->rows.data();
    now.row_count = app.source->rows.size();
  }
  const std::optional<App::HandedSave>& last = app.handed_save;
  std::optional<std::vector<std::size_t>> edited;
  // Row by row since the last save of this file, with the same rows and
  // passes: only what changed is handed over (a whole copy of a large
  // review costs the frame tens of milliseconds).
  if (last && !app.review_start && last->file == now.file && last->rows == now.rows &&
      last->row_count == now.row_count && last->passes == now.passes &&
      last->current == now.current && now.current < app.review.passes.size())
    edited = rows_edited_since(app, last->edits);
  if (edited) {
    ReviewChanges changes;
    changes.family = app.review.family;
    changes.paths = app.review.paths;
    changes.current = app.review.current;
    changes.hidden = app.review.hidden;
    for (const Pass& pass : app.review.passes)
      changes.heads.push_back({pass.pos, pass.before, pass.created});
    changes.pass = static_cast<std::size_t>(app.review.current);
    std::sort(edited->begin(), edited->end());
    edited->erase(std::unique(edited->begin(), edited->end()), edited->end());
    const Pass& pass = app.review.passes[changes.pass];
    for (const std::size_t row : *edited) {
      const std::string* name = row_name(app, row);
      if (!name) continue;
      const auto it = pass.st.find(*name);
      changes.entries.emplace_back(*name, it == pass.st.end() ? std::nullopt
                                                              : std::optional<Entry>(it->second));
    }
    app.review_writer->save_changes(std::move(changes), app.review_file);
  } else {
    app.review_writer->save(app.review, app.review_file,
                            std::exchange(app.review_start, std::nullopt));
  }
  app.handed_save = std::move(now);
  // Changes made from now on are the next save's; a failure marks this
  // one's as unsaved again.
  app.review_changed = false;
  app.last_save_time = app.frame_time;
}

bool collect_review_saves(App& app) {
  if (!app.review_writer) return false;
  // A later save that succeeded wrote what an earlier failed one held.
  bool unsaved = false;
  bool waited = false;
  for (ReviewSaveOutcome& outcome : app.review_writer->take_outcomes()) {
    waited = waited || outcome.waited;
    if (!outcome.newer_kept.empty())
      set_long_notice(app, std::string(tr(app.lang, "Revue d'une version plus récente gardée sous",
                                          "Review from a newer version kept as")) +
                               " " + path_text(outcome.newer_kept));
    if (outcome.saved.ok()) {
      unsaved = false;
      app.save_failure.reset();
      if (!outcome.other_kept.empty()) {
        const std::string text =
            std::string(tr(app.lang, "Revue modifiée par une autre instance, sa version gardée sous",
                           "Review changed by another instance, its version kept as")) +
            " " + path_text(outcome.other_kept);
        // Said in the window, wrapped and in full, until the reviewer
        // closes it: a dialog popping up while the reviewer walks through
        // the glyphs would take the next Space meant for one.
        app.kept_copy_notice = text;
        if (outcome.other_first && (app.screenshot_path || !app.dialogs))
          std::cerr << word(text, app.lang) << '\n';
      }
      continue;
    }
    // The change stays unsaved: the next save time tries again, and the
    // status line keeps saying so instead of losing the work in silence.
    unsaved = true;
    const std::string& message = outcome.saved.message();
    if (app.save_failure != message)
      std::cerr << tr(app.lang, "revue non enregistrée : ", "review not saved: ")
                << word(message, app.lang) << '\n';
    app.save_failure = message;
    set_notice(app, std::string(tr(app.lang, "Revue non enregistrée", "Review not saved")) +
                        std::string(sep(app.lang)) + message);
  }
  if (unsaved) app.review_changed = true;
  return waited;
}

bool finish_review_saves(App& app) {
  if (!app.review_writer) return false;
  app.review_writer->wait_idle();
  return collect_review_saves(app);
}

void persist_review(App& app) {
  // A save still being written comes first, and its failure counts here.
  finish_review_saves(app);
  start_review_save(app);
  finish_review_saves(app);
}

namespace {

// Writes the review in memory beside its file (else in the temporary
// folder) under a name the store never reads; where it went.
std::optional<std::filesystem::path> write_rescue_copy(const App& app) {
  namespace fs = std::filesystem;
  const std::string text = review_to_json(app.review);
  const fs::path review_file(app.review_file);
  const std::string name =
      path_text(review_file.filename()) + ".sauvetage-" + now_utc_timestamp();
  std::vector<fs::path> places = {review_file.parent_path() / name};
  std::error_code ec;
  if (const fs::path tmp = fs::temp_directory_path(ec); !ec) places.push_back(tmp / name);
  for (const fs::path& place : places)
    if (write_whole_file(place, text).ok()) return place;
  return std::nullopt;
}

}  // namespace

bool keep_review_before_replacing(App& app) {
  // The saves queued behind the one under way hold older states than the
  // review in memory, which is saved in their place: each would wait for
  // another instance's lock again.
  if (app.review_writer && !app.review_file.empty()) {
    WithdrawnSaves withdrawn = app.review_writer->withdraw_waiting(app.review_file);
    if (withdrawn.any) {
      app.review_changed = true;
      // The writer never saw the changes those saves held: the next save
      // hands over the whole review, not the rows edited since them.
      app.handed_save.reset();
      if (withdrawn.start && !app.review_start) app.review_start = std::move(withdrawn.start);
    }
  }
  const bool waited = finish_review_saves(app);
  // Another instance held the folder: the next save may wait as long, and a
  // stop's grace may end during it. The copy comes first.
  std::optional<std::filesystem::path> rescue;
  if (app.review_changed && (waited || app.save_failure) && may_write_data(app) &&
      !app.review_file.empty())
    rescue = write_rescue_copy(app);
  start_review_save(app);
  finish_review_saves(app);
  if (!app.save_failure || !app.review_changed) {
    std::error_code ignored;
    if (rescue) std::filesystem::remove(*rescue, ignored);  // the review file holds it all
    return true;
  }
  if (!rescue) rescue = write_rescue_copy(app);
  if (rescue) {
    notify(app, std::string(tr(app.lang, "Revue non enregistrée", "Review not saved")) +
                    std::string(sep(app.lang)) + *app.save_failure + "\n" +
                    std::string(tr(app.lang, "Copie de secours de la revue :",
                                   "Rescue copy of the review:")) +
                    " " + path_text(*rescue));
    app.review_changed = false;
    app.save_failure.reset();
    return true;
  }
  notify(app, std::string(tr(app.lang,
                             "Revue non enregistrée, et aucune copie de secours n'a pu être "
                             "écrite : elle reste ouverte",
                             "Review not saved, and no rescue copy could be written: it stays "
                             "open")) +
                  std::string(sep(app.lang)) + *app.save_failure);
  return false;
}

void notify(App& app, const std::string& text) {
  set_notice(app, text);
  if (app.screenshot_path || !app.dialogs)
    std::cerr << word(text, app.lang) << '\n';
  else
    app.dialogs->show_error(kTitle, word(text, app.lang));
}

std::vector<FileFilter> source_file_filters(bool en) {
  const std::vector<std::string> inside = {"plist", "glif"};
  std::vector<std::string> all = {"tarvenel", "mondrevel", "glyphs", "designspace",
                                  "ttf",      "otf",       "woff",   "woff2"};
  all.insert(all.end(), inside.begin(), inside.end());
  return {
      {std::string(tr(en, "Fontes et sources", "Fonts and sources")), all},
      {"Tarvenel", {"tarvenel"}},
      {"Glyphs", {"glyphs"}},
      {std::string(tr(en, "Dossier UFO ou .glyphspackage : un de ses fichiers",
                      "UFO or .glyphspackage folder: any file inside it")),
       inside},
      {"designspace", {"designspace"}},
      {"TrueType / OpenType / WOFF", {"ttf", "otf", "woff", "woff2"}},
  };
}

namespace {

namespace fs = std::filesystem;

bool is_folder_source(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::error_code ec;
  return (ext == ".ufo" || ext == ".glyphspackage") && fs::is_directory(p, ec);
}

}  // namespace

std::string chosen_source(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
  if (ec) p = fs::path(path);
  for (fs::path folder = p.parent_path(); !folder.empty() && folder != folder.root_path();
       folder = folder.parent_path()) {
    if (is_folder_source(folder)) return path_text(folder);
  }
  return path_text(p);
}

void open_font_dialog(App& app) {
  if (!app.dialogs) return;
  const bool en = app.lang;
  std::vector<std::string> chosen = app.dialogs->open_files(
      tr(en, "Ouvrir une fonte à contrôler", "Open a font to review"), source_file_filters(en), true);
  for (std::string& p : chosen) p = chosen_source(p);
  // Two files of one UFO are that UFO once.
  for (std::size_t i = 1; i < chosen.size(); ++i)
    if (std::find(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(i), chosen[i]) !=
        chosen.begin() + static_cast<std::ptrdiff_t>(i))
      chosen.erase(chosen.begin() + static_cast<std::ptrdiff_t>(i--));
  if (!chosen.empty()) open_paths(app, chosen);
}

void choose_ufo_folder(App& app) {
  if (!app.dialogs) return;
  auto folder = app.dialogs->choose_folder(
      tr(app.lang, "Choisir un dossier .ufo ou .glyphspackage", "Choose a .ufo or .glyphspackage folder"));
  if (folder) open_paths(app, {*folder});
}

void clear_join_measures(App& app) {
  app.join_measures.clear();
  app.touching_groups.clear();
  app.measure_cursor = 0;
  app.measure_pace = {};
}

namespace {

// The masters in the order their file gives them. A source's importers put
// the default master first and name each master "m" and its place in the
// file; compiled fonts' styles (no ids) are in their own order already.
std::vector<std::size_t> file_order(const std::vector<SessionMaster>& masters) {
  std::vector<std::pair<unsigned long, std::size_t>> placed;
  for (std::size_t i = 0; i < masters.size(); ++i) {
    const std::string& id = masters[i].id;
    if (id.size() < 2 || id.size() > 10 || id[0] != 'm' ||
        id.find_first_not_of("0123456789", 1) != std::string::npos)
      break;
    placed.emplace_back(std::stoul(id.substr(1)), i);
  }
  std::vector<std::size_t> order(masters.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (placed.size() != masters.size()) return order;
  std::sort(placed.begin(), placed.end());
  for (std::size_t k = 0; k < placed.size(); ++k) {
    if (k > 0 && placed[k].first == placed[k - 1].first) return order;  // not places after all
    order[k] = placed[k].second;
  }
  return order;
}

}  // namespace

// A family with many masters starts with the file's first and last masters
// and the regular (or middle) one shown.
std::vector<std::string> hidden_masters_of_new_review(const std::vector<SessionMaster>& masters) {
  std::vector<std::string> hidden;
  const std::size_t n = masters.size();
  if (n <= 4) return hidden;
  const std::vector<std::size_t> order = file_order(masters);
  std::size_t middle = order[n / 2];
  for (std::size_t i : order)
    if (masters[i].name == "Regular") {
      middle = i;
      break;
    }
  // Listed in the columns' order.
  for (std::size_t i = 0; i < n; ++i)
    if (i != order.front() && i != order.back() && i != middle) hidden.push_back(masters[i].name);
  return hidden;
}

std::optional<std::size_t> list_position_of(const App& app, const std::string& name) {
  if (!app.source) return std::nullopt;
  auto it = app.source->row_by_name.find(name);
  if (it == app.source->row_by_name.end()) return std::nullopt;
  for (std::size_t p = 0; p < app.list.size(); ++p)
    if (app.list[p] == it->second) return p;
  return std::nullopt;
}

}  // namespace tv
