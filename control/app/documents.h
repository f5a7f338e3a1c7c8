#pragma once
// Putting a document into the application state, taking it out and
// replacing it, the mode switch, saving the review, and reporting failures.
// They keep the document, its review, the list and the caches consistent.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "control/app/dialogs.h"

namespace tv {

struct App;
struct SessionMaster;

// The one way a document enters: command line, dialogs, recent list and
// dropped files. A single ".json" path is an exported review to import.
// A failure leaves the state as it was.
void open_paths(App& app, const std::vector<std::string>& paths);
// The message of a document that did not open: the reader's message, after
// the paths unless it already names one of them.
std::string open_failure_text(const std::vector<std::string>& paths, const std::string& message);
// Closes the font; the review stays in memory.
void close_document(App& app);
// Reopens the document from disk, keeping the review and the filters.
void reload_font(App& app);
// Goes to the joins review (true) or the glyph review (false).
void switch_mode(App& app, bool joins);
// Saves the review when it changed, and returns once it is written or its
// failure handled. A failed save keeps the change unsaved, is retried at
// the next save time and shows a notice.
void persist_review(App& app);
// The same without holding the frame: a copy of the changed review goes to
// the writer thread; what became of it is handled by collect_review_saves
// on a later frame.
void start_review_save(App& app);
// Handles the saves the writer finished since the last call, in their
// order: as persist_review does. Whether one of them waited for another
// instance's lock.
bool collect_review_saves(App& app);
// Waits for every save handed to the writer, then collects them.
bool finish_review_saves(App& app);
// Before the review in memory gives way to another (another document, the
// other mode, closing): saves it once more; when that fails too, writes a
// rescue copy beside the review file (else in the temporary folder) under a
// name the store never reads, and says where. When another instance's lock
// held a save up, the copy is written before the save is tried again, so
// that a stop ending the wait loses nothing. False when not even the copy
// could be written: the caller must then keep the review.
bool keep_review_before_replacing(App& app);
// A failure for the user: the notice, and an error dialog (standard error
// in a screenshot run).
void notify(App& app, const std::string& text);
// The filters of every file dialog that chooses a source. A UFO or a
// .glyphspackage is a folder, which a file dialog does not return: it is
// chosen by any of its files, offered under a filter of its own.
std::vector<FileFilter> source_file_filters(bool english);
// The source a path chosen in such a dialog stands for: a file inside a
// UFO or a .glyphspackage folder stands for that folder; any other path for
// itself, made absolute.
std::string chosen_source(const std::string& path);
void open_font_dialog(App& app);
void choose_ufo_folder(App& app);
void clear_join_measures(App& app);
// The masters a new review hides: with more than 4, all but the first, the
// last and the first one named "Regular" (else the middle one).
std::vector<std::string> hidden_masters_of_new_review(const std::vector<SessionMaster>& masters);
// The position in `list` of the named row.
std::optional<std::size_t> list_position_of(const App& app, const std::string& name);

}  // namespace tv
