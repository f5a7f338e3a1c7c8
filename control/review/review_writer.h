#pragma once
// The thread that writes review files, so that a save never holds a frame:
// the interface thread hands over a copy of the review and learns what
// became of it on a later frame. Saves are written in the order they were
// handed over; a newer copy of the same file replaces one still waiting.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/review/review.h"
#include "control/review/store.h"
#include "core/base/result.h"

namespace tv {

// What load_review found in a review file, handed over with the first save
// after the review was read, so that the writer starts from it.
struct ReviewFileStart {
  // The hash of the bytes found (ReviewLoad::seen).
  std::optional<std::uint64_t> seen;
  // The bytes, when a newer version wrote members this one drops: kept
  // aside (keep_original_aside) before the first save that succeeds.
  std::optional<std::string> newer_original;
};

// What became of one save.
struct ReviewSaveOutcome {
  std::filesystem::path path;
  Status saved = ok_status();
  // Where a newer version's file was kept at this save; empty when not.
  std::filesystem::path newer_kept;
  // Where another instance's version went (ReviewSaves::other_kept).
  std::filesystem::path other_kept;
  // The first copy kept of that instance's versions of this file this run.
  bool other_first = false;
  // The save waited for another instance's lock on the folder.
  bool waited = false;
};

// The saves of one file taken back before they began.
struct WithdrawnSaves {
  bool any = false;
  // What the first of them carried of the file's reading, for the save
  // that takes their place.
  std::optional<ReviewFileStart> start;
};

// A save made of what changed since the last one handed over for the same
// file, so that the interface thread never copies a whole review: the
// review's small members whole, and the entries of one pass by row name
// (none: the entry was removed). The writer applies it to the review it
// was last given.
struct ReviewChanges {
  std::string family;
  std::vector<std::string> paths;
  std::uint64_t current = 0;
  std::vector<std::string> hidden;
  // Of every pass, in order: its position, previous version and creation.
  struct PassHead {
    std::optional<std::string> pos;
    std::vector<std::string> before;
    std::string created;
  };
  std::vector<PassHead> heads;
  std::size_t pass = 0;
  std::vector<std::pair<std::string, std::optional<Entry>>> entries;
};

class ReviewWriter {
 public:
  ReviewWriter() = default;
  ReviewWriter(const ReviewWriter&) = delete;
  ReviewWriter& operator=(const ReviewWriter&) = delete;
  // Writes what still waits, then stops the thread.
  ~ReviewWriter();

  // Hands a copy over and returns at once. `start` when the review was just
  // read from `path`.
  void save(Review review, std::filesystem::path path, std::optional<ReviewFileStart> start);
  // Hands over only what changed since the last save of the same file (made
  // with save). Its passes must be those of that save, their lists
  // unchanged.
  void save_changes(ReviewChanges changes, std::filesystem::path path);
  // The outcomes of the saves written since the last call, in their order.
  std::vector<ReviewSaveOutcome> take_outcomes();
  // Returns once every save handed over is written.
  void wait_idle();
  // Takes back the saves of `path` not begun yet: the caller saves a newer
  // state in their place.
  WithdrawnSaves withdraw_waiting(const std::filesystem::path& path);
  // A save waits, is being written, or has an outcome not yet taken.
  bool busy();

 private:
  struct Job {
    Review review;  // unless changes only
    std::filesystem::path path;
    std::optional<ReviewFileStart> start;
    bool whole = true;
    std::vector<ReviewChanges> changes;  // applied in order after `review`
  };
  void run();
  // Wakes the thread for the job just queued (starting it the first time),
  // or writes the job at once when no thread can be had; unlocks `lock`.
  void hand_over(std::unique_lock<std::mutex>& lock);
  ReviewSaveOutcome write(Job& job);

  std::mutex mutex_;
  std::condition_variable wake_;  // a job, or the end
  std::condition_variable idle_;  // nothing waits and nothing is written
  std::deque<Job> waiting_;
  bool writing_ = false;
  bool stopping_ = false;
  std::vector<ReviewSaveOutcome> outcomes_;
  std::thread thread_;  // started by the first save

  // The writer's own view of the file across saves; only the writing
  // thread touches these.
  ReviewSaves saves_;
  std::optional<std::string> newer_original_;
  // The review last written, which changes apply to, and its file.
  Review last_;
  std::filesystem::path last_path_;
};

}  // namespace tv
