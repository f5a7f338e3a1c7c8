/*
 * Turns the current pass into a JSON document and writes it out, or copies its to-fix list as
 * text. build_export_document gathers the figures and items from the displayed list, and both
 * outputs start from it. export_review serializes before opening the save dialog, keeps a copy
 * with a marker in the exports folder meanwhile, and falls back to a documents folder when the
 * dialog fails. export_review_to_path skips the dialog and shares write_export_file with it.
 */
#include "control/app/export.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "control/app/app.h"
#include "control/app/documents.h"
#include "control/app/entries.h"
#include "control/app/notice.h"
#include "control/app/text.h"
#include "control/links/join_verdicts.h"
#include "control/review/store.h"
#include "control/source/path_text.h"
#include "control/source/shaping.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

const FileFilter kJsonFilter{"JSON", {"json"}};

// XDG_DOCUMENTS_DIR of the desktop's user-dirs file, "$HOME/..." expanded.
std::optional<fs::path> desktop_documents_setting(const std::string& home) {
  // The variable counts only when it holds an absolute path; unset, empty or relative, it gives
  // way to ~/.config.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const fs::path file = (config && *config == '/' ? fs::path(config) : fs::path(home) / ".config") /
                        "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    // The key ends with the opening quote, so the length test makes sure the final quote is a
    // second one. Without it, a line holding the key alone would pass, and the length given to
    // substr would wrap below zero.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With home "/home/a", "$HOME/Papers" becomes "/home/a/Papers": the five characters of "$HOME"
    // are replaced and the slash after them stays.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // The first well-formed line decides: an empty or relative value ends the search, and later
    // lines are not read.
    if (value.empty() || value[0] != '/') return std::nullopt;
    return fs::path(value);
  }
  return std::nullopt;
}

// Where an export goes when the save dialog cannot open: the documents
// folder (the desktop's, else ~/Documents when it exists), else exports.
fs::path fallback_folder() {
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env ? home_env : "";
  std::error_code ec;
  // Both paths get a trailing slash before they are compared, so "/home/a" and "/home/a/" count as
  // the same folder.
  if (!home.empty()) {
    // A documents setting that names the home folder itself names none.
    if (auto set = desktop_documents_setting(home);
        set && (fs::path(*set) / "").lexically_normal() != (fs::path(home) / "").lexically_normal() &&
        fs::is_directory(*set, ec))
      return *set;
    if (fs::is_directory(fs::path(home) / "Documents", ec)) return fs::path(home) / "Documents";
  }
  return exports_dir();
}

// The name itself, or the first free "{stem} {n}.json" from n = 2.
fs::path free_name(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path target = folder / name;
  const std::string stem = name.substr(0, name.size() - 5);  // without ".json"
  // symlink_status does not follow links, so a dangling link also counts as a taken name. "x.json"
  // is followed by "x 2.json", then "x 3.json". A status that cannot be read counts as free, which
  // ends the loop.
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
    target = folder / (stem + " " + std::to_string(n) + ".json");
  return target;
}

std::vector<std::string> pair_glyph_names(const App& app, std::size_t row) {
  std::vector<std::string> names;
  const std::optional<std::size_t> master = default_master_index(app);
  if (!master) return names;
  // In reading order, as the info line and the batch report name them.
  if (auto layout = compose_pair(*app.source, row, *master)) names = reading_order_glyph_names(*layout);
  return names;
}

// Needs an open source and a valid row; build_export_document checks the source before calling.
ExportItem export_item(const App& app, std::size_t row, const Entry& entry) {
  const SessionItem& item = app.source->rows[row];
  ExportItem out;
  out.nom = item.name;
  out.car = item_chars(item).value_or("");
  std::vector<std::uint32_t> code_points = item.code_points;
  // A pair is exported with its two members' code points in place of the item's own list.
  if (item.pair) code_points = {item.pair->first, item.pair->second};
  out.code = join_strings(code_points);
  // A group number outside the known range leaves the field empty.
  if (item.group < GLYPH_GROUP_COUNT) out.groupe = glyph_group_name(item.group, app.lang);
  out.note = entry.n;
  for (const Mark& m : entry.m)  // whole units: halves away from zero
    out.reperes.push_back(Repere{std::round(m.x), std::round(m.y), m.st, m.n});
  if (app.joins_mode && item.pair) {
    out.glyphes = pair_glyph_names(app, row);
    if (const auto master = default_master_index(app)) {
      // Only a measure already in the cache is exported; nothing is measured here. A join not
      // measured yet, or stored without a result, leaves the field empty.
      auto measured = app.join_measures.find(RowMaster{row, *master});
      if (measured != app.join_measures.end() && measured->second)
        out.mesure = join_verdict_label(*measured->second, app.lang);
    }
  }
  return out;
}

}  // namespace

