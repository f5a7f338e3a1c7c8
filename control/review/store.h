#pragma once
// Where the system keeps what it writes (settings, reviews, snapshots,
// exports) and how a document's review file is named, read and saved.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "control/review/review.h"
#include "core/base/result.h"

namespace tv {

// The data folder, created if missing (a failure to create is ignored).
// TARVENEL_CONTROL_DATA when set, else "Tarvenel Control" in the user's data
// home. Computed at every call, so a change of the environment counts.
std::filesystem::path data_dir();
// Where data_dir() is, without creating anything; always absolute, so that
// the paths stored in reviews name the same files from any folder.
std::filesystem::path data_dir_location();
// Makes TARVENEL_CONTROL_DATA absolute in the environment, once at start:
// a folder given as "d" stays the folder it named then.
void settle_data_dir();

// data_dir()/exports, created if missing (a failure is ignored): exported
// reviews and the markers of exports in progress.
std::filesystem::path exports_dir();

// The identity of a document: its paths made canonical where they resolve,
// as text, sorted and joined with "\n". Joins reviews add "\nliaisons".
std::string review_key(const std::vector<std::filesystem::path>& paths);

// A file-name-safe form of a family name: "Ünïcode Grötesk 2" gives
// "unicode-grotesk-2"; a name with nothing left gives "fonte".
std::string file_slug(std::string_view name);

// 64-bit FNV-1a over the bytes, and its 16 lower-case hexadecimal digits.
std::uint64_t fnv1a64(std::string_view bytes);
std::string hex16(std::uint64_t value);

// data_dir()/revues/<slug>-<hash of key>.json; creates the revues folder.
std::filesystem::path review_path(std::string_view family, std::string_view key);
// Where review_path is, without creating anything.
std::filesystem::path review_location(std::string_view family, std::string_view key);

// How load_review may treat the file, and what it found besides the review.
struct ReviewLoad {
  // In: leave the file where it is even when rejected (a run that must not
  // write into the folder it reads).
  bool read_only = false;
  // Out: where a rejected file went; empty when nothing was moved.
  std::filesystem::path kept_aside;
  // Out: the file's bytes when it held members this version does not know
  // (a newer version wrote them). A save drops those members: hand the
  // bytes to keep_original_aside before the first save.
  std::optional<std::string> newer_original;
  // Out: the hash (fnv1a64) of the bytes found, none when there was no
  // file; hand it to save_review's ReviewSaves so that a save notices
  // another writer.
  std::optional<std::uint64_t> seen;
};

// The name this process signs its review saves with: its id and a random
// number drawn at its start, so that a later run of the same id differs.
const std::string& this_run_signature();

// What one process knows of its review file across saves.
struct ReviewSaves {
  // In and out: the hash of the bytes this process last read or wrote
  // there; none when it found no file.
  std::optional<std::uint64_t> seen;
  // Out: where the version another writer had saved there since went,
  // <name>.autre-instance-<timestamp> beside it, when a new copy was made;
  // empty when none was, or when that writer's copy was brought up to date.
  std::filesystem::path other_kept;
  // Out: other_kept is the first copy this run of that writer's versions of
  // this file (of an unsigned writer: the first unsigned one), the one worth
  // telling the reviewer about.
  bool other_first = false;
  // Out: the save found the folder locked by another instance and waited.
  bool waited = false;
  // The signature written with each save (an extended attribute of the
  // file, where the file system keeps them).
  std::string signature = this_run_signature();
  // The copy kept of each other signed writer's versions of each review
  // file (one ReviewSaves serves every file a window writes): one file per
  // review file, other instance and run, replaced by that writer's later
  // versions of that file. A version without a signature gets a copy of its
  // own.
  std::map<std::pair<std::filesystem::path, std::string>, std::filesystem::path> kept_by_writer{};
  // The review files and writers already told of (other_first).
  std::set<std::pair<std::filesystem::path, std::string>> told{};
  // For tests of two writers: run after the check for another writer's
  // version and before the rename that replaces the file.
  std::function<void()> before_rename{};
};

// The review stored at `path`, or none when the file is missing or rejected
// (unreadable, not UTF-8, not a review). Unless `load.read_only`, a rejected
// file is first renamed aside, to <name>.illisible-<timestamp> beside it, so
// that the new review later saved under its name destroys nothing. A review
// without passes gets one; a `current` past the last pass is brought back to
// it.
std::optional<Review> load_review(const std::filesystem::path& path, ReviewLoad& load);
// The same, reporting only where a rejected file went.
std::optional<Review> load_review(const std::filesystem::path& path,
                                  std::filesystem::path* kept_aside = nullptr);

// Writes `bytes`, a review file as a newer version wrote it, beside `path`
// as <name>.version-recente-<timestamp> (never over a file that exists), so
// that the save of this version that drops its unknown members loses
// nothing. Where the copy went, or why it could not be written.
Result<std::filesystem::path> keep_original_aside(const std::filesystem::path& path,
                                                  std::string_view bytes);

// write_through_temporary under another name, for callers of either.
Status write_whole_file(const std::filesystem::path& path, std::string_view text);

// Saves through write_through_temporary, so that a reader sees the old or
// the new review, never a part, making the review's folder again when it
// was removed. On failure the old file is untouched and the message says
// what failed. With `saves`, a file whose bytes are no longer those last
// read or written (another instance saved meanwhile) is first copied aside
// (see ReviewSaves); when that copy cannot be written nothing is saved. The
// check and the rename hold a lock on the review's folder, which other
// instances' saves wait for (a few seconds at most, then the save fails as
// busy). Where the folder cannot be locked, the new file is swapped with the
// one it replaces, and what came out is kept aside unless it is this
// writer's own last version, so that a save landing at the last moment is
// never lost.
Status save_review(const Review& review, const std::filesystem::path& path,
                   ReviewSaves* saves = nullptr);

// Removes the temporary files <name>.tmp-<process>-<count> that a process
// no longer running left beside `path` (killed during a save), and those of
// the copies kept beside it (<name>.<why>-<date>.tmp-<process>-<count>).
void remove_stale_temporaries(const std::filesystem::path& path);
// The same for every file of `folder` (the exports).
void remove_stale_temporaries_in(const std::filesystem::path& folder);

// For tests: the call that locks a folder (flock), how long a save waits for
// another instance's lock, and a call made when a save starts waiting.
struct StoreSeams {
  int (*lock)(int fd, int operation) = nullptr;
  std::chrono::milliseconds lock_wait{5000};
  std::function<void()> on_wait{};
};
StoreSeams& store_seams();

// Writes the whole text to a temporary file of its own beside `path`
// (<path>.tmp-<process>-<count>, created exclusively), synced to the disk,
// then renames it over `path`: readers see the old file or the new one, even
// after a power loss, and two writers never mix their bytes. On failure `path` is untouched, the temporary file is gone and
// the message names `path` and the system's reason.
Status write_through_temporary(const std::filesystem::path& path, std::string_view text);

// Writes at a path the user named: a missing path or a regular file is
// replaced through a temporary file, as above; a symbolic link is written
// through, to what it leads to; a device or a pipe ("/dev/stdout") gets the
// text as it is. 0, or the system's reason (errno).
int write_at_user_path(const std::filesystem::path& path, std::string_view text);
// The same, the message naming `path` and the reason.
Status write_user_file(const std::filesystem::path& path, std::string_view text);

// A review with one whole-font pass created now; paths as given, as text.
Review new_review(std::string_view family, const std::vector<std::filesystem::path>& paths);

// A path as text, invalid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tv
