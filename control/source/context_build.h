#pragma once
// The background build of a source document's context font.

#include <cstddef>
#include <memory>
#include <string>

#include "control/source/context.h"
#include "core/model/font.h"

namespace tv {

// What the build thread holds: a share of the model as it was read (never
// changed after: the session and the thread only read it, each at its own
// pace) and the second share of the state.
struct ContextBuildInput {
  std::shared_ptr<const Font> model;
  SharedContextState state;
  std::size_t master_count = 0;
};

// Hands a share of the model and the second share of the state to a
// detached build thread, which publishes Ready or Failed once. With a
// document (its source path), the build takes its turn among that
// document's (see build_queue.h): a newer one supersedes it.
void start_context_build(std::shared_ptr<const Font> model, SharedContextState state,
                         const std::string& document = {});

// One variable font when the masters interpolate, else one font per master;
// publishes the outcome into the input's state. Runs on the build thread.
void build_context_font(const ContextBuildInput& input);

// The build thread's body: the build, then the thread's share goes.
void context_build_thread_main(ContextBuildInput input);

}  // namespace tv
