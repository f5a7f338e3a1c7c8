#include "control/source/build_queue.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace tv {
namespace {

struct DocumentBuilds {
  std::unique_ptr<ContextBuildInput> waiting;
};

std::mutex queue_mutex;

// Never destroyed: detached build threads may still reach it at exit.
std::map<std::string, DocumentBuilds, std::less<>>& documents() {
  static auto* all = new std::map<std::string, DocumentBuilds, std::less<>>;
  return *all;
}

void fail_superseded(std::unique_ptr<ContextBuildInput> input) {
  if (input && input->state) publish_context_state(*input->state, ContextFailed{kSupersededBuild});
}

void document_thread(std::string document, ContextBuildInput input) {
  for (;;) {
    build_context_font(input);
    input = ContextBuildInput{};  // the model's copy goes before the next
    std::lock_guard<std::mutex> lock(queue_mutex);
    auto it = documents().find(document);
    if (it == documents().end() || !it->second.waiting) {
      if (it != documents().end()) documents().erase(it);
      return;
    }
    input = std::move(*it->second.waiting);
    it->second.waiting.reset();
  }
}

}  // namespace

void queue_context_build(const std::string& document, ContextBuildInput input) {
  std::unique_ptr<ContextBuildInput> superseded;
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex);
    auto [it, fresh] = documents().try_emplace(document);
    if (fresh) {
      start = true;
    } else {
      superseded = std::move(it->second.waiting);
      it->second.waiting = std::make_unique<ContextBuildInput>(std::move(input));
    }
  }
  fail_superseded(std::move(superseded));  // outside the lock: publishing takes another
  if (!start) return;
  SharedContextState state = input.state;
  try {
    std::thread(document_thread, document, std::move(input)).detach();
  } catch (const std::system_error&) {
    {
      std::lock_guard<std::mutex> lock(queue_mutex);
      documents().erase(document);
    }
    publish_context_state(*state, ContextFailed{"la fonte n'a pas pu être compilée pour le contexte"});
  }
}

ContextBuildCounts context_builds_of(std::string_view document) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  auto it = documents().find(document);
  if (it == documents().end()) return {};
  return ContextBuildCounts{1, it->second.waiting ? 1u : 0u};
}

}  // namespace tv
