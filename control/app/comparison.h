#pragma once
// The comparison of the current pass with a previous version of the font:
// the snapshot a new pass takes of its sources, the previous version opened
// as a second session, and the rows whose outlines changed since then.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace tv {

struct App;

// The snapshot folder of pass `pass_number` (from 1) of a document:
// data folder / versions / <16 hex digits of the key's hash>-passe<N>.
std::filesystem::path snapshot_folder(const std::string& document_key, std::size_t pass_number);

// Copies the source paths into a fresh snapshot folder of pass
// `pass_number` and returns the copies' paths, in the order of the sources;
// an empty list when anything failed (what was copied stays). A designspace
// takes along the UFOs it names, at the same places relative to it.
std::vector<std::string> snapshot_source(const std::vector<std::filesystem::path>& source_paths,
                                         const std::string& document_key,
                                         std::size_t pass_number);

// Copies a folder tree. A symbolic link is copied as the file it names only
// when that file lies inside `from`; links out of the tree, and links to
// folders, are left out. The first error stops the copy.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// Brings compare_source, compare_error and changed_rows in line with the
// current pass's `before`; does nothing while they already match.
void load_comparison(App& app);
// Stops comparing: empties the current pass's `before`.
void clear_comparison(App& app);
// The "Previous version of the font" dialog; a choice replaces `before`.
void choose_previous_version(App& app);
// Sets changed_rows when changed_rows_stale is set and both documents are
// ready (in joins mode, once their context builds ended).
void compute_changed_rows(App& app);

}  // namespace tv
