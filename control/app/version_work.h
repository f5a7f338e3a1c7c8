#pragma once
// A previous version made ready off the interface thread: for a new pass,
// the copy of the sources and the opening of that copy; for a comparison,
// the opening of the version it names. Each job runs on one detached
// thread, never joined, that shares only the job's state with the
// interface (the result behind `lock`, the progress in atomics); a job the
// interface no longer wants ends on its own and its result is dropped.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/app/comparison.h"
#include "control/source/session.h"
#include "core/base/result.h"

namespace tv {

struct App;

struct VersionJob {
  enum class Kind { NewPass, Comparison };
  // Set before the thread starts, then only read.
  Kind kind = Kind::Comparison;
  std::vector<std::string> names;        // new pass: its rows, in list order
  std::size_t number = 0;                // new pass: its number, from 1
  std::vector<std::string> paths;        // what is opened (a new pass: none before the copy)
  std::vector<std::filesystem::path> sources;  // new pass: what is copied; none: `paths` as they are
  std::string document_key;
  std::size_t snapshot_number = 0;
  bool joins = false;
  bool build = false;

  SnapshotProgress progress;
  std::atomic<bool> opening{false};  // the copy is made (or none is)

  std::mutex lock;
  bool finished = false;
  std::vector<std::string> copies;  // new pass: the copies made, empty on failure
  std::optional<Result<FontSession>> opened;

  // The frames the window drew meanwhile, on the monotonic clock.
  std::int64_t began_ns = 0, last_frame_ns = 0, longest_gap_ns = 0;
  std::size_t frames = 0;
};

// Runs the job on a detached thread (in place when no thread can start).
std::shared_ptr<VersionJob> start_version_job(std::shared_ptr<VersionJob> job);

// Whether a new pass is being prepared: the review is held as it stands
// (statuses, notes, marks, passes, comparison, documents) until it is
// ready, so that the pass is made from what was asked for.
bool review_held(const App& app);
// Shows the notice that says so, once per refused action.
void say_review_held(App& app);

// The notice of the job under way, in the app's language.
std::string version_job_text(const App& app);

// At the end of the program, once remove_copies_aside ran: a pass whose
// copy was put in place but that was never made leaves no copy either.
void abandon_version_job(App& app);

// Takes in a finished job, or with `wait` waits for it first; shows the
// progress of one under way. Called by the housekeeping step each frame.
void collect_version_job(App& app, bool wait = false, std::int64_t now_ns = 0);

}  // namespace tv
