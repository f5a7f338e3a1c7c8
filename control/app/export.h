#pragma once
// Exporting the current pass as a review document: kept in the data
// folder's exports (the 20 newest), saved where the user chooses, written
// to a given path by a key script, and its to-fix list put on the
// clipboard. While the save dialog is open a marker names the export, so
// that a crash loses nothing (see rescue.h).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "control/review/export_document.h"
#include "core/base/result.h"

namespace tv {

struct App;

inline constexpr std::size_t kExportsKept = 20;
// The marker of an export in progress: this prefix and the process id.
inline constexpr std::string_view kExportMarkerPrefix = ".export-en-cours-";

// "sans-titre-review-pass2-2025-03-14.json": the family's slug, the words
// of the interface language, the pass number (from 1), the timestamp's date.
std::string export_file_name(std::string_view family, bool english, std::size_t pass_number,
                             std::string_view timestamp);

// The document of the current pass, exported now.
ExportDocument build_export_document(const App& app);
Result<std::string> export_review_json(const App& app);

// The interactive export (Ctrl+E, File menu, export panel): the file in
// exports, then the save dialog; when no dialog can open, a copy in the
// documents folder. Nothing without a document.
void export_review(App& app);
// The export written to `path`, without dialog, marker or pruning; gives
// whether it was written.
bool export_review_to_path(App& app, const std::string& path);
// Writes the text to `path`; the notice on success, a message on failure.
bool write_export_file(App& app, const std::string& path, std::string_view text);

// Keeps the `keep` newest ".json" files of the folder by modification time
// and removes the others; other files are never touched.
void prune_exports(const std::filesystem::path& folder, std::size_t keep);

// The to-fix list, a line per row: character, name and note ("no note"
// when empty), separated by tabs.
std::string fix_list_text(const ExportDocument& document, bool english);
// Puts the to-fix list on the clipboard (Ctrl+Shift+C, File menu, export
// panel).
void copy_fix_list(App& app);

}  // namespace tv
