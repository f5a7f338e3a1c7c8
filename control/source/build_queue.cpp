/*
 * Runs context builds one at a time per document on a detached thread, keeping only the newest
 * input that arrives meanwhile. A map entry under the mutex means that a thread owns the document;
 * later calls leave their input there. The thread takes that input after each build and erases the
 * entry once none waits.
 */
#include "control/source/build_queue.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/message.h"

namespace tv {
namespace {

struct DocumentBuilds {
  std::unique_ptr<ContextBuildInput> waiting;
  // The states of the inputs the waiting one replaced.
  std::vector<SharedContextState> passed_over;
};

std::mutex queue_mutex;

// Never destroyed: detached build threads may still reach it at exit.
std::map<std::string, DocumentBuilds, std::less<>>& documents() {
  static auto* all = new std::map<std::string, DocumentBuilds, std::less<>>;
  return *all;
}

// With A running, queuing B then C leaves C waiting and B's state in `passed_over`; once C is
// built, B's state receives C's outcome.
void document_thread(std::string document, ContextBuildInput input) {
  std::vector<SharedContextState> also;
  for (;;) {
    build_context_font(input);
    if (!also.empty()) {
      ContextState outcome = ContextFailed{};
      {
        // The outcome is copied so that this state's lock is released before the other states are
        // published.
        auto guard = input.state->lock();
        outcome = *guard;
      }
      for (const SharedContextState& state : also) publish_context_state(*state, outcome);
      also.clear();
    }
    input = ContextBuildInput{};  // its share of the model goes before the next
    std::lock_guard<std::mutex> lock(queue_mutex);
    auto it = documents().find(document);
    // Checking and erasing under one lock means a concurrent call either leaves its input in time
    // or finds no entry and starts a thread.
    if (it == documents().end() || !it->second.waiting) {
      if (it != documents().end()) documents().erase(it);
      return;
    }
    input = std::move(*it->second.waiting);
    it->second.waiting.reset();
    also = std::move(it->second.passed_over);
    it->second.passed_over.clear();
  }
}

}  // namespace

void queue_context_build(const std::string& document, ContextBuildInput input) {
  std::unique_ptr<ContextBuildInput> replaced;  // its share of the model goes outside the lock
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    auto [it, fresh] = documents().try_emplace(document);
    if (!fresh) {
      replaced = std::move(it->second.waiting);
      if (replaced && replaced->state) it->second.passed_over.push_back(replaced->state);
      it->second.waiting = std::make_unique<ContextBuildInput>(std::move(input));
      return;
    }
  }
  // Kept because `input` is moved away before a failed thread start has to be published to its
  // state.
  SharedContextState state = input.state;
  try {
    std::thread(document_thread, document, std::move(input)).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      documents().erase(document);
    }
    publish_context_state(*state, ContextFailed{message(MessageKey::build_context_failed)});
  }
}

ContextBuildCounts context_builds_of(std::string_view document) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  auto it = documents().find(document);
  if (it == documents().end()) return {};
  return ContextBuildCounts{1, it->second.waiting ? 1u : 0u};
}

}  // namespace tv
