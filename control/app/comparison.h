#pragma once
// The comparison of the current pass with a previous version of the font:
// the snapshot a new pass takes of its sources, the previous version opened
// as a second session, and the rows whose outlines changed since then.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control/source/session.h"
#include "core/base/result.h"

namespace tv {

struct App;

// The snapshot folder of pass `pass_number` (from 1) of a document:
// data folder / versions / <16 hex digits of the key's hash>-passe<N>.
std::filesystem::path snapshot_folder(const std::string& document_key, std::size_t pass_number);

// How far a snapshot is: bytes copied of about `total`. Written by the
// copying thread, read by the interface.
struct SnapshotProgress {
  std::atomic<std::uint64_t> copied{0};
  std::atomic<std::uint64_t> total{0};
};

// Copies the source paths into a fresh snapshot folder of pass
// `pass_number` and returns the copies' paths, in the order of the sources;
// an empty list when anything failed. The copy is made in a hidden folder
// beside it and put in place once complete, so that a failure, or a program
// stopped meanwhile, leaves the folder as it was and no half copy. A
// designspace takes along the UFOs it names, at the same places relative
// to it. Safe on any thread.
std::vector<std::string> snapshot_source(const std::vector<std::filesystem::path>& source_paths,
                                         const std::string& document_key,
                                         std::size_t pass_number,
                                         SnapshotProgress* progress = nullptr);

// For a process about to end while a snapshot is being copied: removes the
// copies aside and lets no snapshot write another file.
void remove_copies_aside();

// Copies a folder tree. A symbolic link is copied as the file it names only
// when that file lies inside `from`; links out of the tree, and links to
// folders, are left out. The first error stops the copy.
Status copy_dir_recursive(const std::filesystem::path& from, const std::filesystem::path& to);

// Brings compare_source, compare_error and changed_rows in line with the
// current pass's `before`; does nothing while they already match. The
// version is opened off the interface thread: compare_source comes with a
// later frame (collect_version_job), unless the pass changed meanwhile.
void load_comparison(App& app);
// Whether the previous version `paths` is opened with a context build.
bool comparison_build(const std::vector<std::string>& paths, bool joins);
// Drops the comparison (and one being opened) for the previous version
// `before`, which is yet to open.
void reset_comparison(App& app, const std::vector<std::string>& before);
// Takes in the previous version `paths` as opened, when the current pass
// still compares with it.
void take_comparison(App& app, const std::vector<std::string>& paths,
                     std::optional<Result<FontSession>> opened);
// Stops comparing: empties the current pass's `before`.
void clear_comparison(App& app);
// The "Previous version of the font" dialog; a choice replaces `before`.
void choose_previous_version(App& app);
// Sets changed_rows when changed_rows_stale is set and both documents are
// ready (in joins mode, once their context builds ended).
// With a budget, stops once it is spent and goes on at the next call from
// the row it reached; without one (0), compares every row at once.
void compute_changed_rows(App& app, std::int64_t budget_ns = 0);
// What a frame spends comparing rows.
inline constexpr std::int64_t kCompareBudgetNs = 8'000'000;

}  // namespace tv
