#pragma once
// At most one context build per document: each reload of a source starts
// one, and an editor that saves every few seconds would otherwise pile up
// builds, each holding its own model, faster than they end.

#include <cstddef>
#include <string>
#include <string_view>

#include "control/source/context_build.h"

namespace tv {

// Builds `input` on a thread of the document's own. While a build of the
// document runs, the input waits in its place, replacing the one that
// waited there: that one's model is dropped at once, and its state later
// receives the outcome of the newest input, a build of the same document.
// The running build finishes into its own state, which a reloaded
// session no longer reads.
void queue_context_build(const std::string& document, ContextBuildInput input);

struct ContextBuildCounts {
  std::size_t running = 0;  // 0 or 1
  std::size_t waiting = 0;  // 0 or 1
};

// What the document has now, for tests and diagnostics.
ContextBuildCounts context_builds_of(std::string_view document);

}  // namespace tv
