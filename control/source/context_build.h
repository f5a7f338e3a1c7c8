#pragma once
// Starting the background build of a source document's context font.

#include "control/source/context.h"
#include "core/model/font.h"

namespace tv {

// Hands a copy of the model and the second share of the state to a
// detached build thread, which publishes Ready or Failed once. Until the
// OpenType build exists it publishes Failed with an empty message at once,
// so the context stays unshaped and nothing waits for it.
void start_context_build(const Font& model, SharedContextState state);

}  // namespace tv