std::string export_file_name(std::string_view family, bool english, std::size_t pass_number,
                             std::string_view timestamp) {
  // The first ten characters of the timestamp are its date: pass 2 in English with "2024-03-05..."
  // gives the slug followed by "-review-pass2-2024-03-05.json".
  return file_slug(family) + "-" + std::string(english ? "review-pass" : "controle-passe") +
         std::to_string(pass_number) + "-" + std::string(timestamp.substr(0, 10)) + ".json";
}

ExportDocument build_export_document(const App& app) {
  ExportDocument doc;
  // The figures cover the displayed list, not the whole pass: a verdict on a row outside the list
  // is neither counted nor exported.
  const StatusCounts counts = count_statuses(app, app.list);
  doc.police = app.review.family;
  if (app.source)
    for (const fs::path& p : app.source->paths) {
      const std::string name = file_name(p);
      if (name.empty()) continue;
      if (!doc.fichier.empty()) doc.fichier += ", ";
      doc.fichier += name;
    }
  doc.application = std::string(kAppName) + " " + std::string(kAppVersion);
  // Passes are numbered from 0 in memory and from 1 in the export.
  doc.passe = app.review.current + 1;
  doc.exporte = now_utc_timestamp();
  doc.total = counts.total;
  doc.valides = counts.approved;
  doc.a_corriger = counts.to_fix;
  doc.vus = counts.approved + counts.to_fix;
  if (const auto row = current_row(app)) doc.position = *row_name(app, *row);
  doc.liaisons = app.joins_mode;
  const Pass* pass = current_pass(app);
  // Without a pass or a source, the document still goes out with its header fields, but with no
  // statuses or items.
  if (!pass || !app.source) return doc;
  for (std::size_t row : app.list) {
    const std::string* name = row_name(app, row);
    if (!name) continue;
    auto it = pass->st.find(*name);
    if (it == pass->st.end()) continue;
    // Any stored status is recorded under the row's name, while only "fix" rows also get a
    // detailed item.
    doc.statuts[*name] = it->second.s;
    if (it->second.s == kStatusFix) doc.liste_a_corriger.push_back(export_item(app, row, it->second));
  }
  return doc;
}

Result<std::string> export_review_json(const App& app) {
  return serialize_export_document(build_export_document(app));
}

void export_review(App& app) {
  if (!app.source || !app.dialogs) return;
  const bool en = app.lang;
  const std::string name =
      export_file_name(app.review.family, en, app.review.current + 1, now_utc_timestamp());
  // Serialized once, before the dialog, so the kept copy and the file the user chooses hold the
  // same text.
  Result<std::string> text = export_review_json(app);
  if (!text.ok()) {
    notify(app, text.message());
    return;
  }
  // The kept copy and its marker are what a crash in the dialog leaves for
  // the next start; failing to write them must not stop the export.
  fs::path marker;
  fs::path kept_copy;
  if (may_write_data(app)) {
    // The marker names the copy in full: the next start may run elsewhere.
    std::error_code abs_ec;
    fs::path folder = fs::absolute(exports_dir(), abs_ec);
    if (abs_ec) folder = exports_dir();
    const fs::path kept = folder / name;
    // The process number keeps the markers of two running instances apart.
    marker = folder / (std::string(kExportMarkerPrefix) + std::to_string(::getpid()));
    // The marker is written only after its copy, so it does not announce a copy whose writing
    // failed.
    if (write_whole_file(kept, *text).ok()) {
      kept_copy = kept;
      write_whole_file(marker, path_text(kept));
    }
    // Pruned after the write, so the new copy counts among those kept.
    prune_exports(folder, kExportsKept);
  }

  const SaveChoice choice =
      app.dialogs->save_file(tr(en, "Exporter la revue", "Export the review"), name, kJsonFilter);
  std::error_code ec;
  // Reaching this line means the dialog returned, so the marker goes whatever the user chose. The
  // path may be set without a file behind it; the error code absorbs that.
  if (!marker.empty()) fs::remove(marker, ec);
  if (choice.path) {
    write_export_file(app, *choice.path, *text);
    return;
  }
  if (!choice.failed) return;  // cancelled: the copy stays in exports
  const fs::path folder = fallback_folder();
  // The kept copy already is the export there (a stop signal ending the
  // dialog lands here too): not a second one beside it.
  std::error_code same_ec;
  // Compares the folders on disk, not their spelling, since one path may be relative and the other
  // absolute. An error counts as different, and the export is then written under a free name.
  const bool kept_there = !kept_copy.empty() && fs::equivalent(folder, kept_copy.parent_path(), same_ec);
  const fs::path target = kept_there ? kept_copy : free_name(folder, name);
  const Status written = kept_there ? ok_status() : write_whole_file(target, *text);
  if (written.ok())
    set_long_notice(app, std::string(tr(en,
                                        "La fenêtre d'enregistrement n'a pas pu s'ouvrir. Revue "
                                        "exportée dans",
                                        "The save window could not open. Review exported to")) +
                             " " + path_text(target));
  else
    set_long_notice(app, written.message());
}

