/*
 * Copies and opens font sources on a worker thread and brings the result back to the interface.
 * Both sides share one job: the worker stores its results and sets `finished` under the job's
 * lock, while progress is read through atomics. collect_version_job polls the job, keeps its
 * notice current and, once it is finished, hands it to finish_new_pass or take_comparison. Options
 * and dropped files held during a new pass's preparation are applied after that pass is made.
 */
#include "control/app/version_work.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "control/app/app.h"
#include "control/app/app_new.h"
#include "control/app/documents.h"
#include "control/app/notice.h"
#include "control/app/passes.h"
#include "control/source/pair_rows.h"

namespace tv {

namespace {

void run_job(const std::shared_ptr<VersionJob>& job) {
  std::vector<std::string> copies;
  std::optional<Result<FontSession>> opened;
  try {
    std::vector<std::string> paths = job->paths;
    if (!job->sources.empty()) {
      copies = snapshot_source(job->sources, job->document_key, job->snapshot_number, &job->progress);
      paths = copies;
    }
    job->opening.store(true);
    // A failed copy leaves the new pass without a previous version.
    if (!paths.empty()) {
      Result<FontSession> session =
          open_font_session(std::vector<std::filesystem::path>(paths.begin(), paths.end()), job->build);
      // Done here so that the session arrives with its rows already in the mode the job asked for.
      if (session.ok()) set_pairs_mode(session.value(), job->joins);
      opened.emplace(std::move(session));
    }
  } catch (const std::exception& e) {
    // An exception must not leave the thread, which would end the program; it becomes a failed
    // result that the collecting side receives like any other.
    opened.emplace(Failure{e.what()});
  }
  // Results and flag are stored under one lock, so whoever sees `finished` also sees the complete
  // results. Nothing is written to the job after this.
  std::lock_guard<std::mutex> held(job->lock);
  job->copies = std::move(copies);
  job->opened = std::move(opened);
  job->finished = true;
}

}  // namespace

std::shared_ptr<VersionJob> start_version_job(std::shared_ptr<VersionJob> job) {
  try {
    // The thread holds its own shared pointer, so the job outlives a reset of app.version_job. If
    // no thread can be started, the work runs here and the job is finished on return.
    std::thread([job] { run_job(job); }).detach();
  } catch (...) {
    run_job(job);
  }
  return job;
}

bool review_held(const App& app) {
  return app.version_job && app.version_job->kind == VersionJob::Kind::NewPass;
}

void say_review_held(App& app) { set_notice(app, version_job_text(app)); }

std::string version_job_text(const App& app) {
  if (!app.version_job) return {};
  const VersionJob& job = *app.version_job;
  const bool en = app.lang;
  if (job.kind == VersionJob::Kind::Comparison)
    return std::string(tr(en, "Ouverture de la version précédente…", "Opening the previous version…"));
  std::string text = std::string(tr(en, "Préparation de la passe ", "Preparing pass ")) +
                     format_thousands(job.number, en) + std::string(sep(en));
  if (job.opening.load() || job.sources.empty()) {
    text += tr(en, "ouverture de la copie", "opening the copy");
  } else {
    const std::uint64_t total = job.progress.total.load();
    // The two counters are read at different moments, so the copied bytes are capped at the total:
    // 50 of 200 gives 25 %, and never more than 100. A total still at zero shows 0 %.
    const std::uint64_t done = std::min(job.progress.copied.load(), total);
    const std::uint64_t percent = total ? done * 100 / total : 0;
    text += std::string(tr(en, "copie des sources, ", "copying the sources, ")) + std::to_string(percent) + " %";
  }
  text += tr(en, " — la revue attend qu'elle soit prête", " — the review waits until it is ready");
  return text;
}

void abandon_version_job(App& app) {
  if (!review_held(app)) return;
  const VersionJob& job = *app.version_job;
  // Its number is one no pass uses (new_pass chose it so).
  if (job.sources.empty()) return;
  std::error_code ignored;
  // Removed before the reset below, because `job` refers to the object app.version_job holds.
  std::filesystem::remove_all(snapshot_folder(job.document_key, job.snapshot_number), ignored);
  app.version_job.reset();
}

void collect_version_job(App& app, bool wait, std::int64_t now_ns) {
  if (!app.version_job) return;
  std::shared_ptr<VersionJob> job = app.version_job;
  if (wait) {
    for (;;) {
      {
        // The lock is released before the sleep; holding it would keep the worker from storing its
        // results.
        std::lock_guard<std::mutex> held(job->lock);
        if (job->finished) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool finished = false;
  {
    std::lock_guard<std::mutex> held(job->lock);
    finished = job->finished;
  }
  // Frame timing, left out when now_ns is 0. The first timed frame only sets the start; frames at
  // 10, 26 and 60 ms then give a longest gap of 34 ms.
  if (now_ns > 0) {
    if (job->last_frame_ns > 0)
      job->longest_gap_ns = std::max(job->longest_gap_ns, now_ns - job->last_frame_ns);
    else
      job->began_ns = now_ns;
    job->last_frame_ns = now_ns;
    ++job->frames;
  }
  if (!finished) {
    // A pass being prepared says so all along; an opening comparison only
    // while nothing else is said ("Font reloaded", the family's count).
    const std::string text = version_job_text(app);
    if (job->kind == VersionJob::Kind::NewPass || !app.notice || *app.notice == text) {
      app.notice = text;
      app.notice_time = app.frame_time;
    }
    return;
  }
  // Taken before the reset, since the text is empty once no job is set. Resetting before the
  // hand-over also ends review_held, while the local pointer keeps the job alive.
  const std::string said = version_job_text(app);
  app.version_job.reset();
  if (app.notice && *app.notice == said) app.notice.reset();
  if (std::getenv("TARVENEL_PROFILE") && job->frames > 0) {
    const bool pass = job->kind == VersionJob::Kind::NewPass;
    const std::string line =
        std::string(pass ? "passe " + std::to_string(job->number) + " préparée" : "version précédente ouverte") +
        " en " + std::to_string((job->last_frame_ns - job->began_ns) / 1'000'000) + " ms : " +
        std::to_string(job->frames) + " images, écart le plus long " +
        std::to_string(job->longest_gap_ns / 1'000'000) + " ms\n";
    std::fputs(line.c_str(), stderr);
  }
  if (job->kind == VersionJob::Kind::NewPass) {
    finish_new_pass(app, *job);
    // What its preparation held: the command line's options for the pass,
    // the files dropped meanwhile.
    if (app.held_options) {
      // Moved out and cleared before being applied, so nothing called from here finds the same
      // options still pending; the drops below are treated alike.
      const CliOptions options = std::move(*app.held_options);
      app.held_options.reset();
      apply_options_after_new_pass(app, options);
    }
    if (!app.held_drops.empty()) {
      const std::vector<std::string> held = std::move(app.held_drops);
      app.held_drops.clear();
      open_paths(app, held);
    }
  } else {
    // `opened` is read without the lock because the worker no longer touches the job once it is
    // finished.
    take_comparison(app, job->paths, std::move(job->opened));
  }
  // Waited for: every row compared too.
  if (wait) compute_changed_rows(app);
}

}  // namespace tv
