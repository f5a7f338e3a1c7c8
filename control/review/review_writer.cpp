#include "control/review/review_writer.h"

#include <map>
#include <system_error>
#include <utility>

namespace tv {

ReviewWriter::~ReviewWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ReviewWriter::save(Review review, std::filesystem::path path,
                        std::optional<ReviewFileStart> start) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waiting_.empty() && waiting_.back().path == path) {
    // Not begun yet: only the newest state of the file is worth writing,
    // and the file's state as read still comes first.
    Job& job = waiting_.back();
    Review old = std::exchange(job.review, std::move(review));
    job.whole = true;
    job.changes.clear();
    if (start) job.start = std::move(start);
    lock.unlock();
    return;  // `old` is freed here, outside the lock
  }
  waiting_.push_back(Job{std::move(review), std::move(path), std::move(start), true, {}});
  hand_over(lock);
}

void ReviewWriter::hand_over(std::unique_lock<std::mutex>& lock) {
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had: written here, as the frame that asked waits.
      Job job = std::move(waiting_.front());
      waiting_.pop_front();
      writing_ = true;
      lock.unlock();
      ReviewSaveOutcome outcome = write(job);
      lock.lock();
      writing_ = false;
      outcomes_.push_back(std::move(outcome));
      idle_.notify_all();
      return;
    }
  }
  lock.unlock();
  wake_.notify_one();
}

namespace {

void apply_changes(Review& review, ReviewChanges& c) {
  review.family = std::move(c.family);
  review.paths = std::move(c.paths);
  review.current = c.current;
  review.hidden = std::move(c.hidden);
  for (std::size_t i = 0; i < c.heads.size() && i < review.passes.size(); ++i) {
    Pass& pass = review.passes[i];
    pass.pos = std::move(c.heads[i].pos);
    pass.before = std::move(c.heads[i].before);
    pass.created = std::move(c.heads[i].created);
  }
  if (c.pass >= review.passes.size()) return;
  std::map<std::string, Entry>& st = review.passes[c.pass].st;
  for (auto& [name, entry] : c.entries) {
    if (entry) st.insert_or_assign(name, std::move(*entry));
    else st.erase(name);
  }
}

}  // namespace

void ReviewWriter::save_changes(ReviewChanges changes, std::filesystem::path path) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waiting_.empty() && waiting_.back().path == path) {
    // Not begun yet: written together with the save that waits.
    Job& job = waiting_.back();
    if (job.whole && job.changes.empty()) apply_changes(job.review, changes);
    else job.changes.push_back(std::move(changes));
    return;
  }
  Job job;
  job.path = std::move(path);
  job.whole = false;
  job.changes.push_back(std::move(changes));
  waiting_.push_back(std::move(job));
  hand_over(lock);
}

std::vector<ReviewSaveOutcome> ReviewWriter::take_outcomes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(outcomes_, {});
}

void ReviewWriter::wait_idle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

WithdrawnSaves ReviewWriter::withdraw_waiting(const std::filesystem::path& path) {
  WithdrawnSaves withdrawn;
  std::deque<Job> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->path != path) {
        ++it;
        continue;
      }
      withdrawn.any = true;
      if (it->start && !withdrawn.start) withdrawn.start = std::move(it->start);
      taken.push_back(std::move(*it));
      it = waiting_.erase(it);
    }
    if (waiting_.empty() && !writing_) idle_.notify_all();
  }
  return withdrawn;  // `taken` is freed here, outside the lock
}

bool ReviewWriter::busy() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !waiting_.empty() || writing_ || !outcomes_.empty();
}

void ReviewWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and all is written
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    writing_ = true;
    lock.unlock();
    ReviewSaveOutcome outcome = write(job);
    job = Job{};  // a large review is freed here, not on the interface thread
    lock.lock();
    writing_ = false;
    outcomes_.push_back(std::move(outcome));
    if (waiting_.empty()) idle_.notify_all();
  }
}

ReviewSaveOutcome ReviewWriter::write(Job& job) {
  if (job.start) {
    saves_.seen = job.start->seen;
    newer_original_ = std::move(job.start->newer_original);
  }
  ReviewSaveOutcome outcome;
  outcome.path = job.path;
  // The review of this file as the interface has it: the one handed over,
  // or the last one written with the changes since; kept whatever becomes
  // of this save, for the changes that follow.
  if (job.whole) {
    last_ = std::move(job.review);
    last_path_ = job.path;
  } else if (last_path_ != job.path) {
    outcome.saved = Failure{"no earlier save of this review to change"};
    return outcome;
  }
  for (ReviewChanges& c : job.changes) apply_changes(last_, c);
  job.changes.clear();
  job.whole = false;
  if (newer_original_) {
    // The save drops what a newer version wrote: its file first, once.
    Result<std::filesystem::path> kept = keep_original_aside(job.path, *newer_original_);
    if (!kept.ok()) {
      outcome.saved = Failure{kept.message()};
      return outcome;  // tried again with the next save
    }
    outcome.newer_kept = kept.value();
    newer_original_.reset();
  }
  outcome.saved = save_review(last_, job.path, &saves_);
  outcome.waited = saves_.waited;
  if (outcome.saved.ok()) {
    outcome.other_kept = saves_.other_kept;
    outcome.other_first = saves_.other_first;
  }
  return outcome;
}

}  // namespace tv