bool export_review_to_path(App& app, const std::string& path) {
  Result<std::string> text = export_review_json(app);
  if (!text.ok()) {
    notify(app, path + " : " + text.message());
    return false;
  }
  return write_export_file(app, path, *text);
}

// Last step of both the dialog and the direct path export: a failure is reported here, so callers
// need not report it again.
bool write_export_file(App& app, const std::string& path, std::string_view text) {
  const Status written = write_user_file(path, text);
  if (!written.ok()) {
    notify(app, written.message());
    return false;
  }
  set_notice(app, std::string(tr(app.lang, "Revue exportée", "Review exported")) +
                      std::string(sep(app.lang)) + file_label(path));
  return true;
}

// Keeps the `keep` newest ".json" files of the folder and deletes the others. Markers end in a
// process number, so the extension test passes them over. A missing folder sets the error code and
// the loop does not start.
void prune_exports(const fs::path& folder, std::size_t keep) {
  struct Found {
    fs::path path;
    std::optional<fs::file_time_type> time;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".json") continue;  // ".json" alone has none
    // Has its own error code because the loop stops on `ec`: one file with an unreadable time must
    // not end the listing.
    std::error_code time_ec;
    const fs::file_time_type t = it->last_write_time(time_ec);
    found.push_back({it->path(), time_ec ? std::nullopt : std::optional(t)});
  }
  // Newest first, with files of unknown time at the end, so those are deleted first. With keep at
  // 2 and times 5, 9 and unknown, the order is 9, 5, unknown, and the last one goes.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.time.has_value() && (!b.time || *a.time > *b.time);
  });
  for (std::size_t i = keep; i < found.size(); ++i) fs::remove(found[i].path, ec);
}

// One line per item: characters, name and note, separated by tabs, with no line break after the
// last.
std::string fix_list_text(const ExportDocument& document, bool english) {
  std::string text;
  for (const ExportItem& item : document.liste_a_corriger) {
    if (!text.empty()) text += '\n';
    // Read as the list shows it; the exported document keeps the stored name.
    text += item.car + "\t" + shown_pair_name(item.nom) + "\t" +
            (item.note.empty() ? std::string(tr(english, "sans note", "no note")) : item.note);
  }
  return text;
}

void copy_fix_list(App& app) {
  // Built afresh at each call, so the copied text follows the list as displayed now, like the JSON
  // export.
  const ExportDocument doc = build_export_document(app);
  if (doc.liste_a_corriger.empty()) {
    set_notice(app, std::string(tr(app.lang, "Rien à corriger pour l'instant.",
                                   "Nothing to fix yet.")));
    return;
  }
  if (app.dialogs) app.dialogs->copy_text(fix_list_text(doc, app.lang));
  set_notice(app, std::to_string(doc.liste_a_corriger.size()) + " " +
                      std::string(tr(app.lang, "glyphe(s) copié(s)", "glyph(s) copied")));
}

}  // namespace tv
