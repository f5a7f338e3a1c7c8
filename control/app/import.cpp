/*
 * Replaces the statuses of the current pass with those of a review file, after a chain of checks.
 * The text is read within a size limit, then scanned at its top level for the mode and the family,
 * while read_exported_review gives the entries themselves. These are narrowed to the rows of the
 * current list before the user is asked about another family or about statuses that would go. The
 * pass is written only after the last check, so a refusal or a No leaves it as it was.
 */
#include "control/app/import.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "control/app/app.h"
#include "control/app/version_work.h"
#include "control/app/documents.h"
#include "control/app/messages.h"
#include "control/app/notice.h"
#include "control/review/export_document.h"
#include "core/base/file_read.h"
#include "core/base/message.h"
#include "core/base/utf8.h"
#include "core/json/pull_reader.h"
#include "core/model/source_bounds.h"

namespace tv {

namespace {

// Only a regular file, of a bounded size: a FIFO would hold the start and
// a device give bytes without end.
Result<std::string> read_text_file(const std::string& path) {
  Result<std::string> read = read_regular_file(path, max_native_file_bytes);
  if (!read) return read.failure();
  std::string text = std::move(read).value();
  // The whole text is refused here, before a JSON reader sees it. The failure carries a message
  // key, which word() puts into the interface language when it is shown.
  if (!is_valid_utf8(text)) return Failure{message(MessageKey::review_not_utf8)};
  return text;
}

// A refusal stays on the status line for a while; a screenshot run, with no
// one to read it, says it on standard error too.
void refuse(App& app, const std::string& text) {
  set_long_notice(app, text);
  if (app.screenshot_path) std::cerr << word(text, app.lang) << '\n';
}

}  // namespace

// Only the members of the outer object count: other values are skipped whole, so a "liaisons"
// inside an entry has no effect. With a repeated member the last one decides: {"liaisons": true,
// "liaisons": 3} gives false. The reader's state is asked after finish(), so a fault later in the
// text also turns a true already read into false.
bool exported_review_is_joins(std::string_view text) {
  json::PullReader r(text);
  bool joins = false;
  std::string_view key;
  if (r.peek() != json::Kind::Object) return false;
  if (!r.begin_object()) return false;
  while (r.next_key(key)) {
    const auto kind = r.peek();
    if (key == "liaisons" && (kind == json::Kind::True || kind == json::Kind::False)) {
      if (!r.read_bool(joins)) break;
    } else if (key == "liaisons") {
      joins = false;  // a later member of another type replaces an earlier boolean
      if (!r.skip_value()) break;
    } else if (!r.skip_value()) {
      break;
    }
  }
  r.finish();
  return r.ok() && joins;
}

// Unlike "liaisons" above, a later "police" that is not a string leaves the family already read in
// place. A text the reader faults gives an empty family, which import_review_file takes as unknown
// and does not ask about.
std::string exported_review_family(std::string_view text) {
  json::PullReader r(text);
  std::string family;
  std::string_view key;
  if (r.peek() != json::Kind::Object || !r.begin_object()) return {};
  while (r.next_key(key)) {
    if (key == "police" && r.peek() == json::Kind::String) {
      if (!r.read_string(family)) break;
    } else if (!r.skip_value()) {
      break;
    }
  }
  r.finish();
  return r.ok() ? family : std::string();
}

bool import_review_file(App& app, const std::string& path, bool ask) {
  Pass* pass = current_pass(app);
  if (!app.source || !pass) return false;
  if (review_held(app)) {
    say_review_held(app);
    return false;
  }
  Result<std::string> text = read_text_file(path);
  if (!text.ok()) {
    notify(app, path + " : " + text.message());
    return false;
  }
  const bool english = app.lang;
  const bool joins = exported_review_is_joins(*text);
  // The mode is compared before the entries are read, so that the user is told to switch mode
  // rather than that no name matches.
  if (joins != app.joins_mode) {
    refuse(app, std::string(joins ? tr(english,
                                       "Cette revue porte sur les liaisons : passez en mode "
                                       "Liaisons (L) pour l'importer.",
                                       "This review is about joins: switch to Joins mode (L) to "
                                       "import it.")
                                  : tr(english,
                                       "Cette revue porte sur les glyphes : passez en mode "
                                       "Glyphes (L) pour l'importer.",
                                       "This review is about glyphs: switch to Glyphs mode (L) "
                                       "to import it.")));
    return false;
  }
  auto imported = read_exported_review(*text);
  if (!imported.ok()) {
    notify(app, path + " : " + imported.message());
    return false;
  }
  std::unordered_set<std::string> in_list;
  for (std::size_t row : app.list)
    if (const std::string* name = row_name(app, row)) in_list.insert(*name);
  // For example, with a file naming A, B and C, a list showing A, B and D, and a pass holding A
  // and D: kept is A and B, count is 2, and removed below is 1, for D.
  std::map<std::string, Entry> kept;
  for (auto& [name, entry] : imported.value())
    if (in_list.count(name)) kept.emplace(name, std::move(entry));
  // Taken now because kept is moved into the pass before the notice needs the number.
  const std::size_t count = kept.size();
  // An empty result must stop here: going on would replace the pass's statuses with nothing.
  if (count == 0) {
    refuse(app, std::string(app.joins_mode
                                ? tr(english,
                                     "Ce fichier ne nomme aucune paire de cette passe : "
                                     "rien n'a été importé.",
                                     "This file names no pair of this pass: nothing was "
                                     "imported.")
                                : tr(english,
                                     "Ce fichier ne nomme aucun glyphe de cette passe : "
                                     "rien n'a été importé.",
                                     "This file names no glyph of this pass: nothing was "
                                     "imported.")));
    return false;
  }
  // Another font's review would wipe this pass with a single Yes.
  const std::string family = exported_review_family(*text);
  // A file without a family passes without this question. When a question is needed and there are
  // no dialogs to ask it, the import is given up, here and for the removals below.
  if (!family.empty() && family != app.review.family && ask && !app.screenshot_path) {
    const std::string question =
        english ? "This review is the one of “" + family + "”, not of “" + app.review.family +
                      "”. Import it anyway?"
                : "Cette revue est celle de « " + family + " », pas de « " + app.review.family +
                      " ». L'importer quand même ?";
    if (!app.dialogs || !app.dialogs->ask_yes_no_default_no("Tarvenel Control", question))
      return false;
  }
  std::size_t removed = 0;
  for (const auto& [name, entry] : pass->st)
    if (!kept.count(name)) ++removed;
  if (removed > 0 && ask && !app.screenshot_path) {
    const std::string question =
        std::string(tr(english, "Cet import retire", "This import removes")) + " " +
        std::to_string(removed) + " " +
        std::string(tr(english,
                       "statut(s) de cette passe que le fichier ne contient pas. Importer quand "
                       "même ?",
                       "status(es) of this pass that the file does not hold. Import anyway?"));
    if (!app.dialogs || !app.dialogs->ask_yes_no("Tarvenel Control", question)) return false;
  }
  // From here on nothing can fail. Setting review_changed makes review_frame_step save the review
  // once kSaveDelay has passed since the last save. Clearing note_row makes keep_note_box load the
  // note again; otherwise the box would go on showing the old note while the same row stays
  // current.
  pass->st = std::move(kept);
  ++app.review_edits;
  app.review_changed = true;
  app.note_row.reset();
  app.stay = false;
  // The current pass is an index from 0, shown from 1: index 1 is told as pass 2.
  set_notice(app, format_thousands(count, english) + " " +
                      std::string(tr(english, "statut(s) importé(s) dans la passe",
                                     "status(es) imported into pass")) +
                      " " + format_thousands(app.review.current + 1, english));
  return true;
}

void import_review_dialog(App& app) {
  if (!app.source || !app.dialogs) return;
  if (review_held(app)) return say_review_held(app);
  auto chosen = app.dialogs->open_files(
      tr(app.lang, "Importer une revue (remplace les statuts de cette passe)",
         "Import a review (replaces this pass's statuses)"),
      {FileFilter{"JSON", {"json"}}}, false);
  // A cancelled dialog gives an empty list and changes nothing. The default ask is kept, so the
  // import may still put its own questions.
  if (!chosen.empty()) import_review_file(app, chosen.front());
}

}  // namespace tv
