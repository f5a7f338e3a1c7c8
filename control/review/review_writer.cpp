#include "control/review/review_writer.h"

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
    if (start) job.start = std::move(start);
    lock.unlock();
    return;  // `old` is freed here, outside the lock
  }
  waiting_.push_back(Job{std::move(review), std::move(path), std::move(start)});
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
  outcome.saved = save_review(job.review, job.path, &saves_);
  outcome.waited = saves_.waited;
  if (outcome.saved.ok()) {
    outcome.other_kept = saves_.other_kept;
    outcome.other_first = saves_.other_first;
  }
  return outcome;
}

}  // namespace tv
